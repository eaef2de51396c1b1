/*
 * Helpers for driving the real program: one builds an environment rooted in a scratch home, one
 * starts a WebDriver session and waits for the player engine to appear, and one runs an
 * asynchronous page script that reports whether a media element is really playing.
 */
#include "tests/support/player_session.hpp"

#include <chrono>

namespace kavun::testing {
namespace {

// Polls every 100 ms. The element counts as playing only once its currentTime has moved more than
// 0.5 s past the first time seen while it stayed error-free, unpaused and on a new source; any
// lapse resets that baseline. Either result carries the element's state.
constexpr const char* kAwaitMediaPlaying = R"JS(
const [selector, previous, limit, done] = arguments;
const started = Date.now();
let first = null;
const look = () => {
  const el = document.querySelector(selector);
  const seen = el ? { src: el.currentSrc, error: el.error ? el.error.code : null, paused: el.paused,
                      muted: el.muted, volume: el.volume, time: el.currentTime } : { missing: true };
  if (el && !el.error && !el.paused && el.currentSrc !== previous) {
    if (first === null) first = el.currentTime;
    else if (el.currentTime > first + 0.5) return done({ playing: true, ...seen });
  } else {
    first = null;
  }
  if (Date.now() - started > limit) return done({ playing: false, ...seen });
  setTimeout(look, 100);
};
look();
)JS";

}  // namespace

nlohmann::json await_media_playing(WebDriverSession& session, const std::string& selector,
                                   int limit_ms, const std::string& previous_source) {
  // The array order must match the script's destructuring; the driver appends the callback, which
  // the script receives as `done`.
  return session.execute_async(kAwaitMediaPlaying,
                               nlohmann::json::array({selector, previous_source, limit_ms}));
}

std::map<std::string, std::string> scratch_home_environment(const std::filesystem::path& home,
                                                            const std::string& bus_address) {
  std::map<std::string, std::string> environment{
      {"HOME", home.string()},
      {"XDG_DATA_HOME", (home / ".local/share").string()},
      {"XDG_STATE_HOME", (home / ".local/state").string()},
      {"XDG_CONFIG_HOME", (home / ".config").string()},
      {"XDG_CACHE_HOME", (home / ".cache").string()},
      {"NO_AT_BRIDGE", "1"}};
  // With an empty address the variable stays unset, so WebDriverSession starts a bus of its own.
  if (!bus_address.empty()) environment["DBUS_SESSION_BUS_ADDRESS"] = bus_address;
  return environment;
}

std::unique_ptr<WebDriverSession> start_player_session(
    const std::filesystem::path& program, const std::map<std::string, std::string>& environment,
    const std::filesystem::path& log) {
  auto session = std::make_unique<WebDriverSession>(program, environment, log);
  if (!session->wait_until("return window.__kavunPlayer !== undefined;",
                           std::chrono::seconds(60))) {
    return nullptr;
  }
  return session;
}

}  // namespace kavun::testing
