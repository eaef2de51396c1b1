#pragma once
// The origins whose pages the main window may show and whose calls the bridge takes: the local
// UI server's, and the frontend that DESKTOP_FRONTEND_URL names, when it is set (the sign-in
// flow sends the window there).
#include <string>
#include <vector>

#include "common/environment.hpp"
#include "config/app_config.hpp"

namespace kavun::app {

std::vector<std::string> trusted_page_origins(const config::AppConfig& config,
                                              const Environment& environment);

}  // namespace kavun::app
