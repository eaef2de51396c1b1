#pragma once
// The file chooser's options as the page sends them, checked before any dialog opens, and the
// chosen paths as the page receives them.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace kavun::platform::linux_shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" takes every file
};

struct DialogOptions {
  bool directory = false;  // choose a folder instead of files
  bool multiple = false;   // choose several
  std::vector<FileFilter> filters;
};

// Reads {"options": {"directory"?, "multiple"?, "filters"?: [{"name", "extensions"}]}}; every
// member is optional, but one of the wrong JSON type is refused with an "invalid args " text
// naming it and the operation.
Result<DialogOptions> dialog_options_from(const nlohmann::json& args);

// The glob that matches `extension` in either letter case ("mp3" -> "*.[mM][pP]3"); GTK's
// patterns are case-sensitive and music files come in both cases.
std::string extension_pattern(const std::string& extension);

// What the page receives: null when nothing was chosen, the path for a single choice, or the
// list for a multiple one. Paths are bytes; they are turned into text with invalid sequences
// shown as U+FFFD.
nlohmann::json chosen_paths_json(const std::vector<std::string>& paths, bool multiple);

}  // namespace kavun::platform::linux_shell
