// The channel video view in the real program against the local stack: the catalogue's short
// videos, served by kavun-services, play in the web view's video element one after another (the
// second from the copy fetched ahead into memory).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";
constexpr const char* kClip = "video[data-kavun-channel-video]";

class ChannelVideoFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!fs::exists(kProgram)) GTEST_SKIP() << "kavun-music is not built";
    // The built UI names kavun-services at 8787: wait for a suite before to let it go, then fail.
    ASSERT_TRUE(wait_until_free(LocalServices::kPort, 2min))
        << "port 8787 stayed taken for two minutes (a running kavun-services or `make run`?); "
           "stop whatever listens there to run the video feed tests";
    fs::create_directories(home());
    services_ = std::make_unique<LocalServices>(ensure_demo_media(), scratch_.path() / "services");
    session_ = start_player_session(kProgram, scratch_home_environment(home()),
                                    scratch_.path() / "driver.log");
    ASSERT_TRUE(session_) << "the player did not start: "
                          << read_file(scratch_.path() / "driver.log");
  }

  [[nodiscard]] fs::path home() const { return scratch_.path() / "home"; }

  Json await_clip(const std::string& previous) {
    return await_media_playing(*session_, kClip, 30000, previous);
  }

  ScratchDir scratch_;
  std::unique_ptr<LocalServices> services_;
  std::unique_ptr<WebDriverSession> session_;  // ended first: the program before the service
};

TEST_F(ChannelVideoFeedTest, CatalogueClipsPlayOneAfterAnother) {
  session_->execute("window.__kavunPlayer.actions.onOpenTikTok();");
  const Json first = await_clip("");
  ASSERT_EQ(first.value("playing", false), true) << first.dump();
  EXPECT_TRUE(first.at("src").get<std::string>().starts_with("http://127.0.0.1:8787/media/tiktok/"))
      << first.dump();

  // At the end of the first clip the next one plays, from its copy in memory.
  session_->execute(std::string("const v = document.querySelector('") + kClip +
                    "'); v.currentTime = v.duration - 0.3;");
  const Json second = await_clip(first.at("src").get<std::string>());
  ASSERT_EQ(second.value("playing", false), true) << second.dump();
  // Held by the host and loaded over its loopback route, never as a "blob:" source.
  EXPECT_NE(second.at("src").get<std::string>().find("/held/"), std::string::npos) << second.dump();
}

}  // namespace
}  // namespace kavun::testing
