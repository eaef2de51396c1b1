/*
 * Checks which page origins are trusted: in every case the UI server's own origin comes first, and
 * DESKTOP_FRONTEND_URL adds its origin only when it is an http or https address that differs from
 * it.
 */
#include "app/trusted_origins.hpp"

#include <gtest/gtest.h>

namespace kavun::app {
namespace {

TEST(TrustedOrigins, TheConfiguredFrontendIsTrustedBesideTheUiServer) {
  const auto config = config::make_app_config();
  using Origins = std::vector<std::string>;
  const std::vector<std::pair<std::map<std::string, std::string>, Origins>> cases = {
      {{}, {"http://localhost:3001"}},
      {{{"DESKTOP_FRONTEND_URL", "http://127.0.0.1:5173/"}},
       {"http://localhost:3001", "http://127.0.0.1:5173"}},
      {{{"DESKTOP_FRONTEND_URL", "https://music.example.com"}},
       {"http://localhost:3001", "https://music.example.com"}},
      {{{"DESKTOP_FRONTEND_URL", "http://localhost:3001"}}, {"http://localhost:3001"}},
      {{{"DESKTOP_FRONTEND_URL", "file:///home/me/page.html"}}, {"http://localhost:3001"}},
      {{{"DESKTOP_FRONTEND_URL", ""}}, {"http://localhost:3001"}},
  };
  for (const auto& [variables, origins] : cases) {
    EXPECT_EQ(trusted_page_origins(config, fixed_environment(variables)), origins)
        << (variables.empty() ? "(none)" : variables.begin()->second);
  }
}

}  // namespace
}  // namespace kavun::app
