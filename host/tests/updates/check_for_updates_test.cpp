/*
 * Checks check_for_updates, which fetches a release manifest from the configured endpoint over
 * HTTPS and answers with a JSON object saying whether a newer version is offered. The fixture
 * serves manifests from a local HTTPS server and builds settings from its URL and a signing key;
 * each test serves a manifest or a status, calls check, and compares the answer or the error text.
 * Offered versions are compared as semantic versions with the running 1.0.3. The tests cover the
 * nested platforms shape and the flat shape, failed statuses, bad fields, an untrusted
 * certificate, plain HTTP, redirects, settings that disable the updater, and placeholders in the
 * endpoint URL.
 */
#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"
#include "updates/update_commands.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program
using Json = nlohmann::json;

// Reported back as currentVersion, and the version every offer is compared with.
constexpr const char* kRunning = "1.0.3";

class CheckForUpdates : public ::testing::Test {
 protected:
  // test_options carries the CA file that lets the check trust the local server;
  // UntrustedCertificateIsRefused shows what happens without it.
  bridge::CommandResult check() {
    return check_for_updates(settings_for(server_.url("/latest.json"), key_), kRunning,
                             test_options());
  }
  // Serving the same path again replaces the earlier answer, which lets one test offer several
  // manifests in turn.
  void offer(const Json& manifest) { server_.serve("/latest.json", {.body = manifest.dump()}); }
  // linux-x86_64 is the platform key the check looks up on this host, as the error in
  // UnknownPlatformIsNamed shows.
  static Json manifest(const std::string& version) {
    return {
        {"version", version},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{"linux-x86_64", {{"url", "https://127.0.0.1/kavun.tar.gz"}, {"signature", "c2ln"}}}}}};
  }

  MinisignKey key_;
  LocalServer server_;
};

TEST_F(CheckForUpdates, SameVersionIsNotAnUpdate) {
  offer(manifest("1.0.3"));
  const auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  // When nothing newer is offered, the answer carries only available set to false.
  EXPECT_EQ(answer->dump(), R"({"available":false})");
  // A single recorded request: one check fetches the manifest once.
  EXPECT_EQ(server_.accepts("/latest.json").size(), 1u);
}

TEST_F(CheckForUpdates, GreaterVersionIsOfferedWithItsNotes) {
  auto offered = manifest("1.0.4");
  offered["notes"] = "Faster start";
  offer(offered);
  const auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  // Members in name order, as the page reads them.
  EXPECT_EQ(
      answer->dump(),
      R"({"available":true,"body":"Faster start","currentVersion":"1.0.3","version":"1.0.4"})");
}

TEST_F(CheckForUpdates, MissingNotesGiveANullBody) {
  offer(manifest("1.0.4"));
  const auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  // A manifest without notes still yields a body member, set to JSON null.
  EXPECT_TRUE(answer->at("body").is_null());
  EXPECT_EQ(answer->at("version"), "1.0.4");
}

TEST_F(CheckForUpdates, FlatShapeIsReadToo) {
  // url and signature sit at the top level here instead of under platforms.
  offer({{"version", "1.1.0"}, {"url", "https://127.0.0.1/p.tar.gz"}, {"signature", "c2ln"}});
  const auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->at("available"), true);
}

TEST_F(CheckForUpdates, OnlyAGreaterVersionCounts) {
  // A pre-release ranks below its release and build metadata is ignored, so neither 1.0.3-rc.1 nor
  // 1.0.3+build.41 counts, while 1.0.4-beta.1 is still above 1.0.3.
  for (const auto& [version, available] :
       std::vector<std::pair<std::string, bool>>{{"1.0.2", false},
                                                 {"0.9.0", false},
                                                 {"1.0.3-rc.1", false},
                                                 {"1.0.3+build.41", false},
                                                 {"1.0.4-beta.1", true},
                                                 {"2.0.0", true}}) {
    offer(manifest(version));
    const auto answer = check();
    ASSERT_TRUE(answer) << version << ": " << answer.error();
    EXPECT_EQ(answer->at("available"), available) << version;
  }
}

TEST_F(CheckForUpdates, NoContentMeansNoUpdate) {
  // Status 204 means no update is offered, not that the check failed.
  server_.serve("/latest.json", {.status = 204});
  const auto answer = check();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"available":false})");
}

TEST_F(CheckForUpdates, FailedStatusesLeaveNoValidRelease) {
  // 301 is served without a location, so it fails the same way as the error statuses.
  for (const int status : {404, 500, 301}) {
    server_.serve("/latest.json", {.status = status, .body = "nope"});
    const auto answer = check();
    ASSERT_FALSE(answer) << status;
    EXPECT_EQ(answer.error(),
              "Update check failed: Could not fetch a valid release JSON from the remote");
  }
}

TEST_F(CheckForUpdates, UnreachableEndpointFailsTheCheck) {
  std::string closed_url;
  {
    const LocalServer gone;  // its port is closed once it has stopped
    closed_url = gone.url("/latest.json");
  }
  // The port is closed now, so the connection fails and gives the same error as a bad status.
  const auto answer = check_for_updates(settings_for(closed_url, key_), kRunning, test_options());
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "Update check failed: Could not fetch a valid release JSON from the remote");
}

TEST_F(CheckForUpdates, UnknownPlatformIsNamed) {
  auto offered = manifest("1.0.4");
  // Only windows-x86_64 is offered, so the host's linux-x86_64 key is missing and the error names
  // it.
  offered["platforms"] = {{"windows-x86_64", {{"url", "https://x/p"}, {"signature", "c2ln"}}}};
  offer(offered);
  const auto answer = check();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Update check failed: the platform `linux-x86_64`"))
      << answer.error();
}

TEST_F(CheckForUpdates, BadManifestsFailTheCheck) {
  struct Case {
    std::string body;
    std::string error;
  };
  // Each error is matched only as a prefix because the parser's own detail follows it; for example
  // "soon" is not a valid pub_date.
  for (const auto& [body, error] : std::vector<Case>{
           {"<html>", "Update check failed: failed to deserialize update response: "},
           {R"({"version":"1.0.4","pub_date":"soon","url":"u","signature":"s"})",
            "Update check failed: invalid value for `pub_date`:"},
           {R"({"version":"1.0.4","signature":"s"})",
            "Update check failed: the `url` field was not set on the updater response"},
           {R"({"version":"1.0.4","url":"u"})",
            "Update check failed: the `signature` field was not set on the updater response"}}) {
    server_.serve("/latest.json", {.body = body});
    const auto answer = check();
    ASSERT_FALSE(answer) << body;
    EXPECT_TRUE(answer.error().starts_with(error)) << answer.error();
  }
}

TEST_F(CheckForUpdates, UntrustedCertificateIsRefused) {
  offer(manifest("1.0.4"));
  auto options = test_options();
  options.ca_file.reset();  // the system store does not know the test CA
  const auto answer =
      check_for_updates(settings_for(server_.url("/latest.json"), key_), kRunning, options);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "Update check failed: Could not fetch a valid release JSON from the remote");
}

TEST_F(CheckForUpdates, PlainHttpEndpointIsRefusedWithoutARequest) {
  LocalServer plain{LocalServer::Plain{}};
  plain.serve("/latest.json", {.body = manifest("1.0.4").dump()});
  const auto answer =
      check_for_updates(settings_for(plain.url("/latest.json"), key_), kRunning, test_options());
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Updater unavailable: ")) << answer.error();
  // The http endpoint is refused while the settings are read, before any request, so it counts as
  // an unavailable updater rather than a failed check.
  EXPECT_EQ(plain.request_count(), 0u);
}

TEST_F(CheckForUpdates, RedirectsAreFollowedOnlyOverHttps) {
  LocalServer plain{LocalServer::Plain{}};
  plain.serve("/latest.json", {.body = manifest("1.0.4").dump()});
  server_.serve("/moved.json", {.body = manifest("1.0.4").dump()});
  // A 302 to another HTTPS path on the same server is followed, and the moved manifest is read.
  server_.serve("/latest.json", {.status = 302, .location = server_.url("/moved.json")});
  const auto followed = check();
  ASSERT_TRUE(followed) << followed.error();
  EXPECT_EQ(followed->at("available"), true);

  // A redirect to plain HTTP fails the check, and the HTTP server never sees a request, so the
  // redirect is refused before it is followed.
  server_.serve("/latest.json", {.status = 302, .location = plain.url("/latest.json")});
  const auto downgraded = check();
  ASSERT_FALSE(downgraded);
  EXPECT_EQ(downgraded.error(),
            "Update check failed: Could not fetch a valid release JSON from the remote");
  EXPECT_EQ(plain.request_count(), 0u);
}

// No key, a replaced key value and no endpoints each make the updater unavailable.
TEST_F(CheckForUpdates, SettingsThatCannotWorkMakeTheUpdaterUnavailable) {
  auto no_key = settings_for(server_.url("/latest.json"), key_);
  no_key.public_key.clear();
  auto bad_key = no_key;
  bad_key.public_key = "bm90IGEga2V5";
  auto no_endpoint = settings_for(server_.url("/latest.json"), key_);
  no_endpoint.endpoints.clear();
  for (const auto& settings : {no_key, bad_key, no_endpoint}) {
    const auto answer = check_for_updates(settings, kRunning, test_options());
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Updater unavailable: ")) << answer.error();
  }
  // No request reached the server in any of the three cases.
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(CheckForUpdates, FillsEndpointPlaceholders) {
  server_.serve("/linux/x86_64/1.0.3/latest.json", {.body = manifest("1.0.4").dump()});
  // The brace placeholders and their percent-encoded form are both filled in: target becomes
  // linux, arch becomes x86_64 and current_version becomes 1.0.3, matching the path served above.
  const auto answer = check_for_updates(
      settings_for(server_.url("/{{target}}/%7B%7Barch%7D%7D/{{current_version}}/latest.json"),
                   key_),
      kRunning, test_options());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->at("available"), true);
}

}  // namespace
}  // namespace kavun::updates
