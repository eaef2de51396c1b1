// Importing files of the disk into a new playlist in the real program: the page, signed in
// through the Auth emulator, asks for files (the test answers the file dialog), the host's real
// copy command puts the copies into the playlist's folder (a second file of the same name gets a
// numbered copy), the playlist in kavun-services receives one track per copy, and the MP3 plays
// from its copy through the host.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include <httplib.h>

#include "common/base64.hpp"
#include "tests/support/auth_emulator.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/local_services.hpp"
#include "tests/support/page_sign_in.hpp"
#include "tests/support/player_session.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

const fs::path kProgram = fs::path(KAVUN_BUILD_DIR) / "kavun-music";

// The test answers the file dialog: "dialog.open" resolves with arguments[0]; every other
// command goes on to the host.
constexpr const char* kAnswerFileDialog = R"JS(
const paths = arguments[0];
const handler = window.webkit.messageHandlers.kavun;
const toHost = handler.postMessage.bind(handler);
window.__dialogCalls = [];
const answer = (message) => {
  if (message && message.cmd === "dialog.open") {
    window.__dialogCalls.push(message.args);
    return Promise.resolve(JSON.stringify({ ok: paths }));
  }
  return toHost(message);
};
try { handler.postMessage = answer; } catch (error) { /* read-only: replaced below */ }
if (window.webkit.messageHandlers.kavun.postMessage !== answer) {
  Object.defineProperty(window, "webkit", { configurable: true,
    value: { messageHandlers: { kavun: { postMessage: answer } } } });
}
return window.webkit.messageHandlers.kavun.postMessage === answer;
)JS";

// Clicks the first element matching arguments[0] whose text is arguments[1]; answers whether
// there was one.
constexpr const char* kClick = R"JS(
const [selector, text] = arguments;
const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
if (element) element.click();
return element !== undefined;
)JS";

// The staging is gone and the expanded playlist shows three rows.
constexpr const char* kImported = R"JS(
const rows = document.querySelectorAll('[data-testid^="tracks-"] li[data-testid^="track-"]');
return document.querySelector('[data-testid="staging-box"]') === null && rows.length === 3;
)JS";

// The new playlist's id and its rows: title text and whether the local-file badge is shown.
constexpr const char* kPlaylistRows = R"JS(
const playlist = document.querySelector('li[data-testid^="playlist-"]');
const rows = [...playlist.querySelectorAll('li[data-testid^="track-"]')];
return { id: playlist.dataset.testid.slice("playlist-".length),
         rows: rows.map((li) => ({ title: li.querySelector("span.truncate").textContent,
                                   local: li.querySelector('[aria-label="Local file"]') !== null })) };
)JS";

constexpr const char* kActiveSlide = R"JS(
const state = window.__kavunPlayer.store.get();
const slide = state.slides[state.activeIndex];
return slide && state.selectedChannelSlug === "playlist"
  ? { id: slide.id, audioUrl: slide.audioUrl, isVideo: slide.isVideo === true, source: slide.source }
  : null;
)JS";

// Whether the service on 8787 takes the Auth emulator's unsigned tokens: the one this test
// started does; another suite's service, which took the port first, does not.
bool services_take_emulator_tokens() {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  const Json claims = {{"iss", "https://securetoken.google.com/demo-kavun"},
                       {"aud", "demo-kavun"},
                       {"sub", "e2e-probe"},
                       {"iat", now - 10},
                       {"exp", now + 600}};
  const std::string token = base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." +
                            base64url_encode(claims.dump()) + ".";
  httplib::Client client("127.0.0.1", LocalServices::kPort);
  const auto reply = client.Get("/api/music/playlists", {{"Authorization", "Bearer " + token}});
  return reply && reply->status == 200;
}

class LibraryImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!fs::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
    if (!AuthEmulator::available()) GTEST_SKIP() << "ui/node_modules lacks firebase-tools";
    // Other suites take the same fixed ports for a while: wait for them, then say which is taken.
    ASSERT_TRUE(wait_for_sign_in_ports(5min))
        << "ports 8787 (kavun-services), 3001 (the app), 9099, 4400 or 4500 (the Auth emulator) "
           "stayed taken; stop whatever listens there to run the library tests";
    fs::create_directories(home());
    emulator_ = std::make_unique<AuthEmulator>(scratch_.path() / "emulator");
    // kavun-services takes the emulator's tokens.
    services_ = std::make_unique<LocalServices>(
        ensure_demo_media(), scratch_.path() / "services",
        std::vector<std::string>{"--firebase-project", "demo-kavun", "--auth-emulator"});
    ASSERT_TRUE(services_take_emulator_tokens())
        << "the service on port 8787 is not the one this test started (another suite took the "
           "port meanwhile): "
        << read_file(scratch_.path() / "services/services.log");
    bus_ = std::make_unique<SessionBus>(scratch_.path());
    session_ = start_player_session(kProgram, scratch_home_environment(home(), bus_->address()),
                                    scratch_.path() / "driver.log");
    ASSERT_TRUE(session_) << "the player did not start: "
                          << read_file(scratch_.path() / "driver.log");
  }

  [[nodiscard]] fs::path home() const { return scratch_.path() / "home"; }

  bool click(const std::string& selector, const std::string& text) {
    return session_->execute(kClick, Json::array({selector, text})).get<bool>();
  }

  // Renders a 6-second tone (and, for a video, a test picture) with ffmpeg.
  static void render_fixture(const fs::path& file, bool video) {
    fs::create_directories(file.parent_path());
    std::vector<std::string> args = {
        "-hide_banner", "-loglevel", "error", "-y",
        "-f",           "lavfi",     "-i",    "sine=frequency=330:duration=6"};
    if (video) {
      args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=6",
                               "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast",
                               "-c:a", "aac", "-movflags", "+faststart", "-shortest", "-f", "mp4"});
    } else {
      args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "64k", "-f", "mp3"});
    }
    args.push_back(file.string());
    const auto output = run_to_end("/usr/bin/ffmpeg", args, {}, 60s);
    ASSERT_EQ(output.status, 0) << output.text;
  }

  ScratchDir scratch_;
  std::unique_ptr<AuthEmulator> emulator_;
  std::unique_ptr<LocalServices> services_;
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<WebDriverSession> session_;  // ended first: the program before its peers
};

TEST_F(LibraryImportTest, FilesOfTheSameNameArriveInANewPlaylistAndTheMp3PlaysFromItsCopy) {
  // Spaces, quotes, a non-Latin letter and an upper-case extension, as real names have.
  const std::string stem = "Đêm \"Night\" Drive";
  const fs::path song = home() / "Music" / (stem + ".mp3");
  const fs::path clip = home() / "Videos" / (stem + ".MP4");
  const fs::path again = home() / "Downloads" / (stem + ".mp3");
  render_fixture(song, false);
  render_fixture(clip, true);
  render_fixture(again, false);

  ASSERT_TRUE(sign_in_page(*session_, "library@kavun.test", 60s))
      << "not signed in: " << session_->current_url() << "\n"
      << read_file(scratch_.path() / "emulator/auth-emulator.log");

  ASSERT_TRUE(
      session_
          ->execute(kAnswerFileDialog,
                    Json::array({Json::array({song.string(), clip.string(), again.string()})}))
          .get<bool>());
  ASSERT_TRUE(click("[role=tab]", "Playlist"));
  ASSERT_TRUE(click("button", "Files"));
  ASSERT_TRUE(session_->wait_until(
      "return document.querySelector('[data-testid=staging-box]') !== null;", 10s));
  EXPECT_EQ(session_->execute("return window.__dialogCalls;"),
            Json::parse(R"([{"options": {"multiple": true, "filters": [{"name": "Audio & Video",
              "extensions": ["mp3", "flac", "m4a", "wav", "ogg", "aac", "opus", "wma", "mp4",
                             "mov", "webm", "mkv", "m4v"]}]}}])"));
  ASSERT_TRUE(click("[data-testid=staging-box] button", "Save"));
  ASSERT_TRUE(session_->wait_until(kImported, 30s))
      << "import did not finish: "
      << session_
             ->execute("return document.querySelector('[data-testid=library-panel]').innerText;")
             .dump();

  // One track per copy, newest first, each marked as a local file.
  const Json playlist = session_->execute(kPlaylistRows);
  const Json expected_rows = Json::array({{{"title", stem + " 1"}, {"local", true}},
                                          {{"title", stem}, {"local", true}},
                                          {{"title", stem}, {"local", true}}});
  EXPECT_EQ(playlist.at("rows"), expected_rows) << playlist.dump();

  // The copies in the playlist's folder; the second file of the same name is numbered.
  const fs::path folder =
      home() / ".local/share/app.kavun.music/playlists" / playlist.at("id").get<std::string>();
  for (const auto& name : {stem + ".mp3", stem + ".MP4", stem + "_1.mp3"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / name)) << folder / name;
  }
  EXPECT_EQ(fs::file_size(folder / (stem + ".mp3")), fs::file_size(song));

  // The MP3 (the last row) plays from its copy.
  ASSERT_TRUE(session_
                  ->execute("const rows = document.querySelectorAll("
                            "'[data-testid^=\"tracks-\"] li[data-testid^=\"track-\"]');"
                            "rows[2].click(); return rows.length === 3;")
                  .get<bool>());
  ASSERT_TRUE(
      session_->wait_until("return (() => {" + std::string(kActiveSlide) + "})() !== null;", 10s));
  const Json slide = session_->execute(kActiveSlide);
  EXPECT_EQ(slide.at("audioUrl"),
            "asset://localhost/" + session_
                                       ->execute("return encodeURIComponent(arguments[0]);",
                                                 Json::array({(folder / (stem + ".mp3")).string()}))
                                       .get<std::string>())
      << slide.dump();
  EXPECT_EQ(slide.at("isVideo"), false);
  EXPECT_EQ(slide.at("source"), "local");
  const Json playback = await_media_playing(*session_, "audio[data-kavun-audio]", 20000);
  EXPECT_EQ(playback.value("playing", false), true) << playback.dump();
}

}  // namespace
}  // namespace kavun::testing
