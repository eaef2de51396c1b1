// The player under a person's hands, in the real program: the feed scrolled by hand keeps
// growing, media keys that pause and play leave sound coming out, the library opens at every
// window width from the minimum up, every accepted audio file type (".wma" among them) plays,
// and the active card's motion runs on the page's motion clock and rests while paused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tests/support/player_session.hpp"
#include "tests/support/player_world.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kAudio = "audio[data-kavun-audio]";

constexpr const char* kFeedState = R"JS(
const s = window.__kavunPlayer.store.get();
return { index: s.activeIndex, count: s.slides.length, playing: s.playing, volume: s.volume };
)JS";

// What the player and its element hold while a start is awaited: a start the program never
// made (nothing held, paused, refused) reads differently from a slow media pipeline (held,
// not paused, its data still coming).
constexpr const char* kStartState = R"JS(
const s = window.__kavunPlayer.store.get();
const a = s.audioElement;
return { index: s.activeIndex, count: s.slides.length, active: s.slides[s.activeIndex]?.id ?? null,
         playing: s.playing, needsTap: s.needsTap, offline: s.offline, loading: s.loading,
         progress: s.downloadProgress, held: s.audioSrc !== "", paused: a.paused,
         readyState: a.readyState, networkState: a.networkState,
         error: a.error ? a.error.code : null, time: a.currentTime };
)JS";

// Scrolls the feed by one slide the way a wheel or a key does (the page's own scrolling, not
// the engine's), then answers the active index once it changed (null after 5 s).
constexpr const char* kScrollOneSlide = R"JS(
const done = arguments[0];
const feed = document.querySelector("[data-testid=feed]");
const before = window.__kavunPlayer.store.get().activeIndex;
feed.scrollBy({ top: feed.clientHeight, behavior: "instant" });
const started = Date.now();
const look = () => {
  const now = window.__kavunPlayer.store.get().activeIndex;
  if (now !== before) return done(now);
  if (Date.now() - started > 5000) return done(null);
  setTimeout(look, 50);
};
look();
)JS";

// How the sound stands: the playing element, its volume against the slider's, and the shared
// audio context the element may be routed through.
constexpr const char* kSoundCheck = R"JS(
const done = arguments[0];
const audio = window.__kavunPlayer.store.get().audioElement;
const start = audio.currentTime;
setTimeout(() => done({
  paused: audio.paused,
  moved: audio.currentTime > start + 0.3,
  volume: audio.volume,
  chosen: window.__kavunPlayer.store.get().volume,
  context: window.__kavunPlayer.audioContextState(),
}), 1000);
)JS";

// The endless animations of the active card (the record's turn, the rings' pulse): each one held
// by the page's motion clock, and where each stands now and a second later.
constexpr const char* kCardMotion = R"JS(
const done = arguments[0];
const card = document.querySelector("[data-testid=player-card][data-active=true]");
const endless = () => card.getAnimations({ subtree: true })
  .filter((a) => a.effect.getComputedTiming().iterations === Infinity);
const before = endless().map((a) => ({ name: a.animationName, state: a.playState, time: a.currentTime }));
setTimeout(() => {
  const after = endless().map((a) => a.currentTime);
  done(before.map((b, i) => ({ ...b, moved: after[i] - b.time })));
}, 1000);
)JS";

class PlayerHandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = player_world_unavailable(); !why.empty()) GTEST_SKIP() << why;
    world_ = std::make_unique<PlayerWorld>(scratch_.path());
    session_ = &world_->session();
  }

  [[nodiscard]] fs::path home() const { return world_->home(); }
  [[nodiscard]] std::vector<std::string> media_players() const { return world_->media_players(); }
  void call_players(const std::string& method) const { world_->call_players(method); }

  ScratchDir scratch_;
  std::unique_ptr<PlayerWorld> world_;
  WebDriverSession* session_ = nullptr;  // the world's
};

TEST_F(PlayerHandsTest, ScrollingByHandKeepsTheChannelFeedGrowing) {
  // A person scrolls a feed that has settled: its first slides put in place, scrolled to the top.
  ASSERT_TRUE(session_->wait_until("return window.__kavunPlayer.engine.followsScrolls;", 10s));
  for (int step = 1; step <= 14; ++step) {
    const Json index = session_->execute_async(kScrollOneSlide);
    ASSERT_EQ(index, Json(step)) << "scroll " << step << ": " << session_->execute(kFeedState);
  }
  const Json state = session_->execute(kFeedState);
  EXPECT_GE(state.at("count").get<int>(), 17) << state.dump();
}

// Tracks changed faster than the media pipeline starts them: the page keeps answering and the
// last track chosen plays. (A source torn down while its pipeline still works out its type can
// lock the web view's pipeline, and the page with it, for good.)
TEST_F(PlayerHandsTest, ChangingTracksFasterThanTheyStartNeverFreezesThePage) {
  // Next, again and again: each track is already in memory ahead, so its source is given to
  // the element at once and torn down again while it starts.
  for (int change = 1; change <= 30; ++change) {
    session_->execute("window.__kavunPlayer.actions.advance();");
    std::this_thread::sleep_for(std::chrono::milliseconds(60 + (change * 37) % 200));
  }
  const Json state = session_->execute(kFeedState);
  EXPECT_EQ(state.at("index"), Json(30)) << state.dump();
  const Json playback = await_media_playing(*session_, kAudio, 30000);
  EXPECT_EQ(playback.value("playing", false), true) << playback.dump();
}

TEST_F(PlayerHandsTest, MediaKeysPauseThenPlayLeaveSoundComingOut) {
  const Json first = await_media_playing(*session_, kAudio, 30000);
  ASSERT_EQ(first.value("playing", false), true)
      << first.dump() << "\nthe player: " << session_->execute(kStartState).dump();
  for (int i = 0; i < 50 && media_players().empty(); ++i) std::this_thread::sleep_for(200ms);
  ASSERT_FALSE(media_players().empty()) << "no media player entry on the bus";

  for (int round = 1; round <= 2; ++round) {
    call_players("Pause");
    ASSERT_TRUE(
        session_->wait_until("return window.__kavunPlayer.store.get().audioElement.paused;", 10s))
        << "round " << round << ": Pause did not pause";
    std::this_thread::sleep_for(1500ms);
    call_players("Play");
    ASSERT_TRUE(
        session_->wait_until("return !window.__kavunPlayer.store.get().audioElement.paused;", 10s))
        << "round " << round << ": Play did not start the element";
    const Json sound = session_->execute_async(kSoundCheck);
    EXPECT_EQ(sound.at("moved"), true) << "round " << round << ": " << sound.dump();
    EXPECT_EQ(sound.at("volume"), sound.at("chosen")) << "round " << round << ": " << sound.dump();
    // A routed element sounds only while the shared context runs.
    EXPECT_TRUE(sound.at("context") == "running" || sound.at("context") == "none")
        << "round " << round << ": " << sound.dump();
  }
}

// The record and the rings move while the track plays, on the page's one motion clock (paused
// for the browser, moved by the clock), and stand still once the person pauses.
TEST_F(PlayerHandsTest, TheActiveCardMovesOnTheMotionClockAndRestsWhilePaused) {
  const Json first = await_media_playing(*session_, kAudio, 30000);
  ASSERT_EQ(first.value("playing", false), true) << first.dump();
  const Json moving = session_->execute_async(kCardMotion);
  std::set<std::string> names;
  for (const Json& animation : moving) {
    names.insert(animation.at("name").get<std::string>());
    EXPECT_EQ(animation.at("state"), "paused") << moving.dump();
    EXPECT_GT(animation.at("moved").get<double>(), 0.0) << moving.dump();
  }
  EXPECT_EQ(names, (std::set<std::string>{"vinylSpin", "ambientPulse"})) << moving.dump();

  session_->execute("window.__kavunPlayer.actions.setPlaying(false);");
  ASSERT_TRUE(
      session_->wait_until("return window.__kavunPlayer.store.get().audioElement.paused;", 10s));
  EXPECT_EQ(session_->execute_async(kCardMotion), Json::array());
}

TEST_F(PlayerHandsTest, TheLibraryOpensAtEveryWidthFromTheMinimumUp) {
  for (const int width : {800, 1000, 1400}) {
    session_->set_window_size(width, 900);
    ASSERT_TRUE(session_->wait_until(
        "return Math.abs(window.innerWidth - " + std::to_string(width) + ") < 40;", 10s))
        << "the window did not take the width " << width;
    const bool pinned = session_->execute("return window.innerWidth >= 1024;") == Json(true);
    if (!pinned) {
      session_->click("[data-testid=player-card][data-active=true] [aria-label='Open library']");
    }
    EXPECT_TRUE(session_->wait_until(
        "const panel = document.querySelector('[data-testid=library-panel]');"
        "if (!panel) return false;"
        "const box = panel.getBoundingClientRect();"
        "return box.width > 200 && box.left >= 0 && box.right <= window.innerWidth;",
        5s))
        << "no library panel at " << width << " px";
    if (!pinned) session_->execute("window.__kavunPlayer.actions.setPanelOpen(false);");
  }
}

TEST_F(PlayerHandsTest, EveryAcceptedAudioTypePlaysWmaToo) {
  const fs::path song = home() / "Music/tone.wma";
  fs::create_directories(song.parent_path());
  const auto rendered =
      run_to_end("/usr/bin/ffmpeg",
                 {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:duration=8", "-c:a", "wmav2", "-b:a", "64k", song.string()},
                 {}, 60s);
  ASSERT_EQ(rendered.status, 0) << rendered.text;
  session_->execute(
      "window.__kavunPlayer.actions.onPlayTracks([{ id: 'local_wma', title: 'tone', artist: '',"
      "  source: 'local', audioUrl: 'asset://localhost/' + encodeURIComponent(arguments[0]) }]);",
      Json::array({song.string()}));
  ASSERT_TRUE(session_->wait_until(
      "return window.__kavunPlayer.store.get().slides[0]?.id === 'local_wma';", 10s));
  const Json playback = await_media_playing(*session_, kAudio, 20000);
  EXPECT_EQ(playback.value("playing", false), true) << playback.dump();
}

}  // namespace
}  // namespace kavun::testing
