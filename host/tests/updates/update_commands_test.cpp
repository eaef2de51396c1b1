// The two host commands as the bridge calls them, with the program's own configuration apart
// from the update endpoint.
#include "updates/update_commands.hpp"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include "tests/support/recording_host.hpp"
#include "tests/updates/update_fixtures.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program

class UpdateCommands : public ::testing::Test {
 protected:
  // The context is built from the fixture's members, so a test that changes config_ before calling
  // this is seen by the commands.
  bridge::CommandContext context() {
    return bridge::CommandContext{
        .config = config_, .paths = paths_, .host = host_, .runtime = runtime_};
  }

  ScratchDir folder_;
  config::AppConfig config_ = config::make_app_config();
  config::AppPaths paths_{.data_dir = folder_.path() / "data", .log_dir = folder_.path() / "logs"};
  kavun::testing::RecordingHost host_;
  asio::io_context runtime_;
};

TEST_F(UpdateCommands, PlainHttpEndpointMakesBothCommandsUnavailable) {
  // With a plain http endpoint, both commands fail with the unavailable prefix.
  config_.updater.endpoints = {"http://127.0.0.1:9/latest.json"};
  config_.updater.public_key = MinisignKey().public_base64();
  auto call = context();
  using Body = bridge::CommandResult (*)(const bridge::Json&, bridge::CommandContext&);
  // Both commands go through the same loop with an empty JSON object as their arguments.
  for (const Body body : {&check_for_updates_command, &download_and_install_update_command}) {
    const auto answer = body(bridge::Json::object(), call);
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("Updater unavailable: ")) << answer.error();
  }
  // A refused command must not ask the host to exit.
  EXPECT_FALSE(host_.exit_code());
}

TEST_F(UpdateCommands, ServerOutsideTheSystemTrustFailsTheCheck) {
  // The commands trust only the system's certificate authorities, not the test CA.
  LocalServer server;
  // The body would offer a newer version, but it is never accepted, because the TLS check fails
  // first.
  server.serve("/latest.json", {.body = R"({"version":"9.0.0","url":"u","signature":"s"})"});
  config_.updater.endpoints = {server.url("/latest.json")};
  config_.updater.public_key = MinisignKey().public_base64();
  auto call = context();
  const auto check = check_for_updates_command(bridge::Json::object(), call);
  ASSERT_FALSE(check);
  EXPECT_EQ(check.error(),
            "Update check failed: Could not fetch a valid release JSON from the remote");
  const auto install = download_and_install_update_command(bridge::Json::object(), call);
  ASSERT_FALSE(install);
  // The install command fails with the very same message as the check, because it starts with the
  // same fetch.
  EXPECT_EQ(install.error(), check.error());
  EXPECT_FALSE(host_.exit_code());
}

}  // namespace
}  // namespace kavun::updates
