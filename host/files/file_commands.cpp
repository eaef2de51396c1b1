/*
 * Adapts the file functions to the page's command bridge. Each command reads its named arguments,
 * returns the first argument or file error text unchanged, and turns the result list into a JSON
 * array of objects.
 */
#include "files/file_commands.hpp"

#include "bridge/args.hpp"
#include "common/percent_encoding.hpp"
#include "files/audio_listing.hpp"
#include "files/playlist_copy.hpp"

namespace kavun {
namespace {

constexpr const char* kCopyCommand = "copy_files_to_playlist_dir";
constexpr const char* kListCommand = "read_audio_files_in_dir";

}  // namespace

bridge::CommandResult copy_files_to_playlist_dir_command(const bridge::Json& args,
                                                         bridge::CommandContext& context) {
  // Both arguments are checked before the data folder, so a missing argument is reported even when
  // no data folder is known.
  auto playlist_id = bridge::string_arg(args, "playlistId", kCopyCommand);
  if (!playlist_id) return fail(playlist_id.error());
  auto file_paths = bridge::string_list_arg(args, "filePaths", kCopyCommand);
  if (!file_paths) return fail(file_paths.error());
  // An empty data folder path is refused before any file work starts.
  if (context.paths.data_dir.empty()) return fail("app_data_dir: no application data folder");

  auto copied = files::copy_files_to_playlist_dir(context.paths.data_dir, *playlist_id, *file_paths,
                                                  context.config.files.max_copy_bytes);
  if (!copied) return fail(copied.error());
  auto result = bridge::Json::array();
  for (const auto& file : *copied) {
    // Paths are bytes; the page gets text, with invalid sequences shown as U+FFFD.
    result.push_back(
        {{"destPath", utf8_lossy(file.dest_path.string())}, {"srcPath", file.src_path}});
  }
  return result;
}

bridge::CommandResult read_audio_files_in_dir_command(const bridge::Json& args,
                                                      bridge::CommandContext&) {
  auto dir_path = bridge::string_arg(args, "dirPath", kListCommand);
  if (!dir_path) return fail(dir_path.error());
  auto listed = files::read_audio_files_in_dir(*dir_path);
  if (!listed) return fail(listed.error());
  auto result = bridge::Json::array();
  // Names and paths need no lossy conversion here, because the listing keeps only entries whose
  // name and path are valid UTF-8.
  for (const auto& file : *listed) result.push_back({{"name", file.name}, {"path", file.path}});
  return result;
}

}  // namespace kavun
