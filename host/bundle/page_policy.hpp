#pragma once
// The content security policy of one HTML page: the configured policy plus the bundle's
// script hashes and a fresh nonce for every placeholder in the page.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"

namespace kavun::bundle {

using NonceSource = std::function<std::string()>;

// 16 random bytes in Base64, from the system's secure random source.
std::string random_nonce();

struct PagePolicy {
  std::string policy;  // the Content-Security-Policy header value
  std::string html;    // the page with its placeholders replaced
};

PagePolicy apply_page_policy(const config::CspPolicy& configured, std::string html,
                             const std::vector<std::string_view>& script_hashes,
                             const std::vector<std::string_view>& style_hashes,
                             const NonceSource& make_nonce);

}  // namespace kavun::bundle
