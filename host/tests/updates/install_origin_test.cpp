// Whether the package manager installed the program, read from a dpkg database written by the
// test, and what the update commands do for such a program.
#include "updates/install_origin.hpp"

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"
#include "updates/update_commands.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program
using Json = nlohmann::json;

class DpkgDatabase : public ::testing::Test {
 protected:
  // The program sits under usr/bin, another file of the same name sits elsewhere, and bin links to
  // usr/bin, so a listed path through the link resolves to the program itself.
  void SetUp() override {
    folder_.write("usr/bin/kavun-music", "program");
    folder_.write("opt/other/kavun-music", "another copy");
    fs::create_directory_symlink(folder_.path() / "usr" / "bin", folder_.path() / "bin");
  }
  fs::path info() const { return folder_.path() / "info"; }
  fs::path root() const { return folder_.path(); }
  // Absolute path of a file under the scratch root, in the form a dpkg file list uses.
  std::string at(const std::string& relative) const { return (root() / relative).string(); }

  ScratchDir folder_;
};

TEST_F(DpkgDatabase, FindsTheProgramOnlyInAnInstalledFileList) {
  const fs::path program = root() / "usr" / "bin" / "kavun-music";
  struct Case {
    const char* name;
    std::string file;  // in the database folder
    std::string lines;
    bool listed;
  };
  // A list counts only if its file name ends in .list, with or without an architecture suffix, and
  // one line names the program itself once links are followed; a folder, a longer name or another
  // copy do not count.
  const std::vector<Case> cases = {
      {"exact path", "kavun-music.list", "/.\n" + at("usr/bin") + "\n" + at("usr/bin/kavun-music"),
       true},
      {"path through a link (merged /usr)", "kavun-music:amd64.list", at("bin/kavun-music"), true},
      {"same name elsewhere", "other.list", at("opt/other/kavun-music"), false},
      {"the folder only", "other.list", at("usr/bin"), false},
      {"not a file list", "kavun-music.md5sums", at("usr/bin/kavun-music"), false},
      {"a longer path", "other.list", at("usr/bin/kavun-music.real"), false},
  };
  for (const auto& c : cases) {
    // The database is rebuilt for each case, so an earlier case's list cannot match.
    fs::remove_all(info());
    folder_.write(fs::path("info") / c.file, c.lines + "\n");
    // An unrelated list is always present, so a match has to come from the case's own file.
    folder_.write("info/unrelated.list", "/usr/share/doc/unrelated\n");
    EXPECT_EQ(listed_by_dpkg(program, info()), c.listed) << c.name;
    // install_origin_of agrees with listed_by_dpkg in every case.
    EXPECT_EQ(install_origin_of(program, info()),
              c.listed ? InstallOrigin::PackageManager : InstallOrigin::SelfUpdating)
        << c.name;
  }
}

TEST_F(DpkgDatabase, NoDatabaseMeansSelfUpdating) {
  // A database folder that does not exist gives SelfUpdating rather than an error.
  EXPECT_EQ(install_origin_of(root() / "usr" / "bin" / "kavun-music", root() / "missing"),
            InstallOrigin::SelfUpdating);
}

TEST(InstallOriginAnswer, OnlyAnOfferSaysWhetherThePackageManagerInstallsIt) {
  const Json offer = {{"available", true}, {"version", "1.0.4"}};
  struct Case {
    Json answer;
    InstallOrigin origin;
    Json expected;
  };
  // packageManaged is added only when available is the boolean true; false, a non-boolean value
  // and a null answer pass through unchanged.
  const std::vector<Case> cases = {
      {offer,
       InstallOrigin::PackageManager,
       {{"available", true}, {"packageManaged", true}, {"version", "1.0.4"}}},
      {offer,
       InstallOrigin::SelfUpdating,
       {{"available", true}, {"packageManaged", false}, {"version", "1.0.4"}}},
      {{{"available", false}}, InstallOrigin::PackageManager, {{"available", false}}},
      {{{"available", "yes"}}, InstallOrigin::PackageManager, {{"available", "yes"}}},
      {Json(), InstallOrigin::PackageManager, Json()},
  };
  for (const auto& c : cases) {
    // The origin is passed to with_install_origin as a callable rather than as a value.
    EXPECT_EQ(with_install_origin(c.answer, [&] { return c.origin; }), c.expected)
        << c.answer.dump();
  }
}

class PackageManagedInstall : public ::testing::Test {
 protected:
  void offer(const std::string& version) {
    // The package URL points at a path this server never serves, and no test here gets as far as
    // downloading it.
    const Json manifest = {
        {"version", version},
        {"platforms",
         {{"linux-x86_64",
           {{"url", server_.url("/package.tar.gz")}, {"signature", "c2lnbmF0dXJl"}}}}}};
    server_.serve("/latest.json", {.body = manifest.dump()});
  }
  bridge::CommandResult install(InstallOrigin origin) {
    // target counts its calls and always fails, so a test can tell whether the install asked for
    // an install folder; exit records a requested code instead of ending the test process.
    const InstallHooks hooks{.target = [this]() -> Result<InstallTarget> {
                               ++targets_;
                               return fail("no install folder in this test");
                             },
                             .exit = [this](int code) { exit_code_ = code; },
                             .origin = [origin] { return origin; }};
    return download_and_install_update(settings_for(server_.url("/latest.json"), key_), "1.0.3",
                                       test_options(), hooks);
  }

  MinisignKey key_;
  LocalServer server_;
  int targets_ = 0;
  std::optional<int> exit_code_;
};

TEST_F(PackageManagedInstall, LeavesTheNewVersionToThePackageManager) {
  offer("1.0.4");
  const auto answer = install(InstallOrigin::PackageManager);
  ASSERT_FALSE(answer);
  // A package-managed program gets kUpdateThroughPackageManager with no install folder requested,
  // no exit and no download.
  EXPECT_EQ(answer.error(), kUpdateThroughPackageManager);
  EXPECT_EQ(targets_, 0);
  EXPECT_FALSE(exit_code_);
  EXPECT_EQ(server_.accepts("/package.tar.gz"), std::vector<std::string>{});
}

TEST_F(PackageManagedInstall, SelfUpdatingProgramGoesOnToItsInstallFolder) {
  offer("1.0.4");
  const auto answer = install(InstallOrigin::SelfUpdating);
  ASSERT_FALSE(answer);
  // The hook's failure text comes back with "Install failed: " in front, after exactly one target
  // call.
  EXPECT_EQ(answer.error(), "Install failed: no install folder in this test");
  EXPECT_EQ(targets_, 1);
}

TEST_F(PackageManagedInstall, NoNewerVersionIsStillAlreadyUpToDate) {
  offer("1.0.3");
  const auto answer = install(InstallOrigin::PackageManager);
  ASSERT_FALSE(answer);
  // The up-to-date check comes before the origin check, so a package-managed program still gets
  // "Already up to date".
  EXPECT_EQ(answer.error(), "Already up to date");
}

}  // namespace
}  // namespace kavun::updates
