#pragma once
// The program's settings: command-line flags first, then environment variables, then the
// defaults. Nothing here is secret except a database URL's password and the S3 secret key,
// which are never logged.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/environment.hpp"
#include "common/result.hpp"

namespace kavun::services {

struct Settings {
  std::string listen_host = "127.0.0.1";
  int listen_port = 8787;
  // "unix:/path" listens on a Unix socket at the path instead of host and port (the folder
  // must be the user's own, closed to others).
  std::string listen_unix_path;
  // "postgresql://…" / "postgres://…" selects PostgreSQL; anything else is a SQLite file path
  // ("sqlite:" prefix optional). Empty means the default file in the XDG data folder.
  std::string database;
  std::size_t max_body_bytes = 1024 * 1024;
  // Threads that run requests, and as many database connections: the requests served at once.
  // Connections waiting for a request hold no thread.
  std::size_t workers = 16;
  // Connections open at once, in all and from one client address (a Unix-socket peer counts
  // as one local client); more are closed as soon as they are accepted.
  std::size_t max_connections = 4096;
  std::size_t max_connections_per_address = 64;
  // Time for a whole request (line, headers and body) to arrive from its first byte; larger
  // bodies get more.
  std::size_t request_deadline_seconds = 30;
  // A connection waiting for its (next) request is closed after this long.
  std::size_t idle_timeout_seconds = 5;
  // Each write of a reply (up to 64 KiB) must be taken by the client within this long.
  std::size_t write_timeout_seconds = 10;
  // The request line and each header line, the whole head, and the number of header lines.
  std::size_t max_line_bytes = 8 * 1024;
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_headers = 100;
  // Names a request's Host header may carry (any port). "*" takes every name.
  std::vector<std::string> allowed_hosts = {"localhost", "127.0.0.1", "[::1]"};
  std::string firebase_project;
  std::string firebase_keys_url =
      "https://www.googleapis.com/robot/v1/metadata/x509/securetoken@system.gserviceaccount.com";
  bool auth_emulator = false;  // only from the --auth-emulator flag, only on loopback
  std::vector<std::string> cors_origins = {"http://localhost:3001", "http://127.0.0.1:3001"};
  // Play reports ("track-played", open to everybody) taken per client address and minute;
  // 0 takes all.
  std::size_t played_per_minute = 60;
  // Behind a proxy every connection comes from the proxy: the header (for example
  // X-Forwarded-For) whose last entry the proxy sets to the client's address. Empty: the
  // connection's own address.
  std::string client_address_header;

  // Music service and media hosting. The media folder holds the catalogue's media and the
  // uploads; media_base_url is the public address of its "/media" route (empty: derived from
  // the listen address).
  std::string media_dir;
  std::string media_base_url;
  std::size_t upload_max_bytes = 20 * 1024 * 1024;
  std::size_t upload_quota_bytes = std::size_t{1} << 30;  // stored uploads per account
  // Where uploads are kept: empty for the media folder, "s3://bucket[/prefix]" for an
  // S3-compatible object store that every instance reaches. The credentials come from the
  // environment or a file only (flags show in ps) and are never logged.
  std::string media_store;
  std::string s3_endpoint;  // empty: https://s3.<region>.amazonaws.com
  std::string s3_region = "us-east-1";
  std::string s3_credentials_file;
  std::string s3_access_key_id;
  std::string s3_secret_access_key;
  std::string youtube_api_key;  // empty: search and trending answer from the offline index
  std::string youtube_api_base = "https://www.googleapis.com/youtube/v3";
  std::string trending_file;  // optional JSON {"vi": [...], "en": [...]} for the offline index
  // Development sign-in endpoints under "/dev/oauth"; only a development set-up turns them on.
  bool dev_sign_in = false;

  static Result<Settings> load(const std::vector<std::string>& args,
                               const Environment& environment);
};

// The SQLite file used when no database is configured.
std::string default_database_path(const Environment& environment);

// The database setting with any password replaced by "***", for the log.
std::string redacted_database(const std::string& database);

// The media folder used when none is configured (beside the default database).
std::string default_media_dir(const Environment& environment);

// Variables that once turned emulator mode on and are now ignored (only --auth-emulator
// does), when set while the mode is off; main() warns about each.
std::vector<std::string> ignored_emulator_variables(const Settings& settings,
                                                    const Environment& environment);

// The text printed for --help.
std::string settings_usage();

}  // namespace kavun::services
