/*
 * Builds GStreamer's feature-rank value with this program's typefinder ranks first and any
 * inherited value after them. It writes the result back into the environment, which the web
 * processes started later inherit.
 */
#include "platform/linux/media_engine.hpp"

#include <glib.h>

namespace kavun::platform::linux_shell {

std::string feature_ranks_with(std::optional<std::string_view> existing) {
  std::string ranks(kMediaFeatureRanks);
  if (existing && !existing->empty()) {
    ranks += ',';
    ranks += *existing;
  }
  return ranks;
}

void apply_media_engine_settings() {
  const char* existing = g_getenv("GST_PLUGIN_FEATURE_RANK");
  const std::string ranks = feature_ranks_with(
      existing != nullptr ? std::optional<std::string_view>(existing) : std::nullopt);
  g_setenv("GST_PLUGIN_FEATURE_RANK", ranks.c_str(), TRUE);
}

}  // namespace kavun::platform::linux_shell
