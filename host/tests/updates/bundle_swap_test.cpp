/*
 * Checks how a new app folder replaces the installed one. swap_bundle exchanges the bundle with a
 * replacement folder, reports each step through an optional callback and then removes the old
 * copy. The elevated tests, which run only as root, pass a real package and its expected SHA-256
 * to swap_bundle_elevated, with a generated shell script as the pkexec prompt command. They check
 * that a changed package, a refused prompt or a missing prompt program leave the old bundle alone
 * in its folder, and that an earlier run's leftovers are recovered. A last test checks
 * folder_writable on a read-only folder.
 */
#include "updates/bundle_swap.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program

class BundleSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both bundles hold a file of the same name with different text, so which one sits at the
    // bundle path can be read back.
    folder_.write("apps/kavun-music/kavun-music", "old");
    folder_.write("apps/.kavun-update-test/new/kavun-music", "new");
  }
  // replacement and aside share the working folder .kavun-update-test beside the bundle; aside is
  // where the old bundle would be set aside.
  SwapPaths paths() const {
    return {.bundle = folder_.path() / "apps" / "kavun-music",
            .replacement = folder_.path() / "apps/.kavun-update-test/new",
            .aside = folder_.path() / "apps/.kavun-update-test/previous"};
  }
  std::string installed() const { return read_file(paths().bundle / "kavun-music"); }

  ScratchDir folder_;
};

TEST_F(BundleSwap, ExchangesTheBundlesAndRemovesTheOldOne) {
  std::vector<SwapStep> steps;
  // The callback runs during the swap, so the checks inside it see the folders in the middle of
  // the swap.
  ASSERT_TRUE(swap_bundle(paths(), [&](SwapStep step) {
    steps.push_back(step);
    // At the exchange both bundles exist: the path was never empty.
    EXPECT_EQ(installed(), "new");
    // The replacement path now holds the old bundle, which shows the two folders were exchanged
    // rather than one moved.
    EXPECT_EQ(read_file(paths().replacement / "kavun-music"), "old");
  }));
  // Exchanged is the only step this swap reports.
  EXPECT_EQ(steps, std::vector<SwapStep>{SwapStep::Exchanged});
  EXPECT_EQ(installed(), "new");
  // After the callback returns, the old bundle at the replacement path is removed and no aside
  // copy remains.
  EXPECT_FALSE(fs::exists(paths().aside));
  EXPECT_FALSE(fs::exists(paths().replacement));
}

TEST_F(BundleSwap, LeavesTheOldBundleWhenTheNewOneIsMissing) {
  auto broken = paths();
  broken.replacement = folder_.path() / "apps/.kavun-update-test/missing";
  // Without a replacement folder the swap fails before it touches the installed bundle, and it
  // creates no aside folder.
  const auto swapped = swap_bundle(broken);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Failed to move the new app into place");
  EXPECT_EQ(installed(), "old");
  EXPECT_FALSE(fs::exists(broken.aside));
}

// The privileged install, with a stand-in for the administrator prompt that runs the command
// it is given (or refuses). The package is a real one; its digest is what the signature
// check answered.
class ElevatedSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the privileged install hands files to root";
    folder_.write("apps/kavun-music/kavun-music", "old");
    // The package lives in its own download folder outside apps, so expect_alone counts only what
    // the install left beside the bundle.
    fs::create_directories(package().parent_path());
    write_tar_gz(package(), {{.path = "kavun-music/", .type = AE_IFDIR},
                             {.path = "kavun-music/kavun-music", .content = "new", .mode = 0755}});
  }
  fs::path package() const { return folder_.path() / "download/package.tar.gz"; }
  fs::path bundle() const { return folder_.path() / "apps" / "kavun-music"; }
  std::string installed() const { return read_file(bundle() / "kavun-music"); }
  // Hex SHA-256 of the package bytes as they are now, made with libsodium; the buffer holds 64 hex
  // characters plus the terminating null that sodium_bin2hex writes.
  std::string digest() const {
    const auto bytes = read_file(package());
    std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
    crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    return hex.data();
  }
  // Writes the prompt script and makes it executable for the owner only; the default body execs
  // its arguments, so the prompt runs whatever command it is given.
  fs::path prompt(const std::string& body) const {
    const auto script = folder_.write("prompt.sh", "#!/bin/sh\n" + body + "\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  // Every elevated test goes through pkexec mode with the script path as the whole prompt command.
  Status<> swap(const std::string& sha256, const std::string& prompt_body = "exec \"$@\"") const {
    return swap_bundle_elevated({.package = package(), .sha256 = sha256, .bundle = bundle()},
                                Elevation::Pkexec, {prompt(prompt_body).string()});
  }
  // Only the bundle is left in its folder.
  void expect_alone() const {
    // Counts the entries of the apps folder; 1 means that no working, staging or set-aside folder
    // was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(bundle().parent_path()), {}), 1);
  }

  ScratchDir folder_;
};

TEST_F(ElevatedSwapTest, InstallsTheCheckedPackageThroughTheAdministratorPrompt) {
  const auto swapped = swap(digest());
  ASSERT_TRUE(swapped) << swapped.error();
  EXPECT_EQ(installed(), "new");
  // The installed program must not be writable by others.
  EXPECT_EQ(fs::status(bundle() / "kavun-music").permissions() & fs::perms::others_write,
            fs::perms::none);
  expect_alone();
}

TEST_F(ElevatedSwapTest, APackageThatChangedAfterItsCheckIsRefused) {
  const auto checked = digest();
  // Appending after the digest was taken makes the package's hash differ from the checked one.
  std::ofstream(package(), std::ios::app) << "tampered";
  const auto swapped = swap(checked);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "the package changed after its signature was checked");
  EXPECT_EQ(installed(), "old");
  expect_alone();
}

TEST_F(ElevatedSwapTest, RecoversWhatAnEarlierPrivilegedInstallLeft) {
  // A privileged run that died between its two renames: the path is empty, the old bundle
  // waits in its folder.
  fs::create_directories(folder_.path() / "apps/.kavun-update-dead");
  fs::rename(bundle(), folder_.path() / "apps/.kavun-update-dead/previous");
  // Although this run fails, installed() and expect_alone show the earlier run's bundle back in
  // place and its dead working folder removed.
  const auto swapped = swap(std::string(64, '0'));  // this run itself is refused
  ASSERT_FALSE(swapped);
  EXPECT_EQ(installed(), "old");
  expect_alone();
}

// A prompt script body and the exact error text the swap must report when the prompt ends that
// way.
struct PromptCase {
  const char* name;
  const char* prompt_body;
  const char* error;
};

void PrintTo(const PromptCase& prompt, std::ostream* out) { *out << prompt.name; }

class ElevatedFailure : public ElevatedSwapTest,
                        public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ElevatedFailure, LeavesTheInstalledBundleAlone) {
  const auto swapped = swap(digest(), GetParam().prompt_body);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), GetParam().error);
  EXPECT_EQ(installed(), "old");
  expect_alone();
}

// Exit statuses 126 and 127 from the prompt are both reported as failed or cancelled
// authentication.
INSTANTIATE_TEST_SUITE_P(Outcomes, ElevatedFailure,
                         ::testing::Values(PromptCase{"Dismissed", "exit 126",
                                                      "Authentication failed or was cancelled"},
                                           PromptCase{"NotAuthorised", "exit 127",
                                                      "Authentication failed or was cancelled"}),
                         [](const auto& info) { return info.param.name; });

// A prompt program path that does not exist is reported as a failed move, not as an authentication
// failure.
TEST_F(ElevatedSwapTest, ReportsAMissingPromptProgramAsAFailedMove) {
  const auto swapped =
      swap_bundle_elevated({.package = package(), .sha256 = digest(), .bundle = bundle()},
                           Elevation::Pkexec, {(folder_.path() / "no-such-prompt").string()});
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Failed to move the new app into place");
  EXPECT_EQ(installed(), "old");
}

TEST(BundleSwapFolders, SeesAReadOnlyFolderAsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write everywhere";
  ScratchDir folder;
  const auto apps = folder.path() / "apps";
  fs::create_directories(apps);
  // Read and execute but no write for the owner; restoring owner_all then checks the writable
  // answer and leaves the folder removable.
  fs::permissions(apps, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(folder_writable(apps));
  fs::permissions(apps, fs::perms::owner_all);
  EXPECT_TRUE(folder_writable(apps));
}

}  // namespace
}  // namespace kavun::updates
