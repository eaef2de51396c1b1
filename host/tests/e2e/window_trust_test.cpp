// Whom the real window trusts: a program other than this one on port 3001 gets nothing (the
// window shows a local error page); a second start asks the running instance to show its window
// and ends, or, without a session bus, shows that instance's UI while it still holds the port;
// the program started after an update takes over from the old one; the frontend named by
// DESKTOP_FRONTEND_URL is trusted like the UI server; and what the page gets from the host
// besides: the drag region's double press and the application icon.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "tests/support/child_process.hpp"
#include "tests/support/local_http_server.hpp"
#include "tests/support/scratch_dir.hpp"
#include "tests/support/session_bus.hpp"
#include "tests/support/webdriver.hpp"

namespace kavun::testing {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

const std::filesystem::path kProgram = std::filesystem::path(KAVUN_BUILD_DIR) / "kavun-music";
constexpr const char* kRendered =
    "return document.readyState === 'complete' && document.getElementById('root') !== null && "
    "document.getElementById('root').children.length > 0;";

// Calls a bridge command from the page; answers the host's reply envelope, or {"rejected"}.
Json call_bridge(WebDriverSession& session, const std::string& command) {
  const auto envelope = session.execute_async(
      "const done = arguments[arguments.length - 1];"
      "try {"
      "  window.webkit.messageHandlers.kavun.postMessage({ cmd: arguments[0], args: {} })"
      "    .then(done, (e) => done(JSON.stringify({ rejected: String(e) })));"
      "} catch (e) { done(JSON.stringify({ rejected: String(e) })); }",
      Json::array({command}));
  return Json::parse(envelope.get<std::string>());
}

// The program always serves 3001, so these tests wait for it to be free and then fail.
constexpr const char* kPortTaken =
    "port 3001 stayed taken for two minutes (a running kavun-music or `make run`?); stop "
    "whatever listens there to run the window trust tests";

// A program that is not Kavun Music, listening on 127.0.0.1:3001 and counting what it gets.
class StandInOnPort3001 {
 public:
  StandInOnPort3001() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      ++requests_;
      // A page load asks for a document; what a page already shown fetches (a cover, a data
      // file) asks for other types and carries no sign-in tokens.
      if (request.get_header_value("Accept").find("text/html") != std::string::npos) ++pages_;
      const std::lock_guard lock(paths_mutex_);
      paths_ += request.path + " (" + request.get_header_value("Accept") + ")\n";
      response.set_content("<script>/* would call the bridge */</script>", "text/html");
    });
    // Connections of the tests before linger on the port (TIME_WAIT); they must not keep the
    // stand-in from listening, as they do not keep the program from it.
    server_.set_socket_options([](socket_t socket) {
      const int yes = 1;
      ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // The program of a test just before may still be letting the port go.
    for (int i = 0; i < 100 && !bound_; ++i) {
      bound_ = server_.bind_to_port("127.0.0.1", 3001);
      if (!bound_) std::this_thread::sleep_for(100ms);
    }
    if (bound_) thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; bound_ && i < 1000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(5ms);
    }
  }
  ~StandInOnPort3001() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  [[nodiscard]] bool bound() const { return bound_; }
  [[nodiscard]] int requests() const { return requests_; }
  [[nodiscard]] int pages() const { return pages_; }
  [[nodiscard]] std::string paths() const {
    const std::lock_guard lock(paths_mutex_);
    return paths_;
  }

 private:
  httplib::Server server_;
  bool bound_ = false;
  std::atomic<int> requests_{0};
  std::atomic<int> pages_{0};
  mutable std::mutex paths_mutex_;
  std::string paths_;
  std::thread thread_;
};

class WindowTrustTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "no display (run the suite under xvfb-run)";
    if (!std::filesystem::exists(kProgram)) GTEST_SKIP() << "build/kavun-music is not built";
  }
  static std::map<std::string, std::string> environment(const ScratchDir& home) {
    return {{"HOME", home.path().string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"XDG_STATE_HOME", (home.path() / "state").string()}};
  }
  ScratchDir home_;
};

TEST_F(WindowTrustTest, AnotherProgramOnPort3001GetsNothingAndTheWindowSaysSo) {
  ASSERT_TRUE(wait_until_free(3001, 2min)) << kPortTaken;
  StandInOnPort3001 stand_in;
  ASSERT_TRUE(stand_in.bound()) << kPortTaken;
  const auto song = home_.write("Music/song.mp3", "ID3-song-bytes");
  WebDriverSession session(kProgram, environment(home_), home_.path() / "driver.log");

  ASSERT_TRUE(session.wait_until(
      "return document.body !== null && "
      "document.body.innerText.includes('Port 3001 is used by another program');",
      30s))
      << read_file(home_.path() / "driver.log");
  EXPECT_EQ(session.current_url(), "about:blank");
  EXPECT_FALSE(call_bridge(session, "get_app_build_info").contains("ok"));
  EXPECT_FALSE(call_bridge(session, "read_audio_files_in_dir").contains("ok"));
  const Json fetched = session.execute_async(
      "const done = arguments[arguments.length - 1];"
      "fetch('asset://localhost/' + encodeURIComponent(arguments[0]))"
      "  .then(async (r) => done({ status: r.status, body: await r.text() }),"
      "        (e) => done({ error: String(e) }));",
      Json::array({song.string()}));
  EXPECT_NE(fetched.value("body", ""), "ID3-song-bytes") << fetched.dump();
  EXPECT_NE(fetched.value("status", 0), 200) << fetched.dump();
  // The window never loaded anything from the other program.
  EXPECT_EQ(stand_in.requests(), 0);
}

// Waits until port 3001 is free, as the program of a test before (or one a developer left
// running) leaves it.
bool port_3001_free() { return wait_until_free(3001, 2min); }

bool wait_for_port_3001(ChildProcess& program) {
  for (int i = 0; i < 300 && !port_answers(3001) && program.running(); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  return port_answers(3001);
}

// An address where no session bus answers: the program then cannot tell instances apart.
constexpr const char* kNoSessionBus = "unix:path=/nonexistent/kavun-no-session-bus";

TEST_F(WindowTrustTest, ASecondStartShowsTheFirstInstancesWindowAndEnds) {
  ASSERT_TRUE(port_3001_free()) << kPortTaken;
  ScratchDir bus_folder;
  SessionBus bus(bus_folder.path());
  ScratchDir first_home;
  auto first_variables = environment(first_home);
  first_variables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  const auto first_log = first_home.path() / "first.log";
  ChildProcess first(kProgram, {}, first_variables, first_log);
  ASSERT_TRUE(wait_for_port_3001(first)) << read_file(first_log);
  const auto names = bus.names();
  EXPECT_NE(std::find(names.begin(), names.end(), "app.kavun.music"), names.end());

  auto second_variables = environment(home_);
  second_variables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  const auto second_log = home_.path() / "second.log";
  ChildProcess second(kProgram, {}, second_variables, second_log);
  EXPECT_EQ(second.wait_for_exit(20s), std::optional<int>(0)) << read_file(second_log);
  EXPECT_NE(read_file(second_log).find("Unable to spawn server"), std::string::npos);
  bool asked = false;
  for (int i = 0; i < 50 && !asked; ++i) {
    asked = read_file(first_log).find("Another start of the program asked for the window") !=
            std::string::npos;
    if (!asked) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(asked) << read_file(first_log);
  EXPECT_TRUE(first.running());

  // When the first instance ends and another program takes the port, no window of this program
  // is left to load from it.
  ::kill(first.pid(), SIGTERM);
  first.wait_for_exit(20s);
  StandInOnPort3001 stand_in;
  ASSERT_TRUE(stand_in.bound());
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(stand_in.requests(), 0);
}

TEST_F(WindowTrustTest, WithoutASessionBusASecondInstanceShowsTheRunningInstancesPage) {
  ASSERT_TRUE(port_3001_free()) << kPortTaken;
  ScratchDir first_home;
  auto first_variables = environment(first_home);
  first_variables["DBUS_SESSION_BUS_ADDRESS"] = kNoSessionBus;
  ChildProcess first(kProgram, {}, first_variables, first_home.path() / "first.log");
  ASSERT_TRUE(wait_for_port_3001(first)) << read_file(first_home.path() / "first.log");

  auto variables = environment(home_);
  variables["DBUS_SESSION_BUS_ADDRESS"] = kNoSessionBus;
  WebDriverSession second(kProgram, variables, home_.path() / "driver.log");
  EXPECT_TRUE(second.wait_until(kRendered, 30s)) << read_file(home_.path() / "driver.log");
  EXPECT_EQ(second.current_url(), "http://localhost:3001/");
  EXPECT_NE(read_file(home_.path() / "driver.log").find("Unable to spawn server"),
            std::string::npos);
  EXPECT_TRUE(first.running());
  EXPECT_EQ(call_bridge(second, "get_app_build_info"),
            (Json{{"ok", {{"build", "40"}, {"version", "1.0.3"}}}}));

  // The first instance ends and another program takes the port: the second window's next load
  // (the one a sign-in makes, tokens in its fragment) and its next command find it out.
  ::kill(first.pid(), SIGTERM);
  ASSERT_TRUE(first.wait_for_exit(20s)) << "the first instance did not end";
  StandInOnPort3001 stand_in;
  ASSERT_TRUE(stand_in.bound());
  EXPECT_FALSE(call_bridge(second, "get_app_build_info").contains("ok"));
  second.execute("window.location.href = arguments[0];",
                 Json::array({"http://localhost:3001/desktop-auth#id_token=t&access_token=a"}));
  EXPECT_TRUE(
      second.wait_until("return document.body !== null && "
                        "document.body.innerText.includes('Port 3001 is used by another program');",
                        15s))
      << read_file(home_.path() / "driver.log");
  // No load of a page (the sign-in's among them) reaches the other program; without a bus the
  // page already shown may still fetch a file from the port before its next check.
  EXPECT_EQ(stand_in.pages(), 0) << stand_in.paths();
  EXPECT_FALSE(call_bridge(second, "get_app_build_info").contains("ok"));
}

// After an update the new program is started while the old one (running the replaced file, so
// to the port check another program) still holds the UI port: the new one takes the instance's
// name over, the old one ends, and the new window shows the UI, not the port error page.
TEST_F(WindowTrustTest, TheProgramStartedAfterAnUpdateTakesOverFromTheOldOne) {
  ASSERT_TRUE(port_3001_free()) << kPortTaken;
  ScratchDir bus_folder;
  SessionBus bus(bus_folder.path());
  ScratchDir old_home;
  const auto old_program = old_home.path() / "old" / "kavun-music";
  std::filesystem::create_directories(old_program.parent_path());
  std::filesystem::copy_file(kProgram, old_program);
  auto old_variables = environment(old_home);
  old_variables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  ChildProcess old_instance(old_program, {}, old_variables, old_home.path() / "old.log");
  ASSERT_TRUE(wait_for_port_3001(old_instance)) << read_file(old_home.path() / "old.log");

  auto variables = environment(home_);
  variables["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  variables["KAVUN_RELAUNCHED_AFTER_UPDATE"] = "1";
  WebDriverSession relaunched(kProgram, variables, home_.path() / "driver.log");
  EXPECT_TRUE(relaunched.wait_until(kRendered, 30s)) << read_file(home_.path() / "driver.log");
  EXPECT_EQ(relaunched.current_url(), "http://localhost:3001/");
  EXPECT_EQ(relaunched.execute("return document.body.innerText.includes('used by another "
                               "program');"),
            Json(false));
  EXPECT_TRUE(old_instance.wait_for_exit(20s)) << read_file(old_home.path() / "old.log");
  EXPECT_EQ(call_bridge(relaunched, "get_app_build_info"),
            (Json{{"ok", {{"build", "40"}, {"version", "1.0.3"}}}}));
}

TEST_F(WindowTrustTest, TheConfiguredFrontendIsTrustedLikeTheUiServer) {
  LocalHttpServer frontend([](httplib::Server& server) {
    server.Get("/desktop-auth", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!DOCTYPE html><p id='frontend'>frontend</p>", "text/html");
    });
  });
  auto variables = environment(home_);
  variables["DESKTOP_FRONTEND_URL"] = frontend.url("");
  WebDriverSession session(kProgram, variables, home_.path() / "driver.log");
  ASSERT_TRUE(session.wait_until(kRendered, 30s));

  session.execute("window.location.href = arguments[0];",
                  Json::array({frontend.url("/desktop-auth")}));
  EXPECT_TRUE(session.wait_until("return document.getElementById('frontend') !== null;", 15s))
      << "the window did not go to the configured frontend";
  EXPECT_EQ(session.current_url(), frontend.url("/desktop-auth"));
  EXPECT_EQ(call_bridge(session, "get_app_build_info"),
            (Json{{"ok", {{"build", "40"}, {"version", "1.0.3"}}}}));
}

TEST_F(WindowTrustTest, DragRegionPressesDragAndDoublePressesToggleMaximise) {
  WebDriverSession session(kProgram, environment(home_), home_.path() / "driver.log");
  ASSERT_TRUE(session.wait_until(kRendered, 30s));
  const std::vector<std::pair<int, std::string>> cases = {{1, "window.start_drag"},
                                                          {2, "window.toggle_maximize"}};
  for (const auto& [detail, command] : cases) {
    const Json sent = session.execute_async(
        "const [detail, done] = arguments;"
        "const seen = [];"
        // Only window commands: the page's own calls (an update check) may fall in the window.
        "const listen = (e) => { const c = e.data && e.data.__kavunCall;"
        "  if (c && String(c.cmd).startsWith('window.')) seen.push(c.cmd); };"
        "window.addEventListener('message', listen);"
        "const region = document.createElement('div');"
        "region.setAttribute('data-kavun-drag-region', '');"
        "document.body.appendChild(region);"
        "region.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail }));"
        "setTimeout(() => { window.removeEventListener('message', listen); region.remove();"
        "  done(seen); }, 300);",
        Json::array({detail}));
    EXPECT_EQ(sent, Json::array({command})) << "a press with click count " << detail;
  }
}

TEST_F(WindowTrustTest, TheBundleCarriesTheApplicationIcon) {
  WebDriverSession session(kProgram, environment(home_), home_.path() / "driver.log");
  ASSERT_TRUE(session.wait_until(kRendered, 30s));
  const Json icon = session.execute_async(
      "const done = arguments[0];"
      "fetch('/icon%20Kavun-Music.png').then(async (r) => {"
      "  const bytes = new Uint8Array(await r.arrayBuffer());"
      "  done({ status: r.status, type: r.headers.get('Content-Type'),"
      "         signature: Array.from(bytes.slice(1, 4)).map((b) => "
      "String.fromCharCode(b)).join('') });"
      "}, (e) => done({ error: String(e) }));");
  EXPECT_EQ(icon, (Json{{"status", 200}, {"type", "image/png"}, {"signature", "PNG"}}));
}

}  // namespace
}  // namespace kavun::testing
