// The program as the package installs it, started as its menu entry says on a fresh account
// (an empty home, no services running and no service manager to start them), plays the
// catalogue from the first start: it starts the services installed beside it, which serve the
// demo media copied into the user's folder, and stops them when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const fs::path kBuild = KAVUN_BUILD_DIR;

// The program the menu entry's Exec line starts (the entry takes no arguments).
std::string exec_program(const fs::path& entry) {
  std::istringstream lines(read_file(entry));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.starts_with("Exec=")) return line.substr(5, line.find(' ') - 5);
  }
  return "";
}

// The active slide's audio address, or null before there is one.
constexpr const char* kActiveAudio = R"JS(
const player = window.__kavunPlayer;
const state = player ? player.store.get() : null;
const slide = state ? state.slides[state.activeIndex] : null;
return slide ? slide.audioUrl || "" : null;
)JS";

TEST(InstalledPackageTest, StartedFromItsMenuEntryOnAFreshAccountItPlaysTheCatalogue) {
  if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
  ASSERT_TRUE(wait_until_free(LocalServices::kPort, 2min))
      << "port 8787 stayed taken for two minutes (a running kavun-services or `make run`?); "
         "stop whatever listens there to run this test";
  ScratchDir scratch;
  const fs::path root = scratch.path() / "root";
  // The media the package ships is rendered once per build folder (`make install` and
  // `make package` do the same); later runs find it up to date.
  const auto media =
      run_to_end("/usr/bin/cmake",
                 {"--build", kBuild.string(), "--target", "kavun_catalogue_media"}, {}, 4min);
  ASSERT_EQ(media.status, 0) << media.text;
  const auto installed =
      run_to_end("/usr/bin/cmake",
                 {"--install", kBuild.string(), "--prefix", (root / "usr").string()}, {}, 2min);
  ASSERT_EQ(installed.status, 0) << installed.text;

  const fs::path entry = root / "usr/share/applications/app.kavun.music.desktop";
  const fs::path program = exec_program(entry);
  ASSERT_EQ(program, root / "usr/bin/kavun-music") << read_file(entry);
  ASSERT_TRUE(fs::exists(program.parent_path() / "kavun-services"));
  EXPECT_FALSE(port_answers(LocalServices::kPort)) << "no services run before the program starts";

  const fs::path home = scratch.path() / "home";
  fs::create_directories(home);
  SessionBus bus(scratch.path());
  auto session = start_player_session(program, scratch_home_environment(home, bus.address()),
                                      scratch.path() / "driver.log");
  ASSERT_TRUE(session) << "the player did not start: " << read_file(scratch.path() / "driver.log");

  ASSERT_TRUE(
      session->wait_until("return (() => {" + std::string(kActiveAudio) + "})() !== null;", 60s))
      << "no catalogue track became active";
  const Json audio = session->execute(kActiveAudio);
  EXPECT_TRUE(audio.get<std::string>().starts_with("http://127.0.0.1:8787/media/")) << audio;
  const Json playback = await_media_playing(*session, "audio[data-kavun-audio]", 30000);
  EXPECT_EQ(playback.value("playing", false), true)
      << playback.dump() << "\n"
      << read_file(home / ".local/state/app.kavun.music/logs/kavun-services.log");
  // The services keep the user's data in the user's folders, as their user unit would.
  EXPECT_TRUE(fs::exists(home / ".local/share/app.kavun.music/kavun-services.sqlite3"));
  EXPECT_TRUE(fs::is_directory(home / ".local/share/app.kavun.music/media/covers"));

  session.reset();  // the program ends, and the services it started with it
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    stopped = !port_answers(LocalServices::kPort);
    if (!stopped) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(stopped) << "the services outlived the program";
}

}  // namespace
}  // namespace kavun::testing
