/*
 * Builds the Content-Security-Policy for one page. Each placeholder in the HTML is swapped for its
 * own fresh nonce, and those nonces plus the given hashes are appended as sources to script-src
 * and style-src in a copy of the configured policy. Script placeholders are replaced before style
 * ones, so make_nonce is called for every script first, in page order.
 */
#include "bundle/page_policy.hpp"

#include <algorithm>

#include <sodium.h>

#include "bundle/bundle_types.hpp"

namespace kavun::bundle {
namespace {

// Replaces each occurrence of `placeholder` with its own fresh nonce; returns the nonces made.
std::vector<std::string> replace_placeholders(std::string& html, std::string_view placeholder,
                                              const NonceSource& make_nonce) {
  std::vector<std::string> nonces;
  for (size_t at = html.find(placeholder); at != std::string::npos;
       at = html.find(placeholder, at)) {
    nonces.push_back(make_nonce());
    html.replace(at, placeholder.size(), nonces.back());
    at += nonces.back().size();
  }
  return nonces;
}

void extend_directive(config::CspPolicy& policy, const std::string& name,
                      const std::vector<std::string>& nonces,
                      const std::vector<std::string_view>& hashes) {
  // With nothing to add, the directive is left as configured; a missing directive is not created.
  if (nonces.empty() && hashes.empty()) return;
  auto it = std::find_if(policy.begin(), policy.end(),
                         [&](const config::CspDirective& d) { return d.name == name; });
  // A missing directive is appended at the end and holds only the new sources.
  if (it == policy.end()) {
    policy.push_back({name, {}});
    it = std::prev(policy.end());
  }
  for (const auto& nonce : nonces) it->sources.push_back("'nonce-" + nonce + "'");
  for (const auto& hash : hashes) it->sources.emplace_back(hash);
}

}  // namespace

std::string random_nonce() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Sixteen bytes encode to 24 Base64 characters; the macro's length also counts the terminating
  // NUL that sodium_bin2base64 writes.
  char encoded[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
  return encoded;
}

PagePolicy apply_page_policy(const config::CspPolicy& configured, std::string html,
                             const std::vector<std::string_view>& script_hashes,
                             const std::vector<std::string_view>& style_hashes,
                             const NonceSource& make_nonce) {
  // The configured policy is copied, so each page starts from the same sources.
  config::CspPolicy policy = configured;
  const auto script_nonces = replace_placeholders(html, kScriptNoncePlaceholder, make_nonce);
  extend_directive(policy, "script-src", script_nonces, script_hashes);
  const auto style_nonces = replace_placeholders(html, kStyleNoncePlaceholder, make_nonce);
  extend_directive(policy, "style-src", style_nonces, style_hashes);
  return {config::serialize_csp(policy), std::move(html)};
}

}  // namespace kavun::bundle
