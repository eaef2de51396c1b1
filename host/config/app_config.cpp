/*
 * Assembles the configuration compiled into the host: identity and updater values come from the
 * build settings, and a fixed default CSP names the bundle scheme. It also sets the user-folder
 * asset scope and a capability that grants every operation in the permission table. serialize_csp
 * turns a policy into header text.
 */
#include "config/app_config.hpp"

#include "build_settings.hpp"
#include "config/permissions.hpp"

namespace kavun::config {
namespace {

constexpr const char* kBundleScheme = "kavun:";

CspPolicy default_csp() {
  // The scheme as written, 'kavun:', is used as a CSP scheme source; the capability origin below
  // adds '//localhost' to it.
  const std::string scheme = kBundleScheme;
  return {
      {"default-src", {"'self'", scheme, "asset:", "data:", "blob:"}},
      {"script-src",
       {"'self'", "'unsafe-inline'", "'unsafe-eval'", "https://www.youtube.com",
        "https://www.youtube-nocookie.com", "https://s.ytimg.com"}},
      {"frame-src",
       {"'self'", "https://youtube.com", "https://www.youtube.com",
        "https://www.youtube-nocookie.com", "https://www.tiktok.com", "https://www.facebook.com"}},
      {"media-src", {"'self'", scheme, "asset:", "blob:", "data:", "https:", "http:"}},
      {"connect-src",
       {"'self'", scheme, "asset:", "blob:", "data:", "https:", "http:", "wss:", "ws:"}},
      {"img-src", {"'self'", scheme, "asset:", "blob:", "data:", "https:", "http:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:", "https:"}},
  };
}

}  // namespace

AppConfig make_app_config() {
  // max_copy_bytes is 4 × 1024³ = 4,294,967,296 bytes; capability starts empty and is filled in
  // below.
  AppConfig config{
      .identity = {.product_name = "Kavun Music",
                   .version = build_settings::kAppVersion,
                   .build = build_settings::kAppBuild,
                   .identifier = build_settings::kAppIdentifier,
                   .package_name = "zemora-music",
                   .authors = "Zemora"},
      .bundle_scheme = kBundleScheme,
      .ui_origin = "http://localhost:3001",
      .csp = default_csp(),
      .asset_scope = {{UserFolder::Home, "$HOME/**"},
                      {UserFolder::Audio, "$AUDIO/**"},
                      {UserFolder::Download, "$DOWNLOAD/**"},
                      {UserFolder::Document, "$DOCUMENT/**"},
                      {UserFolder::Desktop, "$DESKTOP/**"}},
      .capability = {},
      .updater = {.endpoints = {build_settings::kUpdateEndpoint},
                  .public_key = build_settings::kUpdatePublicKey,
                  .allow_insecure_transport = false},
      .files = {.max_copy_bytes = 4ULL * 1024 * 1024 * 1024},
  };
  config.capability = Capability{
      .window_label = "main",
      .origins = {std::string(kBundleScheme) + "//localhost", config.ui_origin},
      .operations = granted_operations(),
  };
  return config;
}

std::string serialize_csp(const CspPolicy& policy) {
  std::string text;
  for (const auto& directive : policy) {
    // The separator goes before every directive but the first, and a directive without sources
    // comes out as its bare name: {a: x, y} and {b: none} give 'a x y; b'.
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) text += " " + source;
  }
  return text;
}

}  // namespace kavun::config
