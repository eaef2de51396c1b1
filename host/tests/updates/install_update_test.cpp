/*
 * Runs download_and_install_update end to end against a local HTTPS server. A manifest offers a
 * tar.gz package signed with a minisign key; the package is downloaded, its signature and trusted
 * comment are checked, and it is unpacked and swapped in for the installed folder. The new program
 * is then relaunched with the old arguments. The InstallUpdate fixture installs a 1.0.3 program
 * with a marker file, publish builds, signs and serves a package, and install runs the command
 * with hooks that name the install folder and record the exit code. Successful tests read the
 * report written by the relaunched program; failing ones check the error text and call
 * expect_untouched.
 */
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"
#include "updates/signed_release.hpp"
#include "updates/update_commands.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program
using Json = nlohmann::json;

// Served by the local server; accepts() on this path shows whether the package was downloaded.
constexpr const char* kPackagePath = "/kavun-music-1.0.4-linux-x86_64.tar.gz";

// Waits (a bounded number of rounds) for the relaunched program to write its report.
std::string wait_for_report(const fs::path& report) {
  // At most 600 rounds of 50 ms, about 30 seconds, for the relaunched process to write its report.
  for (int round = 0; round < 600 && !fs::exists(report); ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return read_file(report);
}

class InstallUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("apps/kavun-music/kavun-music", test_program("1.0.3"));
    // owner_all makes the installed test program executable, as it would be after a real install.
    fs::permissions(program(), fs::perms::owner_all);
    folder_.write("apps/kavun-music/share/old.txt", "old");
    // The marker names platform and version and marks the folder as made for updates;
    // FolderNotMadeForUpdatesIsNeverReplaced removes it.
    folder_.write("apps/kavun-music/.kavun-bundle", "linux-x86_64 1.0.3\n");
  }

  fs::path bundle() const { return folder_.path() / "apps" / "kavun-music"; }
  fs::path program() const { return bundle() / "kavun-music"; }
  // Kept outside apps, so the report does not count as something left beside the bundle.
  fs::path report() const { return folder_.path() / "relaunch-report.txt"; }

  // Writes, signs (as `signed_as`) and serves a package, and a manifest offering it as
  // `offered`.
  void publish(const std::vector<Entry>& entries, const MinisignKey& signer,
               const std::string& signed_as = "kavun-music 1.0.4 linux-x86_64",
               const std::string& offered = "1.0.4") {
    // Written beside apps; the tampering test reads the bytes back from here.
    const auto package = folder_.path() / "package.tar.gz";
    write_tar_gz(package, entries);
    // signed_as becomes the signature's trusted comment, which the install reads as program name,
    // version and platform.
    const auto signature = signer.sign(package, false, signed_as);
    server_.serve(kPackagePath,
                  {.body = read_file(package), .content_type = "application/octet-stream"});
    offer(offered, signature);
  }
  // Can be called alone to offer a version with any signature text, without serving a package.
  void offer(const std::string& version, const std::string& signature) {
    const Json manifest = {
        {"version", version},
        {"notes", "Faster start"},
        {"platforms",
         {{"linux-x86_64", {{"url", server_.url(kPackagePath)}, {"signature", signature}}}}}};
    server_.serve("/latest.json", {.body = manifest.dump()});
  }
  // Order matters to other tests: index 1 is the program, and the marker comes last, so pop_back
  // removes it.
  static std::vector<Entry> good_package() {
    return {{.path = "kavun-music/", .type = AE_IFDIR},
            {.path = "kavun-music/kavun-music", .content = test_program("1.0.4"), .mode = 0755},
            {.path = "kavun-music/share/new.txt", .content = "new"},
            {.path = "kavun-music/.kavun-bundle", .content = "linux-x86_64 1.0.4\n"}};
  }

  bridge::CommandResult install() {
    // target names the fixture's bundle and program and passes the report path plus two arguments,
    // one with a space; no origin hook is given.
    const InstallHooks hooks{.target =
                                 [this] {
                                   return Result<InstallTarget>(InstallTarget{
                                       .bundle = bundle(),
                                       .program = program(),
                                       .arguments = {report().string(), "--flag", "two words"},
                                       .prompt = {}});
                                 },
                             .exit = [this](int code) { exit_code_ = code; }};
    return download_and_install_update(settings_for(server_.url("/latest.json"), key_), "1.0.3",
                                       test_options(), hooks);
  }

  // The install folder as it was, and nothing left behind next to it.
  void expect_untouched() const {
    EXPECT_EQ(read_file(program()), test_program("1.0.3"));
    EXPECT_EQ(read_file(bundle() / "share" / "old.txt"), "old");
    EXPECT_FALSE(fs::exists(bundle() / "share" / "new.txt"));
    // share must hold only old.txt and apps only the bundle, so no staging or aside folder
    // outlives a refusal.
    EXPECT_EQ(std::distance(fs::directory_iterator(bundle() / "share"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "apps"), {}), 1);
    // No exit was requested and no program was relaunched.
    EXPECT_FALSE(exit_code_);
    EXPECT_FALSE(fs::exists(report()));
  }

  ScratchDir folder_;
  MinisignKey key_;
  LocalServer server_;
  std::optional<int> exit_code_;
};

TEST_F(InstallUpdate, InstallsAndRelaunchesWithTheSameArguments) {
  publish(good_package(), key_);
  const auto answer = install();
  ASSERT_TRUE(answer) << answer.error();
  // Exit is requested with code 0 once the install has succeeded.
  EXPECT_EQ(exit_code_, 0);
  // The argument with a space arrives whole; the first argument, the report path, is where the
  // program writes and is not listed.
  EXPECT_EQ(wait_for_report(report()), "version 1.0.4\narg:--flag\narg:two words\n");
  EXPECT_EQ(read_file(bundle() / "share" / "new.txt"), "new");
  EXPECT_FALSE(fs::exists(bundle() / "share" / "old.txt"));
  // Only the bundle is left in its folder: no staging or set-aside copies.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "apps"), {}), 1);
  // The package was fetched once, with application/octet-stream recorded for that request.
  EXPECT_EQ(server_.accepts(kPackagePath), std::vector<std::string>{"application/octet-stream"});
}

// The relaunched program learns that it replaces a running instance (which still holds the
// desktop session's name for the program and the UI port for a moment) instead of being a
// second start.
TEST_F(InstallUpdate, TheRelaunchedProgramIsToldItTakesOverFromTheOldOne) {
  auto entries = good_package();
  // The new version reports the variable's value after its version (the quote ends the
  // program's quoted text, so the shell expands the variable).
  entries[1].content = test_program("1.0.4 '\"$" + std::string(kRelaunchVariable) + "\"'");
  publish(entries, key_);
  const auto answer = install();
  ASSERT_TRUE(answer) << answer.error();
  // The 1 after the version is the value of kRelaunchVariable as the relaunched program saw it.
  EXPECT_EQ(wait_for_report(report()), "version 1.0.4 1\narg:--flag\narg:two words\n");
}

TEST_F(InstallUpdate, ReportsEveryChunkAndTheEndOfTheDownload) {
  publish(good_package(), key_);
  // Size of the package as written; both the summed chunk lengths and the announced total must
  // equal it.
  const auto package_size = fs::file_size(folder_.path() / "package.tar.gz");
  // Updater is used directly, so check and download_and_install run as separate calls and progress
  // callbacks can be passed in.
  const auto updater =
      Updater::create(settings_for(server_.url("/latest.json"), key_), "1.0.3", test_options());
  ASSERT_TRUE(updater) << updater.error();
  const auto offered = updater->check();
  // check yields a result holding an optional release; both must be set for an offer to exist.
  ASSERT_TRUE(offered && *offered);
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;
  int finished = 0;
  // on_chunk adds up the lengths and keeps the last total it was given; on_finished must run
  // exactly once.
  const DownloadProgress progress{.on_chunk =
                                      [&](std::size_t length, std::optional<std::uint64_t> total) {
                                        received += length;
                                        announced = total;
                                      },
                                  .on_finished = [&] { ++finished; }};
  const InstallTarget target{
      .bundle = bundle(), .program = program(), .arguments = {}, .prompt = {}};
  const auto installed = updater->download_and_install(**offered, target, progress);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(received, package_size);
  EXPECT_EQ(announced, package_size);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(read_file(program()), test_program("1.0.4"));
}

TEST_F(InstallUpdate, SameVersionIsAlreadyUpToDate) {
  offer("1.0.3", "c2ln");
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Already up to date");
  EXPECT_TRUE(server_.accepts(kPackagePath).empty());
  expect_untouched();
}

TEST_F(InstallUpdate, TamperedPackageIsRefused) {
  publish(good_package(), key_);
  auto served = read_file(folder_.path() / "package.tar.gz");
  // Flips bit 0x20 of the middle byte, then serves the changed bytes while the manifest keeps the
  // original signature.
  served[served.size() / 2] ^= 0x20;
  server_.serve(kPackagePath, {.body = served, .content_type = "application/octet-stream"});
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Install failed: the signature does not match the package");
  expect_untouched();
}

TEST_F(InstallUpdate, PackagesInstallOnlyAsTheReleaseTheyWereSignedAs) {
  struct Case {
    std::string signed_as;
    std::string offered;
    std::string error;
  };
  // Each trusted comment is compared with the program name, the offered version and this platform.
  const std::vector<Case> cases = {
      // An old, validly signed package offered under a new number: a rollback.
      {"kavun-music 1.0.2 linux-x86_64", "9.9.9",
       "Install failed: the package was signed as version 1.0.2, but is offered as 9.9.9"},
      {"kavun-music 1.0.4 darwin-x86_64", "1.0.4",
       "Install failed: the package was signed for darwin-x86_64, not for linux-x86_64"},
      {"kavun-music 1.0.2 linux-x86_64", "1.0.4",
       "Install failed: the package was signed as version 1.0.2, but is offered as 1.0.4"},
      {"kavun test package", "1.0.4",
       "Install failed: the signature does not name a release of this program (its trusted "
       "comment is \"kavun test package\")"},
      {"kavun-music one linux-x86_64", "1.0.4", "Install failed: the signature names no valid"},
  };
  for (const auto& c : cases) {
    // Each case republishes package and manifest, and the folder must be untouched after every
    // case.
    publish(good_package(), key_, c.signed_as, c.offered);
    const auto answer = install();
    ASSERT_FALSE(answer) << c.signed_as;
    EXPECT_TRUE(answer.error().starts_with(c.error)) << answer.error();
    expect_untouched();
  }
}

TEST(SignedRelease, MustBeNewerThanTheRunningVersion) {
  const auto v = [](const char* text) { return SemVer::parse(text).value(); };
  const SignedRelease same{v("1.0.3"), "linux-x86_64"};
  // Arguments are the signed release, the offered version, this platform and the running version;
  // a release equal to the running one is refused.
  const auto refused = check_signed_release(same, v("1.0.3"), "linux-x86_64", v("1.0.3"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the package's version 1.0.3 is not newer than the running 1.0.3");
  EXPECT_TRUE(
      check_signed_release({v("1.0.4"), "linux-x86_64"}, v("v1.0.4"), "linux-x86_64", v("1.0.3")));
}

TEST_F(InstallUpdate, SignatureOfAnotherKeyIsRefused) {
  // A freshly made key, different from key_, which is the key the settings trust.
  const MinisignKey other;
  publish(good_package(), other);
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Install failed: the signature was made with a different"))
      << answer.error();
  expect_untouched();
}

TEST_F(InstallUpdate, SignedPackageWithAParentEntryIsRefused) {
  auto entries = good_package();
  // Two levels of .. from kavun-music lead above the unpack folder; the signature is valid, so
  // only the path check can refuse the package.
  entries.push_back({.path = "kavun-music/../../escaped.txt", .content = "x"});
  publish(entries, key_);
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Install failed: the package holds an unsafe path"))
      << answer.error();
  expect_untouched();
  // Neither the scratch root nor apps receives the escaped file.
  EXPECT_FALSE(fs::exists(folder_.path() / "escaped.txt"));
  EXPECT_FALSE(fs::exists(folder_.path() / "apps" / "escaped.txt"));
}

TEST_F(InstallUpdate, PackageWithoutTheProgramIsRefused) {
  // A validly signed package that has no kavun-music/kavun-music program.
  publish({{.path = "kavun-music/", .type = AE_IFDIR},
           {.path = "kavun-music/readme.txt", .content = "no program"}},
          key_);
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Install failed: the package does not contain"))
      << answer.error();
  expect_untouched();
}

TEST_F(InstallUpdate, FolderNotMadeForUpdatesIsNeverReplaced) {
  // A program run from a build tree or a shared folder: its folder is not an install folder.
  fs::remove(bundle() / ".kavun-bundle");
  publish(good_package(), key_);
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Install failed: the program does not run from an"))
      << answer.error();
  // Nothing was downloaded: the install folder is checked before the package is fetched.
  EXPECT_TRUE(server_.accepts(kPackagePath).empty());
  expect_untouched();
}

TEST_F(InstallUpdate, PackageWithoutTheInstallMarkerIsRefused) {
  auto entries = good_package();
  // Drops .kavun-bundle, the last entry of good_package.
  entries.pop_back();
  publish(entries, key_);
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "Install failed: the package does not hold an install folder made for updates");
  expect_untouched();
}

TEST_F(InstallUpdate, FailedDownloadNamesTheStatus) {
  publish(good_package(), key_);
  // The manifest still offers the package, but its URL now answers 404, and that status appears in
  // the error.
  server_.serve(kPackagePath, {.status = 404, .body = "gone"});
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Install failed: Download request failed with status: 404");
  expect_untouched();
}

TEST_F(InstallUpdate, UndecodableSignatureIsRefused) {
  publish(good_package(), key_);
  // Replaces the manifest's signature after publishing; the install fails without fetching the
  // package, so the signature is decoded before the download.
  offer("1.0.4", "not a signature");
  const auto answer = install();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Install failed: ")) << answer.error();
  EXPECT_TRUE(server_.accepts(kPackagePath).empty());
  expect_untouched();
}

}  // namespace
}  // namespace kavun::updates
