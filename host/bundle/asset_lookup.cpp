/*
 * Maps a URL path to a bundle key, decompresses that entry and, for HTML pages, applies the
 * content security policy with the page's script hashes before choosing a content type from the
 * final bytes.
 */
#include "bundle/asset_lookup.hpp"

#include <algorithm>
#include <vector>

#include "bundle/brotli.hpp"
#include "bundle/content_type.hpp"
#include "common/percent_encoding.hpp"

namespace kavun::bundle {
const BundleEntry* find_entry(const EmbeddedBundle& bundle, std::string_view key) {
  // A linear scan that returns the first entry whose key matches exactly.
  const auto it = std::find_if(bundle.entries.begin(), bundle.entries.end(),
                               [&](const BundleEntry& e) { return e.key == key; });
  return it == bundle.entries.end() ? nullptr : &*it;
}

bool is_page(std::string_view key) { return key.ends_with(".html"); }

std::vector<std::string_view> page_script_hashes(const EmbeddedBundle& bundle,
                                                 std::string_view key) {
  std::vector<std::string_view> hashes(bundle.global_script_hashes.begin(),
                                       bundle.global_script_hashes.end());
  // Every record naming this page contributes its hashes, after all the global ones.
  for (const auto& page : bundle.page_hashes) {
    if (page.page == key)
      hashes.insert(hashes.end(), page.script_hashes.begin(), page.script_hashes.end());
  }
  return hashes;
}

std::optional<std::string> resolve_key(const EmbeddedBundle& bundle, std::string_view url_path) {
  std::string path(url_path);
  // Only one trailing slash is removed, before decoding: "/docs/" becomes "/docs", and "/" becomes
  // empty, which turns into "/index.html".
  if (path.ends_with('/')) path.pop_back();
  path = percent_decode_lossy(path);
  if (path.empty()) path = "/index.html";
  // For "/docs" the candidates are "/docs", "/docs.html", "/docs/index.html", then "/index.html",
  // so any path without its own match gets the index page when the bundle has one.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (find_entry(bundle, candidate) != nullptr) return candidate;
  }
  return std::nullopt;
}

std::optional<Asset> lookup_asset(const EmbeddedBundle& bundle, const config::CspPolicy& policy,
                                  std::string_view url_path, const NonceSource& make_nonce) {
  const auto key = resolve_key(bundle, url_path);
  if (!key) return std::nullopt;
  // The entry is known to exist because resolve_key only returns keys that find_entry found.
  auto bytes = brotli_decompress(find_entry(bundle, *key)->content);
  if (!bytes) return std::nullopt;
  Asset asset{*key, std::move(*bytes), {}, std::nullopt};
  if (is_page(asset.key)) {
    auto page = apply_page_policy(policy, std::move(asset.bytes),
                                  page_script_hashes(bundle, asset.key), {}, make_nonce);
    asset.bytes = std::move(page.html);
    asset.policy = std::move(page.policy);
  }
  // Done after the page rewrite, so the type is judged from the bytes actually sent.
  asset.content_type = content_type_for(asset.key, asset.bytes);
  return asset;
}

}  // namespace kavun::bundle
