/*
 * Checks extract_tar_gz, which unpacks a gzip-compressed tar package into an existing folder and
 * fails with an error text rather than write anywhere above that folder. The Unpacking fixture
 * writes each package with write_tar_gz into a scratch folder and creates the destination, so each
 * test lists entries, calls package, then extracts. One test checks that files, an executable
 * mode, a symbolic link and a hard link arrive intact. A parameterised suite puts one unsafe entry
 * between a harmless folder and a later file, then checks the error and that nothing landed above
 * the destination or after the refusal.
 */
#include "updates/archive_extract.hpp"

#include <gtest/gtest.h>

#include "tests/updates/update_fixtures.hpp"

namespace kavun::updates {
namespace {

using namespace testing;  // NOLINT: the fixtures of this test program

class Unpacking : public ::testing::Test {
 protected:
  // Writes the package beside the destination, not inside it, and creates the destination folder,
  // which extract_tar_gz is given ready made.
  fs::path package(const std::vector<Entry>& entries) {
    const auto file = folder_.path() / "package.tar.gz";
    write_tar_gz(file, entries);
    fs::create_directories(destination_);
    return file;
  }

  // Owns the temporary folder that holds both the package and the destination, so every path the
  // tests look at lies under it.
  ScratchDir folder_;
  // Two levels deep, so escapes by one or two ".." stay inside the scratch folder and show up.
  fs::path destination_ = folder_.path() / "staging" / "unpacked";
};

TEST_F(Unpacking, UnpacksFilesFoldersAndInsideLinks) {
  const auto file =
      package({{.path = "kavun-music/", .type = AE_IFDIR},
               {.path = "kavun-music/kavun-music", .content = "#!/bin/sh\n", .mode = 0755},
               {.path = "kavun-music/share/readme.txt", .content = "hello"},
               {.path = "kavun-music/current", .type = AE_IFLNK, .link = "share/readme.txt"},
               {.path = "kavun-music/again.txt", .hardlink = "kavun-music/share/readme.txt"}});
  const auto unpacked = extract_tar_gz(file, destination_);
  ASSERT_TRUE(unpacked) << unpacked.error();
  const auto program = destination_ / "kavun-music" / "kavun-music";
  // Only the owner-execute bit is checked; it shows the entry's 0755 mode was applied rather than
  // a plain file mode.
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  // Reading through the link yields the target's text, so the relative target share/readme.txt was
  // resolved from the link's own folder kavun-music, not from the destination.
  EXPECT_EQ(read_file(destination_ / "kavun-music" / "current"), "hello");
  // The hard link names its target by its full path inside the package, unlike the symbolic link's
  // relative target.
  EXPECT_EQ(read_file(destination_ / "kavun-music" / "again.txt"), "hello");
}

// One refused entry and the name that becomes the generated test's suffix.
struct UnsafeCase {
  const char* name;
  Entry entry;
};

// Lets googletest print the entry path in failure messages instead of the struct's raw bytes.
void PrintTo(const UnsafeCase& unsafe, std::ostream* out) { *out << unsafe.entry.path; }

class UnsafeEntry : public Unpacking, public ::testing::WithParamInterface<UnsafeCase> {};

TEST_P(UnsafeEntry, IsRefusedAndNothingLandsOutside) {
  // The later escaped/evil file shows whether unpacking went on after the refused entry.
  const auto file = package({{.path = "kavun-music/", .type = AE_IFDIR},
                             GetParam().entry,
                             {.path = "escaped/evil", .content = "x"}});
  const auto unpacked = extract_tar_gz(file, destination_);
  ASSERT_FALSE(unpacked);
  // Every refusal in this suite starts with the same phrase, whatever kind of entry was refused.
  EXPECT_TRUE(unpacked.error().starts_with("the package holds")) << unpacked.error();
  // Both "../evil" and "kavun-music/../../evil" resolve to staging/evil from staging/unpacked; the
  // scratch root catches an escape one level higher.
  EXPECT_FALSE(fs::exists(folder_.path() / "staging" / "evil"));
  EXPECT_FALSE(fs::exists(folder_.path() / "evil"));
  EXPECT_FALSE(fs::exists(destination_ / "escaped"));  // unpacking stopped at the bad entry
}

// The lambda turns each case's name into the test name. The Fifo case sits inside the destination,
// so refusals cover entry types as well as paths.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnsafeEntry,
    ::testing::Values(
        UnsafeCase{"ParentFolder", {.path = "../evil", .content = "x"}},
        UnsafeCase{"NestedParent", {.path = "kavun-music/../../evil", .content = "x"}},
        UnsafeCase{"AbsolutePath", {.path = "/tmp/kavun-evil-absolute", .content = "x"}},
        UnsafeCase{"LinkToAbsolute", {.path = "kavun-music/etc", .type = AE_IFLNK, .link = "/etc"}},
        UnsafeCase{"LinkUpwards", {.path = "kavun-music/up", .type = AE_IFLNK, .link = "../../.."}},
        // The name's trailing "/" (or "/.") hides that the link sits in the unpack folder.
        UnsafeCase{"LinkNamedAsAFolder", {.path = "al/", .type = AE_IFLNK, .link = ".."}},
        UnsafeCase{"LinkNamedWithADot", {.path = "al/.", .type = AE_IFLNK, .link = ".."}},
        UnsafeCase{"HardLinkOutside",
                   {.path = "kavun-music/passwd", .hardlink = "../../../etc/passwd"}},
        UnsafeCase{"Fifo", {.path = "kavun-music/pipe", .type = AE_IFIFO}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Unpacking, RefusesWritingThroughALink) {
  // The link itself points inside, but a later entry would be written through it.
  const auto file = package({{.path = "kavun-music/", .type = AE_IFDIR},
                             {.path = "kavun-music/here", .type = AE_IFLNK, .link = "."},
                             {.path = "kavun-music/here/file", .content = "x"}});
  // Only the failure is checked here, not the message or what reached the disk.
  EXPECT_FALSE(extract_tar_gz(file, destination_));
}

TEST_F(Unpacking, RefusesALinkThatClimbsOutOfAnotherLink) {
  // "a/l/.." reads as "a", but on disk a/l leads to the unpack folder, so y would lead above it.
  const auto file = package({{.path = "a/", .type = AE_IFDIR},
                             {.path = "a/l", .type = AE_IFLNK, .link = ".."},
                             {.path = "y", .type = AE_IFLNK, .link = "a/l/.."},
                             {.path = "y/x", .content = "z"}});
  const auto unpacked = extract_tar_gz(file, destination_);
  ASSERT_FALSE(unpacked);
  EXPECT_TRUE(unpacked.error().starts_with("the package holds a link pointing outside"))
      << unpacked.error();
  // symlink_status looks for the link y itself rather than following it; y must not have been
  // created at all.
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination_ / "y")));
  // If y had been made and followed, y/x would land in the staging folder above the destination.
  EXPECT_FALSE(fs::exists(folder_.path() / "staging" / "x"));
}

TEST_F(Unpacking, RefusesAHardLinkToASymbolicLink) {
  // a/l -> ".." leads to the unpack folder; the same link named x at the top would lead above.
  const auto file = package({{.path = "a/", .type = AE_IFDIR},
                             {.path = "a/l", .type = AE_IFLNK, .link = ".."},
                             {.path = "x", .hardlink = "a/l"}});
  const auto unpacked = extract_tar_gz(file, destination_);
  ASSERT_FALSE(unpacked);
  EXPECT_TRUE(unpacked.error().starts_with("the package holds a hard link to a symbolic link"))
      << unpacked.error();
  // The hard link x must not exist either, so the refusal comes before the link is made.
  EXPECT_FALSE(fs::exists(fs::symlink_status(destination_ / "x")));
}

// The bytes are not gzip, so reading fails before any entry; the destination is made by hand
// because package() is not used.
TEST_F(Unpacking, RefusesSomethingThatIsNotAnArchive) {
  const auto file = folder_.write("package.tar.gz", "plain text, no gzip");
  fs::create_directories(destination_);
  EXPECT_FALSE(extract_tar_gz(file, destination_));
}

}  // namespace
}  // namespace kavun::updates
