#pragma once
// Settings of the web view's media engine (GStreamer), given through the environment its web
// process inherits; set once at start-up, before any thread or web process is started.
#include <optional>
#include <string>
#include <string_view>

namespace kavun::platform::linux_shell {

// The typefinders that look for tags at a file's end ("TAG" 128 bytes before it, an APE footer
// 32 bytes before it) rank last. After their look at the end, the pipeline often reads once
// more at the source's very end, and a blob source fails that read: the element reports a
// media error, which the web view handles on the page's thread while the pipeline still
// starts, and that can lock the page for good. Ranked last, they run only when no typefinder
// before them is sure of the type; any file still gets its type. With them last, about half
// as many blob sources looked at their end in the same walk through the player.
inline constexpr std::string_view kMediaFeatureRanks =
    "application/x-id3v1:NONE,application/x-apetag:NONE";

// The GST_PLUGIN_FEATURE_RANK value to use: ours first, then `existing` (the user's, which
// comes later and so wins wherever both name a feature).
std::string feature_ranks_with(std::optional<std::string_view> existing);

// Sets GST_PLUGIN_FEATURE_RANK for this process and the web processes it starts.
void apply_media_engine_settings();

}  // namespace kavun::platform::linux_shell
