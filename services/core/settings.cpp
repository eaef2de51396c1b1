#include "core/settings.hpp"

#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>

namespace kavun::services {
namespace {

// One setting: its flag, its environment variable (none for settings that must be asked
// for on the command line) and how a text value is stored.
struct Option {
  const char* flag;
  const char* variable;
  const char* help;
  std::function<Status<>(Settings&, const std::string&)> apply;
};

Result<std::size_t> parse_count(const std::string& name, const std::string& text,
                                std::size_t minimum) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < minimum) {
    return fail(name + " must be a whole number of at least " + std::to_string(minimum));
  }
  return value;
}

Status<> parse_listen(Settings& settings, const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return fail("listen must be HOST:PORT");
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  auto port = parse_count("listen port", text.substr(colon + 1), 0);
  if (!port || *port > 65535) return fail("listen must be HOST:PORT with a port up to 65535");
  settings.listen_host = host;
  settings.listen_port = static_cast<int>(*port);
  return Done{};
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, ',')) {
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    items.push_back(item.substr(first, item.find_last_not_of(" \t") - first + 1));
  }
  return items;
}

Status<> parse_flag(bool& target, const std::string& text) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") {
    target = true;
  } else if (text == "0" || text == "false" || text == "no" || text == "off" || text.empty()) {
    target = false;
  } else {
    return fail("expected true or false, got \"" + text + "\"");
  }
  return Done{};
}

const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"--listen", "KAVUN_SERVICES_LISTEN", "HOST:PORT to serve on (default 127.0.0.1:8787)",
       parse_listen},
      {"--database", "KAVUN_SERVICES_DATABASE",
       "postgresql:// URL, or a SQLite file path (default: XDG data folder)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.database = v;
         return Done{};
       }},
      {"--max-body-bytes", "KAVUN_SERVICES_MAX_BODY_BYTES",
       "largest accepted request body (default 1048576)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("max-body-bytes", v, 64);
         if (!n) return fail(n.error());
         s.max_body_bytes = *n;
         return Done{};
       }},
      {"--workers", "KAVUN_SERVICES_WORKERS",
       "database connections: requests that use storage at once (default 16)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("workers", v, 1);
         if (!n) return fail(n.error());
         s.workers = *n;
         return Done{};
       }},
      {"--max-connections", "KAVUN_SERVICES_MAX_CONNECTIONS",
       "connections served at once, one thread each (default 256)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("max-connections", v, 1);
         if (!n) return fail(n.error());
         s.max_connections = *n;
         return Done{};
       }},
      {"--request-deadline", "KAVUN_SERVICES_REQUEST_DEADLINE",
       "seconds for a whole request to arrive, plus one per 32 KiB of body (default 30)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("request-deadline", v, 1);
         if (!n) return fail(n.error());
         s.request_deadline_seconds = *n;
         return Done{};
       }},
      {"--played-per-minute", "KAVUN_SERVICES_PLAYED_PER_MINUTE",
       "play reports taken per client address and minute; 0 takes all (default 60)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("played-per-minute", v, 0);
         if (!n) return fail(n.error());
         s.played_per_minute = *n;
         return Done{};
       }},
      {"--client-address-header", "KAVUN_SERVICES_CLIENT_ADDRESS_HEADER",
       "header whose last entry a proxy in front sets to the client's address (for example "
       "X-Forwarded-For); default: the connection's address",
       [](Settings& s, const std::string& v) -> Status<> {
         s.client_address_header = v;
         return Done{};
       }},
      {"--firebase-project", "KAVUN_FIREBASE_PROJECT_ID",
       "Firebase project id whose ID tokens are accepted",
       [](Settings& s, const std::string& v) -> Status<> {
         s.firebase_project = v;
         return Done{};
       }},
      {"--firebase-keys-url", "KAVUN_FIREBASE_KEYS_URL",
       "address of the token signing certificates (JSON map kid -> PEM)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.firebase_keys_url = v;
         return Done{};
       }},
      // Emulator mode accepts unsigned tokens for any user, so only an explicit flag turns it
      // on: a variable left over in a shell or a service manager's environment must not.
      {"--auth-emulator", nullptr,
       "accept the Auth emulator's unsigned tokens (development only; needs a loopback "
       "listen address)",
       [](Settings& s, const std::string& v) { return parse_flag(s.auth_emulator, v); }},
      {"--cors-origins", "KAVUN_SERVICES_CORS_ORIGINS",
       "comma-separated page origins allowed to call (default http://localhost:3001,"
       "http://127.0.0.1:3001)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.cors_origins = split_list(v);
         return Done{};
       }},
      {"--media-dir", "KAVUN_SERVICES_MEDIA_DIR",
       "folder served under /media: catalogue media and uploads (default: XDG data folder)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.media_dir = v;
         return Done{};
       }},
      {"--media-base-url", "KAVUN_MEDIA_BASE",
       "public address of /media, used in upload answers (default http://HOST:PORT/media)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.media_base_url = v;
         while (!s.media_base_url.empty() && s.media_base_url.back() == '/') {
           s.media_base_url.pop_back();
         }
         return Done{};
       }},
      {"--upload-max-bytes", "KAVUN_SERVICES_UPLOAD_MAX_BYTES",
       "largest accepted uploaded file (default 20971520)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("upload-max-bytes", v, 1);
         if (!n) return fail(n.error());
         s.upload_max_bytes = *n;
         return Done{};
       }},
      {"--upload-quota-bytes", "KAVUN_SERVICES_UPLOAD_QUOTA_BYTES",
       "uploaded bytes stored per account (default 1073741824)",
       [](Settings& s, const std::string& v) -> Status<> {
         auto n = parse_count("upload-quota-bytes", v, 1);
         if (!n) return fail(n.error());
         s.upload_quota_bytes = *n;
         return Done{};
       }},
      {"--youtube-api-key", "KAVUN_YOUTUBE_API_KEY",
       "YouTube Data API key for search and trending (prefer the variable: flags show in ps)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.youtube_api_key = v;
         return Done{};
       }},
      {"--youtube-api-base", "KAVUN_YOUTUBE_API_BASE",
       "YouTube Data API address (default https://www.googleapis.com/youtube/v3)",
       [](Settings& s, const std::string& v) -> Status<> {
         s.youtube_api_base = v;
         return Done{};
       }},
      {"--trending-file", "KAVUN_SERVICES_TRENDING_FILE",
       "JSON file of trending items per language for the offline index",
       [](Settings& s, const std::string& v) -> Status<> {
         s.trending_file = v;
         return Done{};
       }},
      {"--dev-sign-in", "KAVUN_DEV_SIGN_IN",
       "development sign-in endpoints under /dev/oauth (true/false; never in production)",
       [](Settings& s, const std::string& v) { return parse_flag(s.dev_sign_in, v); }},
  };
  return table;
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): start-up only
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Result<Settings> Settings::load(const std::vector<std::string>& args,
                                const EnvironmentLookup& environment) {
  Settings settings;
  std::map<std::string, std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--auth-emulator" || arg == "--dev-sign-in") {
      value = "true";
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return fail("missing value for " + arg);
    }
    given[arg] = value;
  }
  for (const auto& option : options()) {
    std::optional<std::string> value;
    if (auto flag = given.find(option.flag); flag != given.end()) {
      value = flag->second;
      given.erase(flag);
    } else if (option.variable != nullptr) {
      value = environment(option.variable);
    }
    if (!value) continue;
    if (auto applied = option.apply(settings, *value); !applied) {
      return fail(std::string(option.flag) + ": " + applied.error());
    }
  }
  if (!given.empty()) return fail("unknown option " + given.begin()->first);
  if (settings.database.empty()) settings.database = default_database_path(environment);
  if (settings.media_dir.empty()) settings.media_dir = default_media_dir(environment);
  if (settings.media_base_url.empty()) {
    const bool v6 = settings.listen_host.find(':') != std::string::npos;
    settings.media_base_url = "http://" +
                              (v6 ? "[" + settings.listen_host + "]" : settings.listen_host) + ":" +
                              std::to_string(settings.listen_port) + "/media";
  }
  settings.max_waiting_connections = std::max<std::size_t>(64, settings.workers * 8);
  return settings;
}

std::string default_database_path(const EnvironmentLookup& environment) {
  std::string base;
  if (auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (auto home = environment("HOME"); home && !home->empty()) {
    base = *home + "/.local/share";
  } else {
    base = ".";
  }
  return base + "/" + KAVUN_SERVICES_IDENTIFIER + "/kavun-services.sqlite3";
}

std::string default_media_dir(const EnvironmentLookup& environment) {
  const auto database = default_database_path(environment);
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
    const auto end = redacted.find('&', password);
    redacted = redacted.substr(0, password + 9) + "***" +
               (end == std::string::npos ? "" : redacted.substr(end));
  }
  return redacted;
}

std::vector<std::string> ignored_emulator_variables(const Settings& settings,
                                                    const EnvironmentLookup& environment) {
  std::vector<std::string> ignored;
  if (settings.auth_emulator) return ignored;
  for (const char* name : {"KAVUN_FIREBASE_AUTH_EMULATOR", "FIREBASE_AUTH_EMULATOR_HOST"}) {
    if (auto value = environment(name); value && !value->empty()) ignored.emplace_back(name);
  }
  return ignored;
}

std::string settings_usage() {
  std::string text =
      "Usage: kavun-services [options]\n\nEach option may also come from the "
      "environment variable shown.\n\n";
  for (const auto& option : options()) {
    const std::string source =
        option.variable != nullptr ? std::string(option.variable) : "flag only";
    text +=
        "  " + std::string(option.flag) + " VALUE  (" + source + ")\n      " + option.help + "\n";
  }
  return text;
}

}  // namespace kavun::services
