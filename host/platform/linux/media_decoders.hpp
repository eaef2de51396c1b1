#pragma once
// Which GStreamer decoders the web process prefers. The web engine plays media with
// GStreamer in the web process, which takes its decoder ranks from the environment it inherits
// from this process.
//
// MP3 (the built-in collections, most people's files) goes to mpg123 rather than FFmpeg's
// decoder. They decode it alike, but FFmpeg's GStreamer plugin brings some forty codec
// libraries into the web process (about 20 MiB of its memory) for it. FFmpeg's decoders stay
// for every other format and as MP3's fallback where mpg123 is missing; video still loads them.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::platform::linux_shell {

// GStreamer's variable of decoder ranks ("name:rank,..."), read as each process starts it.
inline constexpr const char* kFeatureRankVariable = "GST_PLUGIN_FEATURE_RANK";

// The variable's value with the program's preferences first: `existing` (the user's own, if
// any) comes after them and wins where both name a decoder. A value that already starts with
// them is kept as it is.
std::string feature_ranks_with(std::optional<std::string_view> existing);

// Sets the variable for this process and the processes it starts. Call before the web engine
// or any other thread starts.
void prefer_light_media_decoders();

}  // namespace kavun::platform::linux_shell
