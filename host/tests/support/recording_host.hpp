#pragma once
// A HostServices stand-in for tests: records every event, script and opened link, and lets a
// test wait for them. Safe to call from any thread.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bridge/host_services.hpp"

namespace kavun::testing {

class RecordingHost : public bridge::HostServices {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
    std::string payload_text;  // as serialised by the host, members in their order
  };

  // Called for each open_in_browser; answers its outcome. Defaults to success.
  std::function<Status<>(const std::string& url)> on_open;

  void post_to_main(std::function<void()> task) override;
  void emit_event(const std::string& event, const nlohmann::ordered_json& payload) override;
  void eval_in_main_window(const std::string& script) override;
  Status<> open_in_browser(const std::string& url) override;
  void exit_app(int code) override;

  std::vector<Event> events() const;
  std::vector<std::string> scripts() const;
  std::vector<std::string> opened_urls() const;
  std::optional<int> exit_code() const;

  // Waits until at least `count` scripts were evaluated; false when `limit` passed first.
  bool wait_for_scripts(size_t count, std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
  std::vector<std::string> scripts_;
  std::vector<std::string> opened_urls_;
  std::optional<int> exit_code_;
};

}  // namespace kavun::testing
