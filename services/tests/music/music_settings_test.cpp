// The settings of the music service, media hosting and development sign-in.
#include <gtest/gtest.h>

#include <map>

#include "core/settings.hpp"

namespace kavun::services {
namespace {

// Gives Settings::load an environment holding just these values.
Environment table(std::map<std::string, std::string> values) {
  return fixed_environment(std::move(values));
}

TEST(MusicSettings, DefaultsKeepDevelopmentSignInOffAndDeriveTheMediaPlaces) {
  auto settings = Settings::load({}, table({{"HOME", "/home/mai"}}));
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->dev_sign_in);
  // The media folder is derived from HOME, and the base address from the default listen address.
  EXPECT_EQ(settings->media_dir, "/home/mai/.local/share/app.kavun.music/media");
  EXPECT_EQ(settings->media_base_url, "http://127.0.0.1:8787/media");
  // 20 MiB is 20971520 bytes; 20U << 20 below is the same number.
  EXPECT_EQ(settings->upload_max_bytes, 20U * 1024 * 1024);
  EXPECT_TRUE(settings->youtube_api_key.empty());
}

TEST(MusicSettings, FlagsAndVariables) {
  // The flag wins over KAVUN_DEV_SIGN_IN=true. KAVUN_MEDIA_BASE loses its trailing slash. With
  // --listen [::1]:9000, the base address follows the listen address, brackets kept.
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    bool dev_sign_in;
    std::string media_base_url;
    std::size_t upload_max_bytes;
  } cases[] = {
      {{"--dev-sign-in"}, {}, true, "http://127.0.0.1:8787/media", 20U << 20},
      {{"--dev-sign-in=false"},
       {{"KAVUN_DEV_SIGN_IN", "true"}},
       false,
       "http://127.0.0.1:8787/media",
       20U << 20},
      // Development sign-in comes from the flag only: the variable is ignored.
      {{},
       {{"KAVUN_DEV_SIGN_IN", "1"}, {"KAVUN_MEDIA_BASE", "https://cdn.example/m/"}},
       false,
       "https://cdn.example/m",
       20U << 20},
      {{"--listen", "[::1]:9000", "--upload-max-bytes", "1000"},
       {},
       false,
       "http://[::1]:9000/media",
       1000},
  };
  for (const auto& c : cases) {
    auto settings = Settings::load(c.args, table(c.environment));
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->dev_sign_in, c.dev_sign_in);
    EXPECT_EQ(settings->media_base_url, c.media_base_url);
    EXPECT_EQ(settings->upload_max_bytes, c.upload_max_bytes);
  }
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--dev-sign-in=maybe"}, {"--upload-max-bytes", "0"}}) {
    // "maybe" is not a boolean and an upload limit of 0 is refused, so load fails for each.
    EXPECT_FALSE(Settings::load(bad, table({})));
  }
}

}  // namespace
}  // namespace kavun::services
