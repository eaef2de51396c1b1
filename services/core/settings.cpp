/*
 * Reads the program's settings from one option table, which both parsing and --help use.
 * options::read applies each entry's parser to the flags and environment variables and writes into
 * a Settings. load then fills the values that depend on others: the database path, the media
 * folder, the media address taken from the listen host, and the S3 endpoint taken from the region.
 * It reads the S3 keys from the environment alone. The helpers below derive the default paths,
 * hide database passwords for the log, name emulator variables that are being ignored, and build
 * the usage text.
 */
#include "core/settings.hpp"

#include <algorithm>

#include "common/options.hpp"
#include "common/xdg_paths.hpp"

namespace kavun::services {
namespace {

using Option = options::Option<Settings>;
using options::parse_count;

// "unix:/run/k.sock" sets only the socket path and leaves host and port alone. "[::1]:8080" gives
// host "::1" and port 8080.
Status<> parse_listen(Settings& settings, const std::string& text) {
  if (text.rfind("unix:", 0) == 0) {
    const auto path = text.substr(5);
    if (path.empty() || path.front() != '/') return fail("listen must be unix:/absolute/path");
    // A Linux Unix-socket address holds at most 107 bytes of path plus its terminating zero, so
    // the limit is 108 counting that zero.
    if (path.size() >= 108) return fail("listen: the socket path is longer than 107 bytes");
    settings.listen_unix_path = path;
    return Done{};
  }
  // Splitting at the last colon keeps an IPv6 address's own colons in the host. colon == 0 refuses
  // an empty host such as ":8080".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return fail("listen must be HOST:PORT");
  std::string host = text.substr(0, colon);
  // Brackets are removed only around something, so "[]" stays as written.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  auto port = parse_count("listen port", text.substr(colon + 1), 0);
  // Ports above 65535 are refused here.
  if (!port || *port > 65535) return fail("listen must be HOST:PORT with a port up to 65535");
  settings.listen_host = host;
  settings.listen_port = static_cast<int>(*port);
  // Clearing the socket path lets a HOST:PORT value override an earlier unix: value.
  settings.listen_unix_path.clear();
  return Done{};
}

// Every setting, in the order --help lists them.
const std::vector<Option>& option_table() {
  using options::count_option;
  using options::text_option;
  using options::toggle_option;
  // The table is a function-local static, built once on the first call and shared by load and
  // settings_usage. C++ initializes it only once even across threads.
  static const std::vector<Option> table = {
      {"--listen", "KAVUN_SERVICES_LISTEN",
       "HOST:PORT or unix:/path/to/socket to serve on (default 127.0.0.1:8787; a socket "
       "handed over by the service manager wins)",
       parse_listen},
      text_option<Settings>("--database", "KAVUN_SERVICES_DATABASE",
                            "postgresql:// URL, or a SQLite file path (default: XDG data folder)",
                            &Settings::database),
      count_option<Settings>("--max-body-bytes", "KAVUN_SERVICES_MAX_BODY_BYTES",
                             "largest accepted request body (default 1048576)", 64,
                             &Settings::max_body_bytes),
      count_option<Settings>(
          "--workers", "KAVUN_SERVICES_WORKERS",
          "threads serving the connections, and database connections (default 16)", 1,
          &Settings::workers),
      count_option<Settings>("--max-connections", "KAVUN_SERVICES_MAX_CONNECTIONS",
                             "connections open at once; more are closed (default 4096)", 1,
                             &Settings::max_connections),
      count_option<Settings>("--max-connections-per-address",
                             "KAVUN_SERVICES_MAX_CONNECTIONS_PER_ADDRESS",
                             "connections open at once from one client address (default 64)", 1,
                             &Settings::max_connections_per_address),
      count_option<Settings>(
          "--request-deadline", "KAVUN_SERVICES_REQUEST_DEADLINE",
          "seconds for a whole request to arrive, plus one per 32 KiB of body (default 30)", 1,
          &Settings::request_deadline_seconds),
      count_option<Settings>("--idle-timeout", "KAVUN_SERVICES_IDLE_TIMEOUT",
                             "seconds a connection may wait before its next request (default 5)", 1,
                             &Settings::idle_timeout_seconds),
      count_option<Settings>("--write-timeout", "KAVUN_SERVICES_WRITE_TIMEOUT",
                             "seconds a client may take to accept each 64 KiB of a reply "
                             "(default 10)",
                             1, &Settings::write_timeout_seconds),
      count_option<Settings>("--max-line-bytes", "KAVUN_SERVICES_MAX_LINE_BYTES",
                             "longest request line or header line (default 8192)", 256,
                             &Settings::max_line_bytes),
      count_option<Settings>("--max-head-bytes", "KAVUN_SERVICES_MAX_HEAD_BYTES",
                             "largest request line and headers in all (default 65536)", 1024,
                             &Settings::max_head_bytes),
      count_option<Settings>("--max-headers", "KAVUN_SERVICES_MAX_HEADERS",
                             "most header lines in one request (default 100)", 1,
                             &Settings::max_headers),
      {"--allowed-hosts", "KAVUN_SERVICES_ALLOWED_HOSTS",
       "comma-separated names a request's Host may carry, any port; * takes all (default "
       "localhost,127.0.0.1,[::1])",
       [](Settings& s, const std::string& v) -> Status<> {
         // An empty list is refused because with no names no Host value could ever match.
         s.allowed_hosts = options::split_list(v);
         if (s.allowed_hosts.empty()) return fail("allowed-hosts needs at least one name");
         return Done{};
       }},
      count_option<Settings>(
          "--played-per-minute", "KAVUN_SERVICES_PLAYED_PER_MINUTE",
          "play reports taken per client address and minute; 0 takes all (default 60)", 0,
          &Settings::played_per_minute),
      text_option<Settings>(
          "--client-address-header", "KAVUN_SERVICES_CLIENT_ADDRESS_HEADER",
          "header whose last entry a proxy in front sets to the client's address (for example "
          "X-Forwarded-For); default: the connection's address",
          &Settings::client_address_header),
      text_option<Settings>("--firebase-project", "KAVUN_FIREBASE_PROJECT_ID",
                            "Firebase project id whose ID tokens are accepted",
                            &Settings::firebase_project),
      text_option<Settings>("--firebase-keys-url", "KAVUN_FIREBASE_KEYS_URL",
                            "address of the token signing certificates (JSON map kid -> PEM)",
                            &Settings::firebase_keys_url),
      // Emulator mode accepts unsigned tokens for any user, so only an explicit flag turns it
      // on: a variable left over in a shell or a service manager's environment must not.
      toggle_option<Settings>("--auth-emulator", nullptr,
                              "accept the Auth emulator's unsigned tokens (development only; "
                              "needs a loopback listen address)",
                              &Settings::auth_emulator),
      {"--cors-origins", "KAVUN_SERVICES_CORS_ORIGINS",
       "comma-separated page origins allowed to call (default http://localhost:3001,"
       "http://127.0.0.1:3001)",
       [](Settings& s, const std::string& v) -> Status<> {
         // Unlike the host list, an empty origin list is accepted as it stands.
         s.cors_origins = options::split_list(v);
         return Done{};
       }},
      text_option<Settings>(
          "--media-dir", "KAVUN_SERVICES_MEDIA_DIR",
          "folder served under /media: catalogue media and uploads (default: XDG data folder)",
          &Settings::media_dir),
      {"--media-base-url", "KAVUN_MEDIA_BASE",
       "public address of /media, used in upload answers (default http://HOST:PORT/media)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.media_base_url = v;
         while (!s.media_base_url.empty() && s.media_base_url.back() == '/') {
           s.media_base_url.pop_back();
         }
         return Done{};
       }},
      count_option<Settings>("--upload-max-bytes", "KAVUN_SERVICES_UPLOAD_MAX_BYTES",
                             "largest accepted uploaded file (default 20971520)", 1,
                             &Settings::upload_max_bytes),
      count_option<Settings>("--upload-quota-bytes", "KAVUN_SERVICES_UPLOAD_QUOTA_BYTES",
                             "uploaded bytes stored per account (default 1073741824)", 1,
                             &Settings::upload_quota_bytes),
      text_option<Settings>("--media-store", "KAVUN_SERVICES_MEDIA_STORE",
                            "where uploads are kept: s3://bucket[/prefix] for an S3-compatible "
                            "object store (default: the media folder)",
                            &Settings::media_store),
      text_option<Settings>("--s3-endpoint", "KAVUN_S3_ENDPOINT",
                            "address of the S3-compatible store (default "
                            "https://s3.REGION.amazonaws.com); http only on this machine",
                            &Settings::s3_endpoint),
      text_option<Settings>("--s3-region", "KAVUN_S3_REGION",
                            "region the S3 requests are signed for (default us-east-1)",
                            &Settings::s3_region),
      text_option<Settings>("--s3-credentials-file", "KAVUN_S3_CREDENTIALS_FILE",
                            "file of access_key_id=… and secret_access_key=… lines (else the "
                            "variables KAVUN_S3_ACCESS_KEY_ID and KAVUN_S3_SECRET_ACCESS_KEY)",
                            &Settings::s3_credentials_file),
      text_option<Settings>(
          "--youtube-api-key", "KAVUN_YOUTUBE_API_KEY",
          "YouTube Data API key for search and trending (prefer the variable: flags show in ps)",
          &Settings::youtube_api_key),
      text_option<Settings>(
          "--youtube-api-base", "KAVUN_YOUTUBE_API_BASE",
          "YouTube Data API address (default https://www.googleapis.com/youtube/v3)",
          &Settings::youtube_api_base),
      text_option<Settings>("--trending-file", "KAVUN_SERVICES_TRENDING_FILE",
                            "JSON file of trending items per language for the offline index",
                            &Settings::trending_file),
      // Like emulator mode, development sign-in hands out accounts without a password: only an
      // explicit flag turns it on.
      toggle_option<Settings>("--dev-sign-in", nullptr,
                              "development sign-in endpoints under /dev/oauth (development "
                              "only; needs a loopback listen address)",
                              &Settings::dev_sign_in),
  };
  return table;
}

}  // namespace

// Loading runs in order: the table's parsers first, then the defaults that depend on what was
// read. That way a region or listen address given on the command line shapes the derived values.
Result<Settings> Settings::load(const std::vector<std::string>& args,
                                const Environment& environment) {
  Settings settings;
  // A parse error from the table is returned unchanged, and no defaults are filled.
  if (auto read = options::read(option_table(), args, environment, settings); !read) {
    return fail(read.error());
  }
  if (settings.database.empty()) settings.database = default_database_path(environment);
  if (settings.media_dir.empty()) settings.media_dir = default_media_dir(environment);
  if (settings.media_base_url.empty()) {
    const bool v6 = settings.listen_host.find(':') != std::string::npos;
    settings.media_base_url = "http://" +
                              (v6 ? "[" + settings.listen_host + "]" : settings.listen_host) + ":" +
                              std::to_string(settings.listen_port) + "/media";
  }
  // The S3 keys come only from the environment (or the file the store reads): never flags.
  settings.s3_access_key_id = environment("KAVUN_S3_ACCESS_KEY_ID").value_or("");
  // An unset variable leaves its key empty.
  settings.s3_secret_access_key = environment("KAVUN_S3_SECRET_ACCESS_KEY").value_or("");
  if (settings.s3_endpoint.empty()) {
    settings.s3_endpoint = "https://s3." + settings.s3_region + ".amazonaws.com";
  }
  return settings;
}

std::string default_database_path(const Environment& environment) {
  // When no XDG data folder resolves, the file goes under the current directory ".".
  const auto data = xdg_folder(XdgFolder::data, environment).value_or(".");
  return (data / KAVUN_SERVICES_IDENTIFIER / "kavun-services.sqlite3").string();
}

std::string default_media_dir(const Environment& environment) {
  const auto database = default_database_path(environment);
  // The file name is cut at the last '/', so ".../kavun-services.sqlite3" becomes ".../media",
  // beside the database file.
  return database.substr(0, database.rfind('/')) + "/media";
}

std::string redacted_database(const std::string& database) {
  std::string redacted = database;
  // user:password@ in the authority part.
  if (const auto scheme = redacted.find("://"); scheme != std::string::npos) {
    const auto at = redacted.find('@', scheme);
    const auto colon = redacted.find(':', scheme + 3);
    if (at != std::string::npos && colon != std::string::npos && colon < at) {
      redacted = redacted.substr(0, colon + 1) + "***" + redacted.substr(at);
    }
  }
  // password=… as a query parameter.
  if (const auto password = redacted.find("password="); password != std::string::npos) {
    // "…?sslmode=require&password=pw&x=1" becomes "…?sslmode=require&password=***&x=1". When no
    // '&' follows, everything after "password=" is replaced.
    const auto end = redacted.find('&', password);
    redacted = redacted.substr(0, password + 9) + "***" +
               (end == std::string::npos ? "" : redacted.substr(end));
  }
  return redacted;
}

std::vector<std::string> ignored_emulator_variables(const Settings& settings,
                                                    const Environment& environment) {
  std::vector<std::string> ignored;
  // With emulator mode on, these variables are not reported.
  if (settings.auth_emulator) return ignored;
  for (const char* name : {"KAVUN_FIREBASE_AUTH_EMULATOR", "FIREBASE_AUTH_EMULATOR_HOST"}) {
    // A variable that is set but empty is not reported.
    if (auto value = environment(name); value && !value->empty()) ignored.emplace_back(name);
  }
  return ignored;
}

std::string settings_usage() {
  std::string text =
      "Usage: kavun-services [options]\n\nEach option may also come from the "
      "environment variable shown.\n\n";
  // The heading is followed by the table's own listing, in table order.
  return text + options::usage(option_table());
}

}  // namespace kavun::services
