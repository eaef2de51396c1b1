// The release script's output, served over HTTPS, is what the updater of the previous version
// accepts and installs.
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"
#include "updates/update_commands.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program
using Json = nlohmann::json;

// The script is found from the KAVUN_SOURCE_DIR macro, so the test does not depend on its working
// directory.
const fs::path kScript = fs::path(KAVUN_SOURCE_DIR) / "scripts" / "release.sh";

class ReleaseScript : public ::testing::Test {
 protected:
  // Writes the new 1.0.4 program and an installed 1.0.3 bundle. owner_all makes both executable.
  // The bundle marker names the platform and version, and a successful install rewrites it to
  // 1.0.4.
  void SetUp() override {
    folder_.write("new/kavun-music", test_program("1.0.4"));
    fs::permissions(new_program(), fs::perms::owner_all);
    folder_.write("apps/kavun-music/kavun-music", test_program("1.0.3"));
    fs::permissions(installed_program(), fs::perms::owner_all);
    folder_.write("apps/kavun-music/.kavun-bundle", "linux-x86_64 1.0.3\n");
  }

  fs::path new_program() const { return folder_.path() / "new" / "kavun-music"; }
  fs::path installed_program() const { return folder_.path() / "apps/kavun-music/kavun-music"; }
  fs::path out() const { return folder_.path() / "release"; }

  int release(const MinisignKey& signer, const std::string& extra = "") const {
    // Unsetting both key variables makes the script see only the --key given here. Any extra
    // arguments are appended after the standard ones.
    return shell("env -u KAVUN_MINISIGN_KEY_FILE -u KAVUN_MINISIGN_SECRET_KEY bash " +
                 quoted(kScript) + " --program " + quoted(new_program()) + " --key " +
                 quoted(signer.secret_file()) + " --public-key " + quoted(key_.public_file()) +
                 " --version 1.0.4 --base-url " + server_.url("/desktop-music") + " --out " +
                 quoted(out()) + " " + extra);
  }

  // Serves what the script wrote, as the file server would.
  void publish() {
    // The package name must match the file the script wrote for version 1.0.4 on linux-x86_64.
    server_.serve("/desktop-music/latest.json", {.body = read_file(out() / "latest.json")});
    const std::string name = "kavun-music-1.0.4-linux-x86_64.tar.gz";
    server_.serve("/desktop-music/" + name,
                  {.body = read_file(out() / name), .content_type = "application/octet-stream"});
  }
  config::UpdaterSettings settings() const {
    // The updater trusts key_'s public key, which the script was also given, whichever key
    // actually signed.
    return settings_for(server_.url("/desktop-music/latest.json"), key_);
  }

  ScratchDir folder_;
  MinisignKey key_;
  LocalServer server_;
};

TEST_F(ReleaseScript, ItsReleaseIsOfferedAndInstalled) {
  // Notes with embedded double quotes check that escaping survives from the shell, through the
  // manifest, into the check's body.
  ASSERT_EQ(release(key_, "--notes 'Faster \"start\"'"), 0);
  const auto manifest = Json::parse(read_file(out() / "latest.json"));
  EXPECT_EQ(manifest.at("version"), "1.0.4");
  EXPECT_TRUE(manifest.at("platforms").contains("linux-x86_64"));
  publish();

  const auto check = check_for_updates(settings(), "1.0.3", test_options());
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(
      check->dump(),
      R"({"available":true,"body":"Faster \"start\"","currentVersion":"1.0.3","version":"1.0.4"})");

  const auto report = folder_.path() / "report.txt";
  std::optional<int> exit_code;
  // The target hook points the install at the scratch bundle instead of the running program. The
  // exit hook records the code instead of exiting. The report path goes first because the test
  // program writes to its first argument.
  const InstallHooks hooks{
      .target =
          [&] {
            return Result<InstallTarget>(InstallTarget{.bundle = installed_program().parent_path(),
                                                       .program = installed_program(),
                                                       .arguments = {report.string(), "--quiet"},
                                                       .prompt = {}});
          },
      .exit = [&](int code) { exit_code = code; }};
  const auto installed = download_and_install_update(settings(), "1.0.3", test_options(), hooks);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(exit_code, 0);
  // The relaunched program runs on its own, so this polls for up to 600 rounds of 50 ms, that is
  // 30 seconds, for its report.
  for (int round = 0; round < 600 && !fs::exists(report); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The report shows that the new version ran and was passed the remaining argument.
  EXPECT_EQ(read_file(report), "version 1.0.4\narg:--quiet\n");
  EXPECT_EQ(read_file(installed_program().parent_path() / ".kavun-bundle"), "linux-x86_64 1.0.4\n");
}

TEST_F(ReleaseScript, WithoutNotesTheBodyIsNull) {
  ASSERT_EQ(release(key_), 0);
  // Without --notes the manifest has no notes member, and the check answers a null body.
  EXPECT_FALSE(Json::parse(read_file(out() / "latest.json")).contains("notes"));
  publish();
  const auto check = check_for_updates(settings(), "1.0.3", test_options());
  ASSERT_TRUE(check) << check.error();
  EXPECT_TRUE(check->at("body").is_null());
}

TEST_F(ReleaseScript, RefusesAKeyThatDoesNotMatchThePublicKey) {
  const MinisignKey other;
  // A secret key that does not match --public-key makes the script fail before it writes any
  // manifest.
  EXPECT_NE(release(other), 0);
  EXPECT_FALSE(fs::exists(out() / "latest.json"));
}

TEST_F(ReleaseScript, RefusesToRunWithoutAKey) {
  // Neither --key nor either key variable is given here, so the script has no key at all.
  EXPECT_NE(shell("env -u KAVUN_MINISIGN_KEY_FILE -u KAVUN_MINISIGN_SECRET_KEY bash " +
                  quoted(kScript) + " --program " + quoted(new_program()) +
                  " --version 1.0.4 --base-url https://example.invalid --out " + quoted(out())),
            0);
  EXPECT_FALSE(fs::exists(out() / "latest.json"));
}

TEST_F(ReleaseScript, RefusesAPlainHttpAddress) {
  // The extra --base-url comes after the https one, and the run must still fail without writing a
  // manifest.
  EXPECT_NE(release(key_, "--base-url http://127.0.0.1/desktop-music"), 0);
  EXPECT_FALSE(fs::exists(out() / "latest.json"));
}

}  // namespace
}  // namespace kavun::updates
