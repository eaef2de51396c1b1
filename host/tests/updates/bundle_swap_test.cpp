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
    folder_.write("apps/kavun-music/kavun-music", "old");
    folder_.write("staging/new/kavun-music", "new");
  }
  SwapPaths paths() const {
    return {.bundle = folder_.path() / "apps" / "kavun-music",
            .replacement = folder_.path() / "staging" / "new",
            .aside = folder_.path() / "apps" / ".kavun-music.previous"};
  }
  std::string installed() const { return read_file(paths().bundle / "kavun-music"); }

  // A stand-in for the administrator prompt: runs the command it is given, or refuses.
  fs::path prompt(const std::string& body) const {
    const auto script = folder_.write("prompt.sh", "#!/bin/sh\n" + body + "\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  ScratchDir folder_;
};

TEST_F(BundleSwap, PutsTheNewBundleInPlace) {
  ASSERT_TRUE(swap_bundle(paths()));
  EXPECT_EQ(installed(), "new");
  EXPECT_FALSE(fs::exists(paths().aside));
  EXPECT_FALSE(fs::exists(paths().replacement));
}

TEST_F(BundleSwap, PutsTheOldBundleBackWhenTheNewOneCannotMove) {
  auto broken = paths();
  broken.replacement = folder_.path() / "staging" / "missing";
  const auto swapped = swap_bundle(broken);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Failed to move the new app into place");
  EXPECT_EQ(installed(), "old");
  EXPECT_FALSE(fs::exists(broken.aside));
}

TEST_F(BundleSwap, RunsTheMoveThroughTheAdministratorPrompt) {
  const auto swapped =
      swap_bundle_elevated(paths(), Elevation::Pkexec, {prompt("exec \"$@\"").string()});
  ASSERT_TRUE(swapped) << swapped.error();
  EXPECT_EQ(installed(), "new");
  EXPECT_FALSE(fs::exists(paths().aside));
}

struct PromptCase {
  const char* name;
  const char* prompt_body;
  const char* replacement;  // inside the scratch folder
  const char* error;
};

void PrintTo(const PromptCase& prompt, std::ostream* out) { *out << prompt.name; }

class ElevatedFailure : public BundleSwap, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(ElevatedFailure, LeavesTheInstalledBundleAlone) {
  auto swap = paths();
  swap.replacement = folder_.path() / GetParam().replacement;
  const auto swapped =
      swap_bundle_elevated(swap, Elevation::Pkexec, {prompt(GetParam().prompt_body).string()});
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), GetParam().error);
  EXPECT_EQ(installed(), "old");
  EXPECT_FALSE(fs::exists(swap.aside));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ElevatedFailure,
    ::testing::Values(
        PromptCase{"Dismissed", "exit 126", "staging/new",
                   "Authentication failed or was cancelled"},
        PromptCase{"NotAuthorised", "exit 127", "staging/new",
                   "Authentication failed or was cancelled"},
        PromptCase{"NothingToMove", "exec \"$@\"", "staging/missing",
                   "Failed to move the new app into place"},
        // A folder cannot move into itself: the old bundle is moved aside, then put back.
        PromptCase{"NewBundleCannotMoveIn", "exec \"$@\"", "apps",
                   "Failed to move the new app into place"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BundleSwap, ReportsAMissingPromptProgramAsAFailedMove) {
  const auto swapped = swap_bundle_elevated(paths(), Elevation::Pkexec,
                                            {(folder_.path() / "no-such-prompt").string()});
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(), "Failed to move the new app into place");
  EXPECT_EQ(installed(), "old");
}

TEST_F(BundleSwap, SeesAReadOnlyFolderAsNotWritable) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write everywhere";
  const auto folder = folder_.path() / "apps";
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(folder_writable(folder));
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_TRUE(folder_writable(folder));
}

}  // namespace
}  // namespace kavun::updates
