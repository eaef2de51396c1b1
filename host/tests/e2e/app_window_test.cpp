// Starts the real program under the display the tests run on and checks, through
// WebKitWebDriver, what the page sees: its policy, the desktop flag and the bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::filesystem::path kProgram = std::filesystem::path(KAVUN_BUILD_DIR) / "kavun-music";

// Calls a bridge command from the page and answers the host's reply envelope.
Json call_bridge(WebDriverSession& session, const std::string& command) {
  const auto envelope = session.execute_async(
      "const done = arguments[arguments.length - 1];"
      "window.webkit.messageHandlers.kavun.postMessage({ cmd: arguments[0], args: {} })"
      "  .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));",
      Json::array({command}));
  return Json::parse(envelope.get<std::string>());
}

class AppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
  }
  ScratchDir home_;
  std::map<std::string, std::string> environment() const {
    return {{"HOME", home_.path().string()},
            {"XDG_DATA_HOME", (home_.path() / "data").string()},
            {"XDG_STATE_HOME", (home_.path() / "state").string()}};
  }
};

TEST_F(AppWindowTest, PageLoadsUnderItsPolicyAndTalksToTheHost) {
  WebDriverSession session(kProgram, environment(), home_.path() / "driver.log");
  ASSERT_TRUE(
      session.wait_until("return document.readyState === 'complete' && "
                         "document.getElementById('root') !== null && "
                         "document.getElementById('root').children.length > 0;",
                         30s))
      << "the bundle's own scripts did not render the page";
  EXPECT_EQ(session.current_url(), "http://localhost:3001/");
  EXPECT_EQ(session.execute("return window.__DESKTOP_HOST__;"), Json(true));
  EXPECT_EQ(session.execute("return Array.isArray(window.__ZEMORA_ERRORS__);"), Json(true));

  // An inline script that is not part of the bundle is refused by the policy.
  EXPECT_EQ(session.execute("const s = document.createElement('script');"
                            "s.textContent = 'window.__injected = true;';"
                            "document.body.appendChild(s);"
                            "return window.__injected === undefined;"),
            Json(true));

  EXPECT_EQ(call_bridge(session, "get_app_build_info"),
            (Json{{"ok", {{"build", "40"}, {"version", "1.0.3"}}}}));
  EXPECT_EQ(call_bridge(session, "no_such_command"),
            (Json{{"error", "Command no_such_command not found"}}));
  EXPECT_EQ(call_bridge(session, "window.close"),
            (Json{{"error", "Command window.close not allowed by ACL"}}));

  // A frame inside the page cannot reach the bridge: it is offered to the top frame only.
  EXPECT_EQ(session.execute_async(
                "const done = arguments[0];"
                "const frame = document.createElement('iframe');"
                "frame.srcdoc = '<p>x</p>';"
                "frame.onload = () => done(frame.contentWindow.webkit?.messageHandlers?.kavun === "
                "undefined);"
                "document.body.appendChild(frame);"),
            Json(true));

  // "asset" URLs reach files in the home folder, with ranges, and nothing outside it.
  const auto song = home_.write("Music/song.mp3", "ID3-song-bytes");
  const std::string fetch_script =
      "const done = arguments[arguments.length - 1];"
      "fetch('asset://localhost/' + encodeURIComponent(arguments[0]), { headers: arguments[1] })"
      "  .then(async (r) => done({ status: r.status, body: await r.text(),"
      "                            range: r.headers.get('Content-Range') }),"
      "        (e) => done({ error: String(e) }));";
  EXPECT_EQ(session.execute_async(fetch_script, Json::array({song.string(), Json::object()})),
            (Json{{"status", 200}, {"body", "ID3-song-bytes"}, {"range", nullptr}}));
  EXPECT_EQ(
      session.execute_async(fetch_script, Json::array({song.string(), {{"Range", "bytes=4-7"}}})),
      (Json{{"status", 206}, {"body", "song"}, {"range", "bytes 4-7/14"}}));
  const auto outside =
      session.execute_async(fetch_script, Json::array({"/etc/hostname", Json::object()}));
  EXPECT_EQ(outside.value("status", 0), 403) << outside.dump();
  // The web view's own profile (local storage with the sign-in session) is in the data folder,
  // which lies in the home folder here; only the copied playlist files of that folder are served.
  const auto profile_file = home_.write("data/app.kavun.music/webview/localstorage/probe", "s");
  const auto profile =
      session.execute_async(fetch_script, Json::array({profile_file.string(), Json::object()}));
  EXPECT_EQ(profile.value("status", 0), 403) << profile.dump();

  // The main window does not leave the application's origin.
  session.execute("window.location.href = 'http://127.0.0.1:9/elsewhere';");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(session.current_url(), "http://localhost:3001/");

  // A second instance without a session bus finds port 3001 taken, says so, and still runs
  // (with a bus it ends at once: window_trust_test).
  ScratchDir second_home;
  const auto second_log = second_home.path() / "second.log";
  ChildProcess second(kProgram, {},
                      {{"HOME", second_home.path().string()},
                       {"XDG_DATA_HOME", (second_home.path() / "data").string()},
                       {"XDG_STATE_HOME", (second_home.path() / "state").string()},
                       {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kavun-no-bus"}},
                      second_log);
  bool reported = false;
  for (int i = 0; i < 100 && !reported; ++i) {
    std::this_thread::sleep_for(100ms);
    reported = read_file(second_log).find("Unable to spawn server") != std::string::npos;
  }
  EXPECT_TRUE(reported) << read_file(second_log);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(second.running()) << "the second instance ended: " << read_file(second_log);
}

// A page whose main thread locks up for good (as the web view's media pipeline can make it) is
// restarted by the host: the window comes back to a fresh page instead of staying dead.
TEST_F(AppWindowTest, APageThatStopsAnsweringIsLoadedAgain) {
  const auto log = home_.path() / "driver.log";
  WebDriverSession session(kProgram, environment(), log);
  const std::string ready =
      "return document.readyState === 'complete' && document.getElementById('root') !== null && "
      "document.getElementById('root').children.length > 0;";
  ASSERT_TRUE(session.wait_until(ready, 30s));
  session.execute("setTimeout(() => { for (;;) {} }, 100); return 0;");

  // The driver is left alone while the page is locked (a script call would wait for it), and
  // it ends its session once the page's process has gone; the program's log shows the restart
  // and the fresh page's first line.
  const auto restarted = [&] {
    const std::string text = read_file(log);
    const auto restart = text.find("loading the page again");
    return restart != std::string::npos &&
           text.find("desktop runtime active", restart) != std::string::npos;
  };
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!restarted() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(250ms);
  ASSERT_TRUE(restarted()) << "the page was not restarted: " << read_file(log);
  EXPECT_NE(read_file(log).find("The page has not answered"), std::string::npos) << read_file(log);
}

}  // namespace
}  // namespace kavun::testing
