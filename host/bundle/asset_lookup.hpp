#pragma once
// Finds the bundle file for a URL path and prepares it for sending.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/bundle_types.hpp"
#include "bundle/page_policy.hpp"
#include "config/app_config.hpp"

namespace kavun::bundle {

struct Asset {
  std::string key;    // the bundle key that matched
  std::string bytes;  // decompressed (and, for HTML, rewritten) content
  std::string content_type;
  std::optional<std::string> policy;  // Content-Security-Policy, HTML pages only
};

// The entry stored under exactly `key`, or null.
const BundleEntry* find_entry(const EmbeddedBundle& bundle, std::string_view key);

// HTML pages get a content security policy; every other file is sent as it is.
bool is_page(std::string_view key);

// The script hashes of a page's policy: every global hash, then the page's own.
std::vector<std::string_view> page_script_hashes(const EmbeddedBundle& bundle,
                                                 std::string_view key);

// The key a URL path resolves to: the path, path + ".html", path + "/index.html", then
// "/index.html". Nothing when even "/index.html" is missing.
std::optional<std::string> resolve_key(const EmbeddedBundle& bundle, std::string_view url_path);

// Looks a path up (no query string) and decompresses it; HTML pages get their policy.
std::optional<Asset> lookup_asset(const EmbeddedBundle& bundle, const config::CspPolicy& policy,
                                  std::string_view url_path, const NonceSource& make_nonce);

}  // namespace kavun::bundle
