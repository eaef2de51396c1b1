/*
 * Starts a dbus-daemon child on a Unix socket in the given folder and waits for the socket file to
 * appear. Queries run gdbus with this bus address in its environment and pull the names out of its
 * printed reply.
 */
#include "tests/support/session_bus.hpp"

#include <regex>
#include <stdexcept>
#include <thread>

namespace kavun::testing {

SessionBus::SessionBus(const std::filesystem::path& folder) {
  const auto socket = folder / "session-bus";
  address_ = "unix:path=" + socket.string();
  daemon_ = std::make_unique<ChildProcess>(
      "/usr/bin/dbus-daemon",
      std::vector<std::string>{"--session", "--nofork", "--address=" + address_},
      std::map<std::string, std::string>{}, folder / "session-bus.log");
  // At most 100 checks 50 ms apart, so about five seconds before giving up.
  for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!std::filesystem::exists(socket)) throw std::runtime_error("dbus-daemon did not start");
}

std::string SessionBus::gdbus(const std::vector<std::string>& args) const {
  auto output = run_to_end("/usr/bin/gdbus", args, {{"DBUS_SESSION_BUS_ADDRESS", address_}},
                           std::chrono::seconds(10));
  return output.status == 0 ? output.text : "";
}

std::vector<std::string> SessionBus::names() const {
  const std::string listed =
      gdbus({"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"});
  // The reply reads "(['org.freedesktop.DBus', ':1.0', ...],)".
  std::vector<std::string> names;
  // Every single-quoted item is taken, so unique names such as ':1.0' come back along with
  // well-known ones.
  const std::regex quoted("'([^']*)'");
  for (auto it = std::sregex_iterator(listed.begin(), listed.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

}  // namespace kavun::testing
