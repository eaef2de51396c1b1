/*
 * Starts WebKitWebDriver as a child process on a free port, polls its status endpoint until it
 * answers, then opens a session whose browser binary is the program run with --automation. Every
 * command goes through request, which posts JSON to the local driver, unwraps the reply's value,
 * and turns transport failures and non-200 replies into exceptions. Unless the caller names a bus,
 * the session gets a private D-Bus bus. Destruction deletes the session on the driver, then
 * destroys the driver process before the bus.
 */
#include "tests/support/webdriver.hpp"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace kavun::testing {

using Json = nlohmann::json;

bool display_available() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

WebDriverSession::WebDriverSession(const std::filesystem::path& program,
                                   const std::map<std::string, std::string>& environment,
                                   const std::filesystem::path& log_file)
    : port_(free_port()), log_file_(log_file) {
  auto variables = environment;
  if (!variables.contains("DBUS_SESSION_BUS_ADDRESS")) {
    // The bus folder sits beside the log and is named after it: driver.log gives driver.log.bus.
    const auto folder = log_file.parent_path() / (log_file.filename().string() + ".bus");
    std::filesystem::create_directories(folder);
    bus_ = std::make_unique<SessionBus>(folder);
    variables["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
  }
  // The driver hands its own environment to the program it starts.
  driver_ = std::make_unique<ChildProcess>(
      "/usr/bin/WebKitWebDriver", std::vector<std::string>{"--port=" + std::to_string(port_)},
      variables, log_file);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (true) {
    // A fresh client on each try; a refused connection gives an empty result and the loop sleeps
    // 100 ms, throwing after 20 s.
    httplib::Client probe("127.0.0.1", port_);
    if (auto status = probe.Get("/status"); status && status->status == 200) break;
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("WebKitWebDriver did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // W3C capabilities: alwaysMatch carries the WebKitGTK browser options naming the binary and its
  // arguments.
  const Json capabilities = {{"capabilities",
                              {{"alwaysMatch",
                                {{"webkitgtk:browserOptions",
                                  {{"binary", program.string()}, {"args", {"--automation"}}}}}}}}};
  const Json reply = request("POST", "/session", capabilities);
  session_ = reply.at("sessionId").get<std::string>();
}

WebDriverSession::~WebDriverSession() {
  if (!session_.empty()) {
    try {
      request("DELETE", "/session/" + session_, Json::object());
    } catch (...) {
      // The program may already have ended; the driver goes with the session anyway.
    }
  }
}

Json WebDriverSession::request(const std::string& method, const std::string& path,
                               const Json& body) {
  httplib::Client client("127.0.0.1", port_);
  // A 60 s read timeout, since a script, such as an asynchronous wait, can hold the reply open for
  // a long time.
  client.set_read_timeout(60, 0);
  httplib::Result result = method == "GET" ? client.Get(path)
                           : method == "DELETE"
                               ? client.Delete(path)
                               : client.Post(path, body.dump(), "application/json");
  if (!result) {
    throw std::runtime_error("WebDriver request failed: " + path + " (" +
                             httplib::to_string(result.error()) + "); the program's log ends:\n" +
                             log_tail());
  }
  // Parsing with exceptions off gives a discarded value on bad JSON, which the checks below treat
  // as having no value.
  const Json reply = Json::parse(result->body, nullptr, false);
  if (result->status != 200) {
    // A W3C error body has the shape {"value":{"error":...}}; without that shape the code stays
    // empty.
    const std::string code = reply.is_object() && reply.contains("value") &&
                                     reply["value"].is_object() && reply["value"].contains("error")
                                 ? reply["value"].value("error", std::string())
                                 : std::string();
    throw WebDriverError(code, "WebDriver " + path + ": " + result->body);
  }
  // Successful W3C replies wrap the result in value; any other shape is returned whole.
  return reply.is_object() && reply.contains("value") ? reply["value"] : reply;
}

// The last lines of the driver's log, where the program's own messages go: what it was doing
// when the driver stopped answering.
std::string WebDriverSession::log_tail() const {
  std::ifstream in(log_file_);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    // Keeps a sliding window of the last 30 lines, so memory stays bounded however long the log
    // is.
    if (lines.size() > 30) lines.pop_front();
  }
  std::string tail;
  for (const auto& line : lines) tail += line + "\n";
  return tail;
}

Json WebDriverSession::execute(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", script}, {"args", args}});
}

Json WebDriverSession::execute_async(const std::string& script, const Json& args) {
  return request("POST", "/session/" + session_ + "/execute/async",
                 {{"script", script}, {"args", args}});
}

std::string WebDriverSession::current_url() {
  return request("GET", "/session/" + session_ + "/url", Json::object()).get<std::string>();
}

bool WebDriverSession::wait_until(const std::string& script, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // WebDriverError is a runtime_error, so script errors and failed requests alike are retried
    // until the deadline.
    try {
      // Only a literal JSON true counts; truthy values such as 1 or a non-empty string do not.
      if (execute(script) == Json(true)) return true;
    } catch (const std::runtime_error&) {
      // The page may be between documents.
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

void WebDriverSession::close_window() {
  request("DELETE", "/session/" + session_ + "/window", Json::object());
}

void WebDriverSession::set_window_size(int width, int height) {
  request("POST", "/session/" + session_ + "/window/rect", {{"width", width}, {"height", height}});
}

void WebDriverSession::click(const std::string& css_selector) {
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    const Json found = request("POST", "/session/" + session_ + "/element",
                               {{"using", "css selector"}, {"value", css_selector}});
    // The reply is an object with a single member whose value is the element id, so the code reads
    // that value without naming its key.
    const std::string element = found.begin().value().get<std::string>();
    try {
      request("POST", "/session/" + session_ + "/element/" + element + "/click", Json::object());
      return;
    } catch (const WebDriverError& error) {
      // React may replace the element between the find and the click, or the element found
      // may be on its way into view (a scroll still settling): a person's pointer lands on
      // what is there a moment later.
      const bool moving =
          error.code() == "stale element reference" || error.code() == "element not interactable";
      // Other errors, and the fifth failure, propagate; each retry looks the element up afresh.
      if (!moving || attempt == kAttempts) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
}

}  // namespace kavun::testing
