/*
 * Records each host call under one mutex and signals a condition variable on every change, so
 * tests can take snapshots from any thread or block until enough scripts arrive. Posted tasks run
 * at once on the caller's thread.
 */
#include "tests/support/recording_host.hpp"

namespace kavun::testing {

void RecordingHost::post_to_main(std::function<void()> task) { task(); }

void RecordingHost::emit_event(const std::string& event, const nlohmann::ordered_json& payload) {
  const std::lock_guard lock(mutex_);
  const std::string text = payload.dump();
  // The ordered payload is dumped once: the text keeps member order for checks on serialisation,
  // while the parsed copy serves lookups.
  events_.push_back({event, nlohmann::json::parse(text), text});
  changed_.notify_all();
}

void RecordingHost::eval_in_main_window(const std::string& script) {
  const std::lock_guard lock(mutex_);
  scripts_.push_back(script);
  changed_.notify_all();
}

Status<> RecordingHost::open_in_browser(const std::string& url) {
  {
    const std::lock_guard lock(mutex_);
    opened_urls_.push_back(url);
  }
  // The callback runs after the lock is released, so it may call back into this recorder;
  // std::mutex is not recursive and would deadlock.
  return on_open ? on_open(url) : Status<>(Done{});
}

void RecordingHost::exit_app(int code) {
  const std::lock_guard lock(mutex_);
  exit_code_ = code;
  changed_.notify_all();
}

std::vector<RecordingHost::Event> RecordingHost::events() const {
  const std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingHost::scripts() const {
  const std::lock_guard lock(mutex_);
  return scripts_;
}

std::vector<std::string> RecordingHost::opened_urls() const {
  const std::lock_guard lock(mutex_);
  return opened_urls_;
}

std::optional<int> RecordingHost::exit_code() const {
  const std::lock_guard lock(mutex_);
  return exit_code_;
}

bool RecordingHost::wait_for_scripts(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return scripts_.size() >= count; });
}

}  // namespace kavun::testing
