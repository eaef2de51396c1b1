// An install that dies half-way (the process is stopped at a step, as a crash would stop it)
// leaves a whole program at the install path, and the next start clears up what is left.
#include "updates/install_recovery.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"
#include "updates/folder_lock.hpp"
#include "updates/package_install.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program

class InterruptedInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("apps/kavun-music/kavun-music", test_program("1.0.3"));
    folder_.write("apps/kavun-music/.kavun-bundle", "linux-x86_64 1.0.3\n");
    write_tar_gz(
        package(),
        {{.path = "kavun-music/", .type = AE_IFDIR},
         {.path = "kavun-music/kavun-music", .content = test_program("1.0.4"), .mode = 0755},
         {.path = "kavun-music/.kavun-bundle", .content = "linux-x86_64 1.0.4\n"}});
  }
  fs::path package() const { return folder_.path() / "package.tar.gz"; }
  fs::path apps() const { return folder_.path() / "apps"; }
  fs::path bundle() const { return apps() / "kavun-music"; }
  std::string installed() const { return read_file(bundle() / "kavun-music"); }
  std::vector<std::string> names_beside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(apps())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the install in a child process that ends on the spot at `crash_at`, as a crash would
  // (nothing is cleaned up). Answers whether it ended there.
  bool install_until(SwapStep crash_at) const {
    const InstallTarget target{
        .bundle = bundle(), .program = bundle() / "kavun-music", .arguments = {}, .prompt = {}};
    const pid_t child = ::fork();
    if (child == 0) {
      auto staging = make_staging_folder(target);
      if (!staging) ::_exit(2);
      (void)install_package({.file = package(), .sha256 = {}}, target, platform_table().front(),
                            *staging, [crash_at](SwapStep step) {
                              if (step == crash_at) ::_exit(0);
                            });
      ::_exit(3);  // the install went past the step
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  ScratchDir folder_;
};

struct CrashCase {
  const char* name;
  SwapStep step;
  const char* version;  // what runs from the install path after the crash, and after recovery
};

void PrintTo(const CrashCase& crash, std::ostream* out) { *out << crash.name; }

class CrashedInstall : public InterruptedInstall,
                       public ::testing::WithParamInterface<CrashCase> {};

TEST_P(CrashedInstall, LeavesAWholeProgramAndTheNextStartRecovers) {
  ASSERT_TRUE(install_until(GetParam().step));
  EXPECT_EQ(installed(), test_program(GetParam().version));
  ASSERT_EQ(names_beside().size(), 2U) << "the install's working folder is left beside it";

  const auto done = recover_interrupted_install(bundle());
  EXPECT_EQ(done.size(), 1U);
  EXPECT_EQ(names_beside(), std::vector<std::string>{"kavun-music"});
  EXPECT_EQ(installed(), test_program(GetParam().version));
  EXPECT_TRUE(fs::is_regular_file(bundle() / ".kavun-bundle"));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CrashedInstall,
    ::testing::Values(CrashCase{"BeforeTheExchange", SwapStep::Staged, "1.0.3"},
                      CrashCase{"AfterTheExchange", SwapStep::Exchanged, "1.0.4"}),
    [](const auto& info) { return info.param.name; });

TEST_F(InterruptedInstall, AnEmptyInstallPathGetsItsPreviousBundleBack) {
  // Two renames (a file system without the exchange), stopped between them.
  fs::create_directories(apps() / ".kavun-update-a1b2c3");
  fs::rename(bundle(), apps() / ".kavun-update-a1b2c3/previous");
  recover_interrupted_install(bundle());
  EXPECT_EQ(installed(), test_program("1.0.3"));
  EXPECT_EQ(names_beside(), std::vector<std::string>{"kavun-music"});

  // The same with the aside folder of earlier versions.
  fs::rename(bundle(), apps() / ".kavun-music.previous-0f0f");
  recover_interrupted_install(bundle());
  EXPECT_EQ(installed(), test_program("1.0.3"));
  EXPECT_EQ(names_beside(), std::vector<std::string>{"kavun-music"});
}

TEST_F(InterruptedInstall, ARunningInstallsFolderIsLeftAlone) {
  fs::create_directories(apps() / ".kavun-update-running");
  const auto lock = FolderLock::take(apps() / ".kavun-update-running");
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_TRUE(recover_interrupted_install(bundle()).empty());
  EXPECT_TRUE(fs::exists(apps() / ".kavun-update-running"));
}

TEST_F(InterruptedInstall, AFinishedInstallLeavesNothingToRecover) {
  const InstallTarget target{
      .bundle = bundle(), .program = bundle() / "kavun-music", .arguments = {}, .prompt = {}};
  {
    auto staging = make_staging_folder(target);
    ASSERT_TRUE(staging) << staging.error();
    const auto installed_now = install_package({.file = package(), .sha256 = {}}, target,
                                               platform_table().front(), *staging);
    ASSERT_TRUE(installed_now) << installed_now.error();
  }
  EXPECT_EQ(installed(), test_program("1.0.4"));
  EXPECT_EQ(names_beside(), std::vector<std::string>{"kavun-music"});
  EXPECT_TRUE(recover_interrupted_install(bundle()).empty());
}

}  // namespace
}  // namespace kavun::updates
