/*
 * Finds the local ports named by the page's service addresses and starts kavun-services on those
 * nobody holds. local_service_ports turns the addresses JSON into distinct loopback http ports,
 * and local_services_plan fixes the program, media, database and log paths from the running
 * program's folder and the environment. start_local_services then copies missing catalogue media,
 * launches the process and polls the holder lookup until this program holds the port. The caller
 * gets a process to keep, nothing when the port is already held, or an error.
 */
#include "app/local_services.hpp"

#include <charconv>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/logging.hpp"
#include "common/loopback.hpp"
#include "common/url_origin.hpp"

namespace kavun::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The port of a plain-http URL of this machine, or nothing.
std::optional<unsigned short> loopback_port(std::string_view url) {
  const auto origin = web_origin_of(url);
  constexpr std::string_view kScheme = "http://";
  if (!origin || !origin->starts_with(kScheme)) return std::nullopt;
  const std::string_view authority = std::string_view(*origin).substr(kScheme.size());
  // "[::1]:8787", "127.0.0.1:8787", "localhost" (port 80 left out of an origin).
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  // A colon counts as the port separator only after the last ']', so the colons inside an IPv6
  // literal are not taken for one: "[::1]:8787" gives host "[::1]" and port 8787, while "[::1]"
  // gives no port and so the default 80.
  const bool has_port =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  const std::string_view host = has_port ? authority.substr(0, colon) : authority;
  if (!is_loopback_host(host)) return std::nullopt;
  if (!has_port) return 80;
  unsigned port = 0;
  const std::string_view digits = authority.substr(colon + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // from_chars must consume every character, so "8787x" or an empty port is refused; 0 and values
  // above 65535 are refused before the narrowing cast.
  if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) {
    return std::nullopt;
  }
  return static_cast<unsigned short>(port);
}

}  // namespace

// Text that does not parse (parsing without exceptions yields a discarded value), a non-object or
// non-string values give no ports; the set drops duplicates and sorts them, so two services on one
// port start one process.
std::vector<unsigned short> local_service_ports(std::string_view addresses_json) {
  const auto addresses = nlohmann::json::parse(addresses_json, nullptr, false);
  std::set<unsigned short> ports;
  if (addresses.is_object()) {
    for (const auto& [name, address] : addresses.items()) {
      if (!address.is_string()) continue;
      if (const auto port = loopback_port(address.get<std::string>())) ports.insert(*port);
    }
  }
  return {ports.begin(), ports.end()};
}

Status<> copy_missing_files(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to, error);
  fs::recursive_directory_iterator entries(from, error);
  const auto failed = [&](const fs::path& path) -> Status<> {
    return fail("cannot copy " + path.string() + " into " + to.string() + ": " + error.message());
  };
  if (error) return failed(from);
  for (; entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    if (error) return failed(from);
    const fs::path& source = entries->path();
    // The entry's path relative to `from` is re-rooted under `to`, e.g. from/a/b.mp3 becomes
    // to/a/b.mp3.
    const fs::path target = to / source.lexically_relative(from);
    // A name the user's folder already has (a file, a folder, a link) stays as it is.
    const bool present = fs::exists(fs::symlink_status(target, error));
    // Links are tested first because is_directory follows a link, which would otherwise create a
    // real folder in place of a linked one.
    if (entries->is_symlink(error)) {
      if (!present) fs::copy_symlink(source, target, error);
    } else if (entries->is_directory(error)) {
      if (!present) fs::create_directory(target, error);
    } else if (!present) {
      fs::copy_file(source, target, error);
    }
    if (error) return failed(source);
  }
  return Done{};
}

LocalServicesPlan local_services_plan(const fs::path& running_program, const fs::path& data_dir,
                                      const fs::path& log_dir, const Environment& environment) {
  const fs::path bin = running_program.parent_path();
  const auto media = environment("KAVUN_SERVICES_MEDIA_DIR");
  const auto database = environment("KAVUN_SERVICES_DATABASE");
  // A variable that is set but empty counts as unset: an empty KAVUN_SERVICES_MEDIA_DIR gives
  // data_dir/media, and an empty KAVUN_SERVICES_DATABASE keeps the SQLite path.
  return {
      .program = bin / "kavun-services",
      .catalogue_media = bin.parent_path() / "share" / "kavun-music" / "media",
      .media_dir = media && !media->empty() ? fs::path(*media) : data_dir / "media",
      .database = database && !database->empty() ? fs::path() : data_dir / "kavun-services.sqlite3",
      .log_file = log_dir / "kavun-services.log",
  };
}

Result<std::optional<platform::ServicesProcess>> start_local_services(
    unsigned short port, const LocalServicesPlan& plan, const ServicesHolderOf& holder_of,
    std::chrono::milliseconds limit) {
  // Any holder, this program's own services included, means nothing is started; the empty optional
  // tells the caller there is no process to keep.
  if (holder_of(port) != platform::PortHolder::Nobody) {
    return std::optional<platform::ServicesProcess>();
  }
  if (!fs::is_regular_file(plan.program)) {
    return fail("nothing listens on port " + std::to_string(port) + " and " +
                plan.program.string() + " is missing");
  }
  // The user unit's copy of the catalogue media, done here: a failed copy does not keep the
  // services from starting (the catalogue's tracks then fail, the rest works).
  if (fs::is_directory(plan.catalogue_media)) {
    if (auto copied = copy_missing_files(plan.catalogue_media, plan.media_dir); !copied) {
      logging::module("services")->warn("{}", copied.error());
    }
  }
  std::error_code error;
  fs::create_directories(plan.log_file.parent_path(), error);
  std::vector<std::string> arguments = {"--listen", "127.0.0.1:" + std::to_string(port),
                                        "--media-dir", plan.media_dir.string()};
  // An empty database path leaves --database out, so the services take their database from
  // KAVUN_SERVICES_DATABASE.
  if (!plan.database.empty()) {
    fs::create_directories(plan.database.parent_path(), error);
    arguments.insert(arguments.end(), {"--database", plan.database.string()});
  }
  auto process = platform::ServicesProcess::create(
      {.program = plan.program, .arguments = std::move(arguments), .log_file = plan.log_file});
  if (!process) return fail(process.error());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The loop polls every 25 ms; a process that has already exited fails at once, while one still
  // running fails only once `limit` has passed.
  while (holder_of(port) != platform::PortHolder::ThisProgram) {
    if (!process->running()) {
      return fail("kavun-services ended at its start; see " + plan.log_file.string());
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return fail("kavun-services did not listen on port " + std::to_string(port) + " in time");
    }
    std::this_thread::sleep_for(25ms);
  }
  return std::optional<platform::ServicesProcess>(std::move(*process));
}

}  // namespace kavun::app
