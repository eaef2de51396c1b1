#pragma once
// Keeps the window's page alive: a page that stops answering is restarted, and a page whose
// web process ended (a crash, the system's memory limit) is loaded again.
//
// The web view's media pipeline can lock the page's main thread for good (its loading threads
// wait on that thread while it waits on them), and then nothing on the page runs again: no
// timers, no events, no sound. Without this watch a person would look at a dead window until
// they closed it. The watch asks the page a trivial question every few seconds; a page that
// leaves it unanswered past a limit has its web process ended, and the ended process's page
// is loaded again, fresh.
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <deque>

namespace kavun::platform::linux_shell {

// How many restarts a page gets within a window of time: a page that dies again at once after
// each load would otherwise be reloaded forever, burning the processor.
class RestartBudget {
 public:
  RestartBudget(unsigned restarts, std::chrono::milliseconds window);

  // Whether a restart at `now` (monotonic milliseconds) is still within the budget; a granted
  // restart is counted.
  bool grant(std::int64_t now_ms);

 private:
  unsigned restarts_;
  std::chrono::milliseconds window_;
  std::deque<std::int64_t> granted_;
};

// Whether a question asked at `asked_ms` and still unanswered at `now_ms` means the page has
// stopped answering.
bool page_stopped_answering(std::int64_t asked_ms, std::int64_t now_ms,
                            std::chrono::milliseconds limit);

class PageWatch {
 public:
  // How often the page is asked, and how long it may take to answer.
  static constexpr std::chrono::seconds kAskEvery{5};
  static constexpr std::chrono::seconds kAnswerLimit{10};

  // Watches `view` from now on. Main thread only; the view must outlive the watch.
  explicit PageWatch(WebKitWebView* view);
  ~PageWatch();
  PageWatch(const PageWatch&) = delete;
  PageWatch& operator=(const PageWatch&) = delete;

 private:
  static gboolean on_tick(gpointer self);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer self);
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self);

  void tick();
  void ask();

  WebKitWebView* view_;
  GCancellable* cancellable_;
  guint timer_ = 0;
  gulong terminated_handler_ = 0;
  // When the question still waiting for its answer was asked (monotonic ms), or -1.
  std::int64_t asked_ms_ = -1;
  RestartBudget budget_{3, std::chrono::minutes(2)};
};

}  // namespace kavun::platform::linux_shell
