#pragma once
// A small WebDriver client for WebKitWebDriver driving build/kavun-music in its automation
// mode, so end-to-end tests act in the real window.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tests/support/child_process.hpp"
#include "tests/support/session_bus.hpp"

namespace kavun::testing {

// A command the driver answered with an error; `code()` is the WebDriver error code
// ("stale element reference", "no such element", ...).
class WebDriverError : public std::runtime_error {
 public:
  WebDriverError(std::string code, const std::string& what)
      : std::runtime_error(what), code_(std::move(code)) {}
  [[nodiscard]] const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class WebDriverSession {
 public:
  // Starts WebKitWebDriver and a session running `program --automation` with `environment`
  // (HOME and the like) added to the program's environment. Throws on failure.
  WebDriverSession(const std::filesystem::path& program,
                   const std::map<std::string, std::string>& environment,
                   const std::filesystem::path& log_file);
  ~WebDriverSession();

  // Runs a script in the page and answers its return value.
  nlohmann::json execute(const std::string& script,
                         const nlohmann::json& args = nlohmann::json::array());
  // Runs a script whose last argument is a callback taking the result.
  nlohmann::json execute_async(const std::string& script,
                               const nlohmann::json& args = nlohmann::json::array());
  std::string current_url();
  // Polls `script` until it returns true or `limit` passes; answers whether it did.
  bool wait_until(const std::string& script, std::chrono::milliseconds limit);
  // Closes the main window through the driver.
  void close_window();
  // Resizes the main window (the window manager may adjust it within the window's limits).
  void set_window_size(int width, int height);
  // Clicks the first element matching a CSS selector as a person's pointer does (a gesture).
  // An element the page drew again between the find and the click, or not yet in view, is
  // found again after 200 ms (five tries at most).
  void click(const std::string& css_selector);

 private:
  nlohmann::json request(const std::string& method, const std::string& path,
                         const nlohmann::json& body);
  [[nodiscard]] std::string log_tail() const;

  unsigned short port_;
  std::filesystem::path log_file_;  // the driver's and the program's output
  // The program's own session bus, unless the test names one: an instance of an earlier test
  // still ending must not be taken for a running instance of this one.
  std::unique_ptr<SessionBus> bus_;
  std::unique_ptr<ChildProcess> driver_;
  std::string session_;
};

// True when tests can open windows here.
bool display_available();

}  // namespace kavun::testing
