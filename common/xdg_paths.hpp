#pragma once
// The user's base folders after the XDG Base Directory rules: $XDG_DATA_HOME, $XDG_CONFIG_HOME,
// $XDG_CACHE_HOME and $XDG_STATE_HOME when they hold an absolute path, otherwise their
// defaults under $HOME. The environment is passed in.
#include <filesystem>
#include <optional>

#include "common/environment.hpp"

namespace kavun {

enum class XdgFolder { data, config, cache, state };

// Nothing when the variable is unset, empty or relative (the rules say to ignore those) and
// HOME is unset or empty too.
std::optional<std::filesystem::path> xdg_folder(XdgFolder folder, const Environment& environment);

}  // namespace kavun
