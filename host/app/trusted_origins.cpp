/*
 * Lists the origins the window trusts, always starting with the local UI server's origin.
 */
#include "app/trusted_origins.hpp"

#include <algorithm>

#include "auth/google_credentials.hpp"
#include "common/url_origin.hpp"

namespace kavun::app {

std::vector<std::string> trusted_page_origins(const config::AppConfig& config,
                                              const Environment& environment) {
  std::vector<std::string> origins = {config.ui_origin};
  const auto frontend = web_origin_of(auth::get_frontend_base(environment));
  // The frontend origin is added only when it parses and differs from the UI origin, so the list
  // holds one or two distinct entries.
  if (frontend && std::find(origins.begin(), origins.end(), *frontend) == origins.end()) {
    origins.push_back(*frontend);
  }
  return origins;
}

}  // namespace kavun::app
