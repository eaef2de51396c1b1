#pragma once
// A private D-Bus session bus for one test: what the program under test puts on it (its media
// player entry, say) is seen apart from any desktop session's. Ended with the value.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"

namespace kavun::testing {

class SessionBus {
 public:
  // Starts dbus-daemon listening on a socket in `folder`. Throws when it does not start.
  explicit SessionBus(const std::filesystem::path& folder);

  // The value for DBUS_SESSION_BUS_ADDRESS.
  [[nodiscard]] const std::string& address() const { return address_; }
  // Runs `gdbus <args>` against this bus; what it printed, or "" when it failed.
  [[nodiscard]] std::string gdbus(const std::vector<std::string>& args) const;
  // The well-known names owned on the bus now.
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  std::string address_;
  std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace kavun::testing
