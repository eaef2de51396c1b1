#pragma once
// The program's settings: command-line flags first, then environment variables, then the
// defaults. Nothing here is secret except a database URL's password, which is never logged.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"

namespace kavun::services {

// Reads one environment variable; tests pass their own table.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;
EnvironmentLookup process_environment();

struct Settings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;
  // "postgresql://…" / "postgres://…" selects PostgreSQL; anything else is a SQLite file path
  // ("sqlite:" prefix optional). Empty means the default file in the XDG data folder.
  std::string database;
  std::size_t max_body_bytes = 1024 * 1024;
  std::size_t workers = 16;
  std::size_t max_waiting_connections = 256;
  std::string firebase_project;
  std::string firebase_keys_url =
      "https://www.googleapis.com/robot/v1/metadata/x509/securetoken@system.gserviceaccount.com";
  bool auth_emulator = false;
  std::vector<std::string> cors_origins = {"http://localhost:3001", "http://127.0.0.1:3001"};

  static Result<Settings> load(const std::vector<std::string>& args,
                               const EnvironmentLookup& environment);
};

// The SQLite file used when no database is configured.
std::string default_database_path(const EnvironmentLookup& environment);

// The database setting with any password replaced by "***", for the log.
std::string redacted_database(const std::string& database);

// The text printed for --help.
std::string settings_usage();

}  // namespace kavun::services
