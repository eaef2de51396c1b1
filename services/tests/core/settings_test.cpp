// Settings from flags and environment, and the small text helpers.
#include <map>

#include <gtest/gtest.h>

#include "community/requests.hpp"
#include "core/json_input.hpp"
#include "core/settings.hpp"
#include "core/uuid.hpp"

namespace kavun::services {
namespace {

// Wraps a name-to-value map as the environment Settings::load reads, so each test states its
// environment as a literal.
Environment table(std::map<std::string, std::string> values) {
  return fixed_environment(std::move(values));
}

// With no flags, a set XDG_DATA_HOME decides the database folder even though HOME is set too.
TEST(SettingsTest, DefaultsServeLoopbackWithAFileInTheXdgDataFolder) {
  auto settings = Settings::load({}, table({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->listen_host, "127.0.0.1");
  EXPECT_EQ(settings->listen_port, 8787);
  EXPECT_EQ(settings->database,
            std::string("/data/") + KAVUN_SERVICES_IDENTIFIER + "/kavun-services.sqlite3");
  EXPECT_FALSE(settings->auth_emulator);
  // 1024 × 1024 = 1048576 bytes.
  EXPECT_EQ(settings->max_body_bytes, 1024U * 1024U);
  // With only HOME set, the database goes under HOME/.local/share instead.
  auto home = Settings::load({}, table({{"HOME", "/home/u"}}));
  EXPECT_EQ(home->database, std::string("/home/u/.local/share/") + KAVUN_SERVICES_IDENTIFIER +
                                "/kavun-services.sqlite3");
}

// Listen and project are given both as flags and as environment variables, and the flag value
// wins. Workers and CORS come only from the environment, so they take its values.
TEST(SettingsTest, FlagsWinOverTheEnvironment) {
  auto settings = Settings::load({"--listen", "[::1]:9000", "--database=postgresql://db/x",
                                  "--max-body-bytes", "2048", "--firebase-project", "flag-project"},
                                 table({{"KAVUN_SERVICES_LISTEN", "0.0.0.0:1"},
                                        {"KAVUN_FIREBASE_PROJECT_ID", "env-project"},
                                        {"KAVUN_SERVICES_WORKERS", "4"},
                                        {"KAVUN_SERVICES_CORS_ORIGINS", "http://a, http://b"}}));
  ASSERT_TRUE(settings.ok()) << settings.error();
  // The brackets around the IPv6 host are dropped, leaving "::1".
  EXPECT_EQ(settings->listen_host, "::1");
  EXPECT_EQ(settings->listen_port, 9000);
  EXPECT_EQ(settings->database, "postgresql://db/x");
  EXPECT_EQ(settings->max_body_bytes, 2048U);
  EXPECT_EQ(settings->firebase_project, "flag-project");
  EXPECT_EQ(settings->workers, 4U);
  // The comma list is split and each item trimmed, so ", " leaves no spaces.
  EXPECT_EQ(settings->cors_origins, (std::vector<std::string>{"http://a", "http://b"}));
}

TEST(SettingsTest, EmulatorModeComesOnlyFromTheFlag) {
  // The bare flag counts as true.
  EXPECT_TRUE(Settings::load({"--auth-emulator"}, table({}))->auth_emulator);
  EXPECT_TRUE(Settings::load({"--auth-emulator=true"}, table({}))->auth_emulator);
  EXPECT_FALSE(Settings::load({"--auth-emulator=false"}, table({}))->auth_emulator);
  // Variables alone leave it off, and are named so the log can say they were ignored.
  for (const auto& [name, value] :
       std::map<std::string, std::string>{{"FIREBASE_AUTH_EMULATOR_HOST", "127.0.0.1:9099"},
                                          {"KAVUN_FIREBASE_AUTH_EMULATOR", "true"}}) {
    SCOPED_TRACE(name);
    const auto environment = table({{name, value}});
    auto settings = Settings::load({}, environment);
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_FALSE(settings->auth_emulator);
    // Names exactly the one variable that was set but had no effect.
    EXPECT_EQ(ignored_emulator_variables(*settings, environment), std::vector<std::string>{name});
    auto flagged = Settings::load({"--auth-emulator"}, environment);
    EXPECT_TRUE(flagged->auth_emulator);
    // When the flag is given, nothing is reported as ignored.
    EXPECT_TRUE(ignored_emulator_variables(*flagged, environment).empty());
  }
  EXPECT_NE(settings_usage().find("--auth-emulator VALUE  (flag only)"), std::string::npos);
}

TEST(SettingsTest, LimitsForMisbehavingClients) {
  auto defaults = Settings::load({}, table({}));
  ASSERT_TRUE(defaults.ok()) << defaults.error();
  // 1 << 30 is 1073741824 bytes.
  EXPECT_EQ(defaults->upload_quota_bytes, std::size_t{1} << 30);
  EXPECT_EQ(defaults->played_per_minute, 60U);
  EXPECT_EQ(defaults->request_deadline_seconds, 30U);
  EXPECT_EQ(defaults->max_connections, 4096U);
  EXPECT_EQ(defaults->max_connections_per_address, 64U);
  EXPECT_EQ(defaults->idle_timeout_seconds, 5U);
  EXPECT_EQ(defaults->write_timeout_seconds, 10U);
  EXPECT_EQ(defaults->max_line_bytes, 8192U);
  EXPECT_EQ(defaults->max_head_bytes, 65536U);
  EXPECT_EQ(defaults->max_headers, 100U);
  EXPECT_EQ(defaults->allowed_hosts, (std::vector<std::string>{"localhost", "127.0.0.1", "[::1]"}));
  EXPECT_EQ(defaults->client_address_header, "");
  auto set =
      Settings::load({"--upload-quota-bytes", "5000", "--played-per-minute", "0",
                      "--request-deadline", "5", "--client-address-header", "X-Forwarded-For"},
                     table({{"KAVUN_SERVICES_MAX_CONNECTIONS", "64"}}));
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_EQ(set->upload_quota_bytes, 5000U);
  // Zero is accepted here, whereas zero workers or a zero request deadline is refused further
  // down.
  EXPECT_EQ(set->played_per_minute, 0U);
  EXPECT_EQ(set->request_deadline_seconds, 5U);
  EXPECT_EQ(set->client_address_header, "X-Forwarded-For");
  // With no flag, the environment variable sets max_connections.
  EXPECT_EQ(set->max_connections, 64U);
  auto head =
      Settings::load({"--max-headers", "20", "--max-head-bytes", "4096", "--max-line-bytes", "1024",
                      "--allowed-hosts", "api.example, localhost", "--max-connections-per-address",
                      "8", "--idle-timeout", "2", "--write-timeout", "3"},
                     table({}));
  ASSERT_TRUE(head.ok()) << head.error();
  EXPECT_EQ(head->max_headers, 20U);
  EXPECT_EQ(head->max_head_bytes, 4096U);
  EXPECT_EQ(head->max_line_bytes, 1024U);
  // Split and trimmed in the same way as the CORS list.
  EXPECT_EQ(head->allowed_hosts, (std::vector<std::string>{"api.example", "localhost"}));
  EXPECT_EQ(head->max_connections_per_address, 8U);
  EXPECT_EQ(head->idle_timeout_seconds, 2U);
  EXPECT_EQ(head->write_timeout_seconds, 3U);
}

TEST(SettingsTest, ListensOnAUnixSocketPath) {
  auto settings =
      Settings::load({"--listen", "unix:/run/user/1000/kavun/services.sock"}, table({}));
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings->listen_unix_path, "/run/user/1000/kavun/services.sock");
  // The path after "unix:" must be absolute; a relative path or no path at all makes the load
  // fail.
  EXPECT_FALSE(Settings::load({"--listen", "unix:relative.sock"}, table({})).ok());
  EXPECT_FALSE(Settings::load({"--listen", "unix:"}, table({})).ok());
}

TEST(SettingsTest, BadValuesAreRefusedWithTheOptionNamed) {
  // Each case pairs its arguments with the exact error text. Most messages begin with the option's
  // name; 99999 fails because it is above 65535, "lots" because it is not a number, and a last
  // option with no value reports the missing value.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--listen", "nocolon"}, "--listen: listen must be HOST:PORT"},
      {{"--listen", "h:99999"}, "--listen: listen must be HOST:PORT with a port up to 65535"},
      {{"--workers", "0"}, "--workers: workers must be a whole number of at least 1"},
      {{"--request-deadline", "0"},
       "--request-deadline: request-deadline must be a whole number of at least 1"},
      {{"--upload-quota-bytes", "-1"},
       "--upload-quota-bytes: upload-quota-bytes must be a whole number of at least 1"},
      {{"--max-body-bytes", "lots"},
       "--max-body-bytes: max-body-bytes must be a whole number of at least 64"},
      {{"--frobnicate", "1"}, "unknown option --frobnicate"},
      {{"--database"}, "missing value for --database"},
  };
  for (const auto& [args, error] : cases) {
    // An empty environment, so only the flag can cause the error.
    auto settings = Settings::load(args, table({}));
    // The first argument is printed, so a failing case names its option.
    ASSERT_FALSE(settings.ok()) << args[0];
    EXPECT_EQ(settings.error(), error);
  }
}

// A password in the user part of a URL and one in a password= query parameter are both replaced by
// ***, and everything else is kept; a plain file path is returned unchanged.
TEST(SettingsTest, DatabasePasswordsAreRedactedForTheLog) {
  EXPECT_EQ(redacted_database("postgresql://svc:s3cret@db:5432/kavun"),
            "postgresql://svc:***@db:5432/kavun");
  EXPECT_EQ(redacted_database("postgresql://db/kavun?user=svc&password=s3cret&sslmode=require"),
            "postgresql://db/kavun?user=svc&password=***&sslmode=require");
  EXPECT_EQ(redacted_database("/var/lib/kavun/db.sqlite3"), "/var/lib/kavun/db.sqlite3");
}

TEST(TextTest, TrimCountAndUuid) {
  EXPECT_EQ(trim(" \t a b \n"), "a b");
  EXPECT_EQ(trim("   "), "");
  // The count is of characters, not UTF-8 bytes: the two accented letters take several bytes each,
  // yet the result is the nine visible letters.
  EXPECT_EQ(character_count("Nhạc Việt"), 9U);
  const auto id = new_uuid();
  EXPECT_TRUE(is_uuid(id)) << id;
  // Two calls must give different ids.
  EXPECT_NE(id, new_uuid());
  // is_uuid accepts uppercase hex, unlike the lowercase-only check in the playlist tests.
  EXPECT_TRUE(is_uuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  EXPECT_FALSE(is_uuid("background-music"));
}

TEST(TextTest, IdListsDropEmptiesAndRepeatsAndStopAtAHundred) {
  // Empty items and the repeated "a" are dropped, and first occurrences keep their order, giving
  // a, b, c.
  auto ids = community::parse_id_list("a,,b,a,c,");
  ASSERT_TRUE(ids.ok());
  EXPECT_EQ(*ids, (std::vector<std::string>{"a", "b", "c"}));
  std::string hundred;
  // Builds 100 items from 0 to 49 twice, only 50 of them distinct. Adding "x" makes 101 items but
  // only 51 distinct, and that is refused, so the limit of 100 counts items before repeats are
  // removed.
  for (int i = 0; i < 100; ++i) hundred += std::to_string(i % 50) + ",";
  EXPECT_TRUE(community::parse_id_list(hundred).ok());
  EXPECT_FALSE(community::parse_id_list(hundred + "x").ok());
  // Tags are trimmed and empty ones dropped.
  EXPECT_EQ(community::tag_list(" a, b ,,c "), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
}  // namespace kavun::services
