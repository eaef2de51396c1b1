/*
 * Chooses the three OAuth endpoint addresses. An environment variable replaces a compiled default
 * only when libcurl's URL parser finds https, or http with a loopback host.
 * resolve_google_endpoints calls setting once per endpoint, and setting checks each replacement
 * through is_allowed_endpoint, which reads the scheme and host with url_part.
 */
#include "auth/google_endpoints.hpp"

#include <curl/curl.h>

#include <memory>

#include "common/logging.hpp"
#include "common/loopback.hpp"

namespace kavun::auth {
namespace {

constexpr const char* kAuthorizationUrl = "https://accounts.google.com/o/oauth2/v2/auth";
constexpr const char* kTokenUrl = "https://oauth2.googleapis.com/token";
constexpr const char* kUserinfoUrl = "https://www.googleapis.com/oauth2/v2/userinfo";

// One part of a parsed address, or an empty text.
std::string url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A part that cannot be read yields empty text. The string libcurl hands out must be released
  // with curl_free after it is copied.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
  std::string value = text;
  curl_free(text);
  return value;
}

std::string setting(const Environment& environment, const char* name, const char* fallback) {
  const auto value = environment(name);
  if (!value) return fallback;
  // A rejected value falls back to the compiled default rather than failing the sign-in. The
  // warning names the variable but not its value.
  if (!is_allowed_endpoint(*value)) {
    logging::module("google_auth")
        ->warn("Ignoring {}: only https addresses or http addresses of this machine are used",
               name);
    return fallback;
  }
  return *value;
}

}  // namespace

bool is_allowed_endpoint(const std::string& url) {
  // curl_url_cleanup frees the handle on every return. A null handle, or an address the parser
  // refuses, counts as not allowed.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  const std::string scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  if (scheme == "https") return true;
  // Any other scheme, and http to a host that is_loopback_host refuses, is not allowed.
  return scheme == "http" && is_loopback_host(url_part(parsed.get(), CURLUPART_HOST));
}

GoogleEndpoints resolve_google_endpoints(const Environment& environment) {
  return {
      .authorization = setting(environment, "KAVUN_GOOGLE_AUTH_URL", kAuthorizationUrl),
      .token = setting(environment, "KAVUN_GOOGLE_TOKEN_URL", kTokenUrl),
      .userinfo = setting(environment, "KAVUN_GOOGLE_USERINFO_URL", kUserinfoUrl),
  };
}

}  // namespace kavun::auth
