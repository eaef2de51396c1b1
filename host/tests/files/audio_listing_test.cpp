/*
 * Tests for listing the audio files of one folder. `read_audio_files_in_dir` keeps entries whose
 * last extension is in the audio set, in any case, follows links to files, drops folders, broken
 * links and names that are not UTF-8, and returns them sorted byte by byte. `collect_audio_files`
 * does the same filtering over a `NextEntry` callback, which lets the tests inject read failures.
 * The tests check that a failed read is skipped and that a folder whose reads keep failing is
 * given up on.
 */
#include "files/audio_listing.hpp"

#include <gtest/gtest.h>

#include "tests/support/scratch_dir.hpp"

namespace kavun::files {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// Reduces a listing to its names, in the listed order, so whole results compare in one check.
std::vector<std::string> names(const std::vector<AudioFile>& files) {
  std::vector<std::string> result;
  for (const auto& file : files) result.push_back(file.name);
  return result;
}

TEST(AudioListingTest, KeepsAudioFilesSortedByteWise) {
  ScratchDir dir;
  // "notes.txt" is dropped for its extension, and ".mp3" is dropped while ".x.ogg" is kept, so a
  // leading dot alone does not start an extension.
  for (const char* name : {"B.MP3", "a.flac", "notes.txt", ".mp3", ".x.ogg"}) dir.write(name, "x");
  // A folder named like an audio file is neither listed nor descended into, so "inner.mp3" never
  // appears.
  fs::create_directories(dir.path() / "c.mp3");
  dir.write("c.mp3/inner.mp3", "x");

  auto listed = read_audio_files_in_dir(dir.path().string());

  ASSERT_TRUE(listed) << listed.error();
  // Byte-wise order puts '.' (0x2E) before 'B' (0x42) before 'a' (0x61), so case does not fold and
  // hidden names come first.
  EXPECT_EQ(names(*listed), (std::vector<std::string>{".x.ogg", "B.MP3", "a.flac"}));
  // Each path is the folder as given joined with the entry name.
  EXPECT_EQ((*listed)[1].path, (dir.path() / "B.MP3").string());
}

TEST(AudioListingTest, PathJoinsTheFolderAsGiven) {
  ScratchDir dir;
  dir.write("a.mp3", "x");

  // With a trailing slash, the expected path has no doubled separator: "dir/" plus "a.mp3" gives
  // "dir/a.mp3".
  auto listed = read_audio_files_in_dir(dir.path().string() + "/");

  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].path, dir.path().string() + "/a.mp3");
}

TEST(AudioListingTest, FollowsLinksToFilesAndSkipsBrokenOnes) {
  ScratchDir dir;
  const auto target = dir.write("store/real.opus", "x");
  fs::create_directories(dir.path() / "list");
  // A link to a regular file is listed under the link's own name, not under the target's.
  fs::create_symlink(target, dir.path() / "list" / "linked.opus");
  // A link whose target does not exist is dropped rather than reported as an error.
  fs::create_symlink(dir.path() / "missing.mp3", dir.path() / "list" / "broken.mp3");

  auto listed = read_audio_files_in_dir((dir.path() / "list").string());

  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(names(*listed), std::vector<std::string>{"linked.opus"});
}

TEST(AudioListingTest, SkipsNamesThatAreNotUtf8) {
  ScratchDir dir;
  dir.write("ok.wav", "x");
  // Only this second name is expected to be missing from the result.
  dir.write("bad\xff.wav", "x");

  auto listed = read_audio_files_in_dir(dir.path().string());

  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(names(*listed), std::vector<std::string>{"ok.wav"});
}

TEST(AudioListingTest, AnUnreadableEntryIsSkippedAndTheListingGoesOn) {
  ScratchDir dir;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) dir.write(name, "x");
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> entries;  // nothing: an entry that fails to read
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"in the middle", {"a.mp3", std::nullopt, "b.mp3", "c.mp3"}, {"a.mp3", "b.mp3", "c.mp3"}},
      {"first", {std::nullopt, "c.mp3"}, {"c.mp3"}},
      {"several", {"b.mp3", std::nullopt, std::nullopt, std::nullopt, "a.mp3"}, {"a.mp3", "b.mp3"}},
      {"a folder that keeps failing",
       std::vector<std::optional<std::string>>(1000, std::nullopt),
       {}},
  };
  for (const auto& c : cases) {
    size_t at = 0;
    // Each call hands out the next scripted entry, turns a missing one into a read error, and
    // returns nullopt once the script is used up. `at` counts how many reads the listing asked
    // for.
    const NextEntry next = [&]() -> std::optional<Result<std::string>> {
      if (at == c.entries.size()) return std::nullopt;
      const auto& entry = c.entries[at++];
      if (!entry) return Result<std::string>(fail("Input/output error"));
      return Result<std::string>(*entry);
    };
    // The "several" case feeds b before a and expects a, b, so `collect_audio_files` sorts as well
    // as filters.
    EXPECT_EQ(names(collect_audio_files(dir.path().string(), next)), c.listed) << c.name;
    // Even with 1000 failures queued, the listing must stop after at most 100 reads.
    EXPECT_LE(at, 100U) << c.name << ": the listing must give up on a folder that keeps failing";
  }
}

// Video containers such as mp4, mov, webm and mkv count as audio here, and matching ignores case.
TEST(AudioListingTest, EveryExtensionOfTheSetInAnyCase) {
  for (const char* extension : {"mp3", "FLAC", "m4a", "Wav", "ogg", "aac", "opus", "wma", "aiff",
                                "mp4", "MOV", "webm", "mkv", "m4v"}) {
    EXPECT_TRUE(is_audio_extension(extension)) << extension;
  }
  // The empty string, "mp" and "mp33" fail, so an extension must match a set member whole and not
  // by prefix.
  for (const char* extension : {"", "txt", "mp", "mp33", "jpg"}) {
    EXPECT_FALSE(is_audio_extension(extension)) << extension;
  }
}

TEST(AudioListingTest, NotAFolderIsRefused) {
  ScratchDir dir;
  const auto file = dir.write("song.mp3", "x");
  // Both a regular file and a path that does not exist give the same "Not a directory" error.
  for (const auto& path : {file, dir.path() / "nowhere"}) {
    auto listed = read_audio_files_in_dir(path.string());
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), "Not a directory");
  }
}

// An empty folder is a success with no entries, not an error.
TEST(AudioListingTest, EmptyFolderGivesEmptyList) {
  ScratchDir dir;
  auto listed = read_audio_files_in_dir(dir.path().string());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_TRUE(listed->empty());
}

}  // namespace
}  // namespace kavun::files
