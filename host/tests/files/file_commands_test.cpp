/*
 * Tests the JSON command wrappers for copying files into a playlist folder and listing audio
 * files. Each command takes JSON arguments and a `CommandContext`, checks each argument by name,
 * and answers with a JSON array whose objects keep a fixed key order. Copies land under the data
 * folder in "playlists/<playlistId>".
 */
#include "files/file_commands.hpp"

#include <gtest/gtest.h>

#include "tests/support/recording_host.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun {
namespace {

using bridge::Json;
using testing::ScratchDir;

class FileCommandsTest : public ::testing::Test {
 protected:
  ScratchDir data;
  ScratchDir sources;
  config::AppConfig config;
  // The data scratch folder doubles as the app data root, so copies go to data/playlists/<id>.
  config::AppPaths paths{data.path(), data.path() / "logs"};
  testing::RecordingHost host;
  asio::io_context runtime;
  // Built from the members above it, so it must stay declared after them: members are initialised
  // in declaration order.
  bridge::CommandContext context{config, paths, host, runtime};
};

TEST_F(FileCommandsTest, CopyAnswersDestBeforeSrcInOrder) {
  const auto song = sources.write("song.mp3", "x").string();

  // The same source twice gives "song.mp3" and then "song_1.mp3", in the order of `filePaths`.
  auto result = copy_files_to_playlist_dir_command(
      Json{{"playlistId", "mix"}, {"filePaths", {song, song}}}, context);

  ASSERT_TRUE(result) << result.error();
  const auto folder = (data.path() / "playlists" / "mix").string();
  // Comparing the dumped text checks the key order as well as the values.
  EXPECT_EQ(result->dump(), Json::array({{{"destPath", folder + "/song.mp3"}, {"srcPath", song}},
                                         {{"destPath", folder + "/song_1.mp3"}, {"srcPath", song}}})
                                .dump());
  EXPECT_LT(result->dump().find("destPath"), result->dump().find("srcPath"));
}

TEST_F(FileCommandsTest, CopyRejectsMissingOrMistypedArguments) {
  struct Case {
    Json args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {Json{{"filePaths", Json::array()}},
       "invalid args `playlistId` for command `copy_files_to_playlist_dir`: "},
      {Json{{"playlistId", "p"}},
       "invalid args `filePaths` for command `copy_files_to_playlist_dir`: "},
      {Json{{"playlistId", "p"}, {"filePaths", "a.mp3"}},
       "invalid args `filePaths` for command `copy_files_to_playlist_dir`: "},
  };
  for (const auto& c : cases) {
    auto result = copy_files_to_playlist_dir_command(c.args, context);
    ASSERT_FALSE(result) << c.args.dump();
    // `rfind(prefix, 0) == 0` is a starts-with test, since the text after the colon is not fixed.
    EXPECT_EQ(result.error().rfind(c.expected, 0), 0u) << result.error();
  }
  // Rejected arguments leave no "playlists" folder, so validation runs before anything is created.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "playlists"));
}

TEST_F(FileCommandsTest, ListAnswersNameBeforePath) {
  sources.write("b.mp3", "x");
  sources.write("a.m4a", "x");

  auto result =
      read_audio_files_in_dir_command(Json{{"dirPath", sources.path().string()}}, context);

  ASSERT_TRUE(result) << result.error();
  const auto dir = sources.path().string();
  // The entries come back sorted, "a.m4a" before "b.mp3", even though "b.mp3" was written first.
  EXPECT_EQ(result->dump(), Json::array({{{"name", "a.m4a"}, {"path", dir + "/a.m4a"}},
                                         {{"name", "b.mp3"}, {"path", dir + "/b.mp3"}}})
                                .dump());
  EXPECT_LT(result->dump().find("\"name\""), result->dump().find("\"path\""));
}

TEST_F(FileCommandsTest, ListWithoutDirPathIsRejected) {
  auto result = read_audio_files_in_dir_command(Json::object(), context);
  ASSERT_FALSE(result);
  // A missing `dirPath` is reported under that key with the command's name.
  EXPECT_EQ(
      result.error().rfind("invalid args `dirPath` for command `read_audio_files_in_dir`: ", 0),
      0u);
}

}  // namespace
}  // namespace kavun
