#pragma once
// The local services this program starts itself: where no service manager holds the services'
// address (no user manager runs, as in containers, or the socket unit is not installed), the
// program runs kavun-services from beside its own program file on each local port that the
// page's service addresses name and nobody holds, with the folders the services' user unit
// gives them (the catalogue media copied into the user's media folder first), and stops them
// when it ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "app/services_holder_command.hpp"
#include "common/environment.hpp"
#include "common/result.hpp"
#include "platform/services_process.hpp"

namespace kavun::app {

// The loopback ports among the page's service addresses: the values of the JSON object the UI
// build writes (service-addresses.json: {"music": url, "community": url}) that are plain-http
// URLs of this machine, each port once. Anything else in the text is ignored.
std::vector<unsigned short> local_service_ports(std::string_view addresses_json);

// Copies into `to` whatever of `from` is missing there, never overwriting a file; links are
// copied as links (the catalogue's are relative and stay inside the folder).
Status<> copy_missing_files(const std::filesystem::path& from, const std::filesystem::path& to);

struct LocalServicesPlan {
  std::filesystem::path program;          // kavun-services beside this program
  std::filesystem::path catalogue_media;  // the installed demo media (may not exist)
  std::filesystem::path media_dir;        // the user's media folder the services serve
  // The services' SQLite file; empty when KAVUN_SERVICES_DATABASE names the database (the
  // services read it from the environment, so a database URL's password stays out of `ps`).
  std::filesystem::path database;
  std::filesystem::path log_file;
};

// The plan for this program at `running_program`: <bin>/kavun-services and
// <bin>/../share/kavun-music/media, as the install lays them out; the media folder is
// KAVUN_SERVICES_MEDIA_DIR or `data_dir`/media and the database `data_dir`/kavun-services.sqlite3
// (the services' own defaults, `data_dir` being the same XDG data folder of the identifier).
LocalServicesPlan local_services_plan(const std::filesystem::path& running_program,
                                      const std::filesystem::path& data_dir,
                                      const std::filesystem::path& log_dir,
                                      const Environment& environment);

// Starts the services on 127.0.0.1:`port` when nobody holds the port, and waits up to `limit`
// until they listen there. Nothing when someone already holds it (the services, their socket
// in the service manager, or another program, which the page's token guard then refuses); an
// error when they could not be started or did not listen in time (they are stopped then).
Result<std::optional<platform::ServicesProcess>> start_local_services(
    unsigned short port, const LocalServicesPlan& plan, const ServicesHolderOf& holder_of,
    std::chrono::milliseconds limit);

}  // namespace kavun::app
