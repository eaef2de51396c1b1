// A seeded random walk of what a person does with the player in the real window (scrolling,
// the record, next and previous, channels, Shorts and TikTok Music, window widths, media
// keys, the services going away and coming back), with what must always hold checked after
// every step. A failing walk prints its seed and steps: KAVUN_SIM_SEED and KAVUN_SIM_STEPS
// replay it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/player_world.hpp"
#include "tests/support/scratch_dir.hpp"

namespace kavun::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr unsigned kDefaultSeed = 21;
constexpr int kDefaultSteps = 150;

// Collects the page's uncaught errors and unhandled rejections, and counts the requests the
// page starts to the network, failed ones too, so a resting page can be told from a busy one.
// The web view's resource timing reports no failed load (and no media load at all), so the
// counter listens where the requests start or end: every fetch and XMLHttpRequest, every
// media element that starts loading a network address, and every image that loads or fails
// (in the page, or made with `new Image()` and never shown).
constexpr const char* kInstallWatch = R"JS(
if (!window.__kavunWalk) {
  const walk = { errors: [], requests: [] };
  const network = (url) => /^https?:/.test(String(url || ""));
  const count = () => walk.requests.push(Date.now());
  window.addEventListener("error", (e) => walk.errors.push(String(e.message || e.error)));
  window.addEventListener("unhandledrejection",
                          (e) => walk.errors.push("unhandled rejection: " + String(e.reason)));
  const fetchItself = window.fetch;
  window.fetch = function (input, init) {
    count();
    return fetchItself.call(this, input, init);
  };
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (...args) {
    count();
    return send.apply(this, args);
  };
  document.addEventListener("loadstart", (e) => {
    if (e.target instanceof HTMLMediaElement && network(e.target.currentSrc)) count();
  }, true);
  const imageDone = (e) => {
    if (e.target instanceof HTMLImageElement && network(e.target.currentSrc || e.target.src)) count();
  };
  document.addEventListener("load", imageDone, true);
  document.addEventListener("error", imageDone, true);
  const ImageItself = window.Image;
  window.Image = function (...args) {
    const image = new ImageItself(...args);
    image.addEventListener("load", (e) => !image.isConnected && imageDone(e));
    image.addEventListener("error", (e) => !image.isConnected && imageDone(e));
    return image;
  };
  window.Image.prototype = ImageItself.prototype;
  window.__kavunWalk = walk;
}
return true;
)JS";

// Starts one failing load of each kind the page makes to the services (a fetch of a track, a
// cover in the page and one made with `new Image()`, a track on a media element) and answers
// how many of them the counter saw once they all ended (within 10 s).
constexpr const char* kCounterSeesFailedLoads = R"JS(
const done = arguments[0];
const base = "http://127.0.0.1:8787/media/";
const before = window.__kavunWalk.requests.length;
const ended = [];
const shown = document.createElement("img");
const hidden = new Image();
const media = document.createElement("audio");
const finish = () => {
  shown.remove();
  media.remove();
  done({ counted: window.__kavunWalk.requests.length - before, ended: ended.length });
};
const end = () => { ended.push(1); if (ended.length === 4) setTimeout(finish, 100); };
fetch(base + "walk-check.mp3").then(end, end);
for (const image of [shown, hidden]) {
  image.addEventListener("load", end);
  image.addEventListener("error", end);
}
shown.style.display = "none";
shown.src = base + "covers/walk-check-shown.jpg";
document.body.append(shown);
hidden.src = base + "covers/walk-check-hidden.jpg";
media.addEventListener("error", end);
media.preload = "auto";
media.src = base + "walk-check.mp3";
document.body.append(media);
setTimeout(finish, 10000);
)JS";

// Waits until every invariant holds (or 10 s passed) and answers {ok, why, state}. Sounding
// means playing, audible and its time moving between two looks.
constexpr const char* kInvariants = R"JS(
const done = arguments[0];
const started = Date.now();
const openLibraryLabels = ["Open library", "Mở thư viện", "Show sidebar", "Hiện sidebar",
                           "Hide sidebar", "Ẩn sidebar"];
const visible = (el) => {
  if (!el) return false;
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && box.right > 0 && box.left < window.innerWidth;
};
const fileOf = (url) => {
  try { return decodeURIComponent(new URL(url, location.href).pathname.split("/").pop()); }
  catch { return url; }
};
let before = new Map();
let good = 0;
const look = () => {
  const player = window.__kavunPlayer;
  const s = player.store.get();
  const active = s.slides[s.activeIndex];
  const media = [...document.querySelectorAll("audio, video")];
  const sounding = media.filter((el) => !el.paused && !el.muted && el.volume > 0 &&
                                        before.has(el) && el.currentTime > before.get(el));
  before = new Map(media.map((el) => [el, el.currentTime]));
  const state = { index: s.activeIndex, count: s.slides.length, channel: s.selectedChannelSlug,
                  view: s.view, playing: s.playing, offline: s.offline, width: window.innerWidth,
                  active: active ? active.id : null, audioSrc: s.audioSrc,
                  sounding: sounding.map((el) => el.tagName + " " + fileOf(el.currentSrc)) };
  const why = [];
  if (window.__kavunWalk.errors.length) why.push("uncaught: " + window.__kavunWalk.errors.join(" | "));
  if (sounding.length > 1) why.push("more than one element sounds");
  for (const el of sounding) {
    if (el === s.audioElement) {
      const fromMemory = el.currentSrc.startsWith("blob:") || el.currentSrc.includes("/held/");
      const held = fromMemory ? el.currentSrc === s.audioSrc
                                                     : active && active.audioUrl &&
                                                       fileOf(el.currentSrc) === fileOf(active.audioUrl);
      if (!held) why.push("the sound is not the active slide's track");
    } else if (el.tagName === "AUDIO") {
      why.push("an audio element other than the player's sounds");
    }
  }
  if (!s.offline && s.selectedChannelSlug !== "playlist" && s.slides.length > 0 &&
      s.activeIndex >= s.slides.length - 1) {
    why.push("the channel feed is at its end");
  }
  if (s.view === "library") {
    const panel = document.querySelector("[data-testid=library-panel]");
    const control = [...document.querySelectorAll("button[aria-label]")].some(
      (b) => openLibraryLabels.includes(b.getAttribute("aria-label")) && visible(b));
    if (!visible(panel) && !control) why.push("no way to the library at this width");
  }
  state.why = why;
  if (why.length === 0 && before.size > 0) {
    if (++good >= 2) return done({ ok: true, state });
  } else {
    good = 0;
  }
  if (Date.now() - started > 10000) return done({ ok: false, why: why.join("; "), state });
  setTimeout(look, 400);
};
look();
)JS";

// Requests the page started in the last `arguments[0]` milliseconds.
constexpr const char* kRecentRequests = R"JS(
const since = Date.now() - arguments[0];
return window.__kavunWalk.requests.filter((t) => t >= since).length;
)JS";

// Scrolls the feed by one slide as a wheel notch or an arrow key does: the page's own
// scrolling, not the engine's (`smooth` the way keys animate).
constexpr const char* kScrollFeed = R"JS(
const feed = document.querySelector("[data-testid=feed]");
if (!feed) return false;
feed.scrollBy({ top: arguments[0] * feed.clientHeight, behavior: arguments[1] });
return true;
)JS";

constexpr const char* kActiveRecord =
    "[data-testid=player-card][data-active=true] [data-testid=record]";

const std::vector<std::string> kChannels = {"background-music", "nhac-en-chill", "rap-tiktok"};
const std::vector<int> kWidths = {800, 1000, 1400};

enum class Act {
  WheelDown,
  WheelUp,
  KeyDown,
  KeyUp,
  RecordDuringLoad,
  Next,
  Previous,
  Channel,
  Shorts,
  TikTok,
  Resize,
  MediaKey,
  Services
};

struct Weighted {
  Act act;
  int weight;
};

const std::vector<Weighted> kActs = {
    {Act::WheelDown, 6},        {Act::WheelUp, 3}, {Act::KeyDown, 3},  {Act::KeyUp, 2},
    {Act::RecordDuringLoad, 3}, {Act::Next, 3},    {Act::Previous, 2}, {Act::Channel, 1},
    {Act::Shorts, 1},           {Act::TikTok, 1},  {Act::Resize, 2},   {Act::MediaKey, 3},
    {Act::Services, 1}};

unsigned env_number(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
}

class PlayerWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = player_world_unavailable(); !why.empty()) GTEST_SKIP() << why;
    world_ = std::make_unique<PlayerWorld>(scratch_.path());
    session().execute(kInstallWatch);
  }

  WebDriverSession& session() { return world_->session(); }

  // Does one step; answers what it did (for the step list) and an empty failure, or why a
  // step-specific check failed.
  std::string step(std::mt19937& random, std::string& failure) {
    std::vector<int> weights;
    for (const auto& w : kActs) weights.push_back(w.weight);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    const Act act = kActs[static_cast<size_t>(pick(random))].act;
    auto& s = session();
    switch (act) {
      case Act::WheelDown:
        s.execute(kScrollFeed, Json::array({1, "instant"}));
        return "wheel down";
      case Act::WheelUp:
        s.execute(kScrollFeed, Json::array({-1, "instant"}));
        return "wheel up";
      case Act::KeyDown:
        s.execute(kScrollFeed, Json::array({1, "smooth"}));
        return "key down";
      case Act::KeyUp:
        s.execute(kScrollFeed, Json::array({-1, "smooth"}));
        return "key up";
      case Act::RecordDuringLoad: {
        s.execute(kScrollFeed, Json::array({1, "instant"}));
        std::this_thread::sleep_for(150ms);  // past the 80 ms activation: the next track loads
        const int clicks = 1 + static_cast<int>(random() % 2);
        for (int i = 0; i < clicks; ++i) s.click(kActiveRecord);
        return "scroll and " + std::to_string(clicks) + " click(s) on the record while it loads";
      }
      case Act::Next:
        s.execute("window.__kavunPlayer.actions.advance();");
        return "next";
      case Act::Previous:
        s.execute(
            "const p = window.__kavunPlayer; p.actions.jumpTo(Math.max(0, "
            "p.store.get().activeIndex - 1));");
        return "previous";
      case Act::Channel: {
        const auto& slug = kChannels[random() % kChannels.size()];
        s.execute("window.__kavunPlayer.actions.onSelectChannel(arguments[0]);",
                  Json::array({slug}));
        return "channel " + slug;
      }
      case Act::Shorts:
      case Act::TikTok: {
        const bool shorts = act == Act::Shorts;
        s.execute(shorts ? "window.__kavunPlayer.actions.onOpenShorts();"
                         : "window.__kavunPlayer.actions.onOpenTikTok();");
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 1200));
        s.execute("window.__kavunPlayer.actions.setView('library');");
        return shorts ? "open and close Shorts" : "open and close TikTok Music";
      }
      case Act::Resize: {
        const int width = kWidths[random() % kWidths.size()];
        s.set_window_size(width, 900);
        s.wait_until("return Math.abs(window.innerWidth - " + std::to_string(width) + ") < 40;",
                     5s);
        return "width " + std::to_string(width);
      }
      case Act::MediaKey: {
        static const std::vector<std::string> keys = {"PlayPause", "Pause", "Play", "Next"};
        const auto& key = keys[random() % keys.size()];
        world_->call_players(key);
        return "media key " + key;
      }
      case Act::Services:
        return services_step(failure);
    }
    return "nothing";
  }

  // Stops the services and checks the page comes to rest, or starts them again.
  std::string services_step(std::string& failure) {
    if (!world_->services_running()) {
      world_->start_services();
      return "services started";
    }
    world_->stop_services();
    // The counter must see failed loads, or a quiet count below proves nothing.
    const Json seen = session().execute_async(kCounterSeesFailedLoads);
    if (seen.value("counted", 0) < 4) {
      failure = "the request counter saw " + seen.dump() + " of 4 failed loads";
      return "services stopped";
    }
    // One round of failures across the feed, then rest: a few seconds in, the page must be
    // nearly quiet (it sent about 55 requests a second before it learned to rest).
    std::this_thread::sleep_for(8s);
    const int all = session().execute(kRecentRequests, Json::array({8000})).get<int>();
    const int recent = session().execute(kRecentRequests, Json::array({4000})).get<int>();
    if (recent > 20) failure = std::to_string(recent) + " requests in 4 s while offline";
    return "services stopped (the counter saw " + std::to_string(seen.value("counted", 0)) +
           " of 4 failed loads of its own; then " + std::to_string(all) + " requests in 8 s, " +
           std::to_string(recent) + " in the last 4)";
  }

  ScratchDir scratch_;
  std::unique_ptr<PlayerWorld> world_;
};

// A short walk in the default run; `make soak` (scripts/soak.sh) walks thousands of steps.
TEST_F(PlayerWalkTest, APersonUsingThePlayerNeverBreaksIt) {
  const unsigned seed = env_number("KAVUN_SIM_SEED", kDefaultSeed);
  const int steps = static_cast<int>(env_number("KAVUN_SIM_STEPS", kDefaultSteps));
  std::mt19937 random(seed);
  std::vector<std::string> done;
  const auto replay = [&] {
    std::ostringstream text;
    text << "replay with KAVUN_SIM_SEED=" << seed << " KAVUN_SIM_STEPS=" << steps << "; steps:\n";
    for (size_t i = 0; i < done.size(); ++i) text << "  " << i + 1 << ". " << done[i] << "\n";
    return text.str();
  };
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < steps; ++i) {
    std::string failure;
    try {
      done.push_back(step(random, failure));
    } catch (const std::exception& error) {
      failure = std::string("the step could not be done: ") + error.what();
      done.emplace_back("(the step that threw)");
    }
    ASSERT_TRUE(failure.empty()) << failure << "\n" << replay();
    const Json check = session().execute_async(kInvariants);
    ASSERT_EQ(check.value("ok", false), true) << check.value("why", std::string()) << "\n"
                                              << check.at("state").dump() << "\n"
                                              << replay();
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  std::cout << replay() << "requests the page started: "
            << session().execute("return window.__kavunWalk.requests.length;").dump() << "\n";
  std::cout << "walk of " << steps << " steps with seed " << seed << " held in " << seconds.count()
            << " s\n";
}

}  // namespace
}  // namespace kavun::testing
