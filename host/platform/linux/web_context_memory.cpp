#include "platform/linux/web_context_memory.hpp"

#include <string_view>

namespace kavun::platform::linux_shell {
namespace {

// The web process is asked to free caches once it passes a third of this many megabytes and
// to free everything it can at half; it is never killed for its size.
constexpr guint kMemoryLimitMiB = 384;
constexpr double kConservativeThreshold = 0.33;
constexpr double kStrictThreshold = 0.5;
constexpr double kPollSeconds = 5;

std::string_view chosen_profile() {
  const char* value = g_getenv("KAVUN_WEB_MEMORY");
  return value != nullptr ? value : "lean";
}

}  // namespace

WebKitWebContext* new_lean_web_context(WebKitWebsiteDataManager* data) {
  const auto profile = chosen_profile();
  if (profile == "browser") return webkit_web_context_new_with_website_data_manager(data);
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kMemoryLimitMiB);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, kConservativeThreshold);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, kStrictThreshold);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kPollSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(
      WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, "memory-pressure-settings",
      profile == "cache-only" ? nullptr : pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  // One page, loaded once, from a server on this machine: no back-forward page cache and no
  // memory cache of resources beyond what the page holds.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace kavun::platform::linux_shell
