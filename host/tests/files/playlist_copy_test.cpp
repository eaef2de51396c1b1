/*
 * Tests `copy_files_to_playlist_dir`, which copies source files in order into
 * `playlist_folder(data, id)` and returns each source with its destination. A name already taken
 * in the folder gets "_1", "_2" and so on before its last extension. The first failing source
 * stops the run, earlier copies stay and no partial file is left. It refuses bad playlist ids,
 * paths without a file name, non-regular sources and files above a byte limit. Copies running at
 * once never pick the same target.
 */
#include "files/playlist_copy.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "common/regular_file.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::files {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;

// `directory_iterator` yields entries in no set order, so the names are sorted before being
// compared.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class PlaylistCopyTest : public ::testing::Test {
 protected:
  ScratchDir sources;
  ScratchDir data;
  [[nodiscard]] fs::path folder() const { return playlist_folder(data.path(), "p1"); }
};

TEST_F(PlaylistCopyTest, SameNameFromTwoFoldersGetsNumberedVariant) {
  const auto first = sources.write("one/song.mp3", "first").string();
  const auto second = sources.write("two/song.mp3", "second").string();

  // The second "song.mp3" from another folder finds the name taken and becomes "song_1.mp3".
  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {first, second});

  ASSERT_TRUE(copied) << copied.error();
  ASSERT_EQ(copied->size(), 2u);
  EXPECT_EQ((*copied)[0].src_path, first);
  EXPECT_EQ((*copied)[0].dest_path, folder() / "song.mp3");
  EXPECT_EQ((*copied)[1].src_path, second);
  EXPECT_EQ((*copied)[1].dest_path, folder() / "song_1.mp3");
  EXPECT_EQ(read_file(folder() / "song.mp3"), "first");
  EXPECT_EQ(read_file(folder() / "song_1.mp3"), "second");
}

TEST_F(PlaylistCopyTest, SameFileThreeTimesKeepsEveryCopy) {
  const auto song = sources.write("song.mp3", "tune").string();

  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {song, song, song});

  ASSERT_TRUE(copied) << copied.error();
  // Three copies of one file count up: song.mp3, song_1.mp3, song_2.mp3.
  EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"song.mp3", "song_1.mp3", "song_2.mp3"}));
  for (const auto& file : *copied) EXPECT_EQ(read_file(file.dest_path), "tune");
}

TEST_F(PlaylistCopyTest, FreeNamesKeepTheLastExtension) {
  struct Case {
    std::string name;
    std::string second_copy;
  };
  // The number goes before the last dot only: "archive.tar.gz" gives "archive.tar_1.gz". A leading
  // dot is not an extension (".hidden_1"), and a trailing dot is dropped ("trailing_1").
  const std::vector<Case> cases = {
      {"archive.tar.gz", "archive.tar_1.gz"},
      {"README", "README_1"},
      {".hidden", ".hidden_1"},
      {"trailing.", "trailing_1"},
  };
  for (const auto& c : cases) {
    // All cases share folder p1, but each name is new, so its first copy takes the plain name and
    // its second copy takes "_1".
    const auto source = sources.write(c.name, c.name).string();
    auto copied = copy_files_to_playlist_dir(data.path(), "p1", {source, source});
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ((*copied)[1].dest_path, folder() / c.second_copy) << c.name;
  }
}

TEST_F(PlaylistCopyTest, EmptyListCreatesTheFolder) {
  // An empty source list still creates the playlist folder and succeeds with no entries.
  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {});

  ASSERT_TRUE(copied) << copied.error();
  EXPECT_TRUE(copied->empty());
  EXPECT_TRUE(fs::is_directory(folder()));
}

TEST_F(PlaylistCopyTest, MissingSourceStopsAfterEarlierCopiesAndLeavesNoPartialFile) {
  const auto first = sources.write("a.mp3", "a").string();
  const auto missing = (sources.path() / "gone.mp3").string();
  const auto third = sources.write("c.mp3", "c").string();

  // The missing second source fails the call with the system's error text. "a.mp3" stays copied
  // and "c.mp3" is never reached.
  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {first, missing, third});

  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "No such file or directory");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"a.mp3"});
}

TEST_F(PlaylistCopyTest, FolderAsSourceIsRefusedWithoutLeftovers) {
  // A folder whose name looks like audio is still refused, and nothing is created for it.
  fs::create_directories(sources.path() / "album.mp3");

  auto copied =
      copy_files_to_playlist_dir(data.path(), "p1", {(sources.path() / "album.mp3").string()});

  ASSERT_FALSE(copied);
  EXPECT_TRUE(names_in(folder()).empty());
}

TEST_F(PlaylistCopyTest, SourcesThatAreNotPlainFilesFailWithoutBlocking) {
  const auto fifo = sources.path() / "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO, a /proc file and a device: none is a regular file, and opening or reading any of them
  // naively could block or run without end.
  for (const fs::path source : {fifo, fs::path("/proc/self/status"), fs::path("/dev/zero")}) {
    // Runs on its own thread so that a copy that hangs shows up as a timeout instead of hanging
    // the test.
    auto copying = std::async(std::launch::async, [&] {
      return copy_files_to_playlist_dir(data.path(), "p1", {source.string()});
    });
    if (copying.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let a copy stuck on the FIFO go, so the test ends either way.
      std::ofstream(fifo) << "x";
      FAIL() << "copying " << source << " blocked";
    }
    const auto copied = copying.get();
    ASSERT_FALSE(copied) << source;
    EXPECT_EQ(copied.error(), kNotARegularFile) << source;
  }
  EXPECT_TRUE(names_in(folder()).empty());
}

// A 100-byte file copies with a limit of 100 but not 99, so the limit is inclusive. The 5 GiB
// sparse file is over the default limit.
TEST_F(PlaylistCopyTest, FilesAboveTheLimitAreRefusedWithoutLeftovers) {
  const auto small = sources.write("small.mp3", std::string(100, 'x')).string();
  // A sparse file: large on paper, nothing on the disk.
  const auto large = sources.path() / "large.mp4";
  { std::ofstream(large) << ""; }
  fs::resize_file(large, 5ULL * 1024 * 1024 * 1024);

  const std::vector<std::tuple<std::string, uint64_t, bool>> cases = {
      {small, 100, true},
      {small, 99, false},
      {large.string(), config::FileSettings{}.max_copy_bytes, false},  // the 4 GiB default
  };
  for (const auto& [source, limit, copies] : cases) {
    const auto copied = copy_files_to_playlist_dir(data.path(), "p1", {source}, limit);
    EXPECT_EQ(static_cast<bool>(copied), copies) << source << " with a limit of " << limit;
    // The refusal is reported as "File too large".
    if (!copies && !copied) EXPECT_EQ(copied.error(), "File too large");
  }
  // Only "small.mp3" exists afterwards, so refused files leave nothing behind.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"small.mp3"});
}

TEST_F(PlaylistCopyTest, PathsWithoutAFileNameAreRefused) {
  // None of these yields a file name, and the error repeats the path as given.
  for (const std::string path : {"", "/", "/music/..", ".", "//"}) {
    auto copied = copy_files_to_playlist_dir(data.path(), "p1", {path});
    ASSERT_FALSE(copied) << path;
    EXPECT_EQ(copied.error(), "No filename: " + path);
  }
}

TEST_F(PlaylistCopyTest, TrailingSlashOrDotStillNamesTheFile) {
  const auto song = sources.write("song.mp3", "x").string();

  // The trailing "/." does not hide the name "song.mp3".
  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {song + "/."});

  // The name is song.mp3; opening "song.mp3/." then fails because it is not a folder.
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "Not a directory");
}

TEST_F(PlaylistCopyTest, RefusedPlaylistIdsCreateNothing) {
  const auto song = sources.write("song.mp3", "x").string();
  // Empty, dot, dot-dot, any separator and an embedded NUL are all refused.
  for (const std::string id :
       {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
        std::string("../escape"), std::string("a\\b"), std::string("a\0b", 3)}) {
    auto copied = copy_files_to_playlist_dir(data.path(), id, {song});
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().rfind("Invalid playlist id", 0), 0u) << copied.error();
  }
  // Bad ids are checked before any folder is made, and "../escape" never leaves the data folder.
  EXPECT_FALSE(fs::exists(data.path() / "playlists"));
  EXPECT_FALSE(fs::exists(data.path() / "escape"));
}

TEST_F(PlaylistCopyTest, DanglingLinkAtTheNameIsNotWrittenThrough) {
  fs::create_directories(folder());
  const auto outside = data.path() / "outside.mp3";
  // A dangling link already holds the name, so the copy takes "song_1.mp3" and does not write to
  // the link's target.
  fs::create_symlink(outside, folder() / "song.mp3");
  const auto song = sources.write("song.mp3", "x").string();

  auto copied = copy_files_to_playlist_dir(data.path(), "p1", {song});

  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ((*copied)[0].dest_path, folder() / "song_1.mp3");
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(PlaylistCopyTest, ConcurrentCopiesOfOneNameNeverShareATarget) {
  constexpr int kCopies = 8;
  std::vector<std::string> paths;
  for (int i = 0; i < kCopies; ++i) {
    paths.push_back(sources.write("from" + std::to_string(i) + "/song.mp3", std::to_string(i)));
  }
  // Each slot starts as a failure until its thread stores the real result.
  std::vector<Result<std::vector<CopiedFile>>> results(kCopies, fail("not run"));
  {
    // The jthreads join when this block ends, so every result is in place before it is read.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kCopies; ++i) {
      threads.emplace_back(
          [&, i] { results[i] = copy_files_to_playlist_dir(data.path(), "p1", {paths[i]}); });
    }
  }

  std::set<fs::path> targets;
  for (int i = 0; i < kCopies; ++i) {
    ASSERT_TRUE(results[i]) << results[i].error();
    const fs::path target = (*results[i])[0].dest_path;
    targets.insert(target);
    EXPECT_EQ(read_file(target), std::to_string(i));
  }
  // Eight distinct targets, each holding its own source's bytes, show that no two copies chose the
  // same name.
  EXPECT_EQ(targets.size(), static_cast<size_t>(kCopies));
  EXPECT_EQ(names_in(folder()).size(), static_cast<size_t>(kCopies));
}

}  // namespace
}  // namespace kavun::files
