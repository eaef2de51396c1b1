/*
 * Polls a web view's page with a trivial script on a GLib timer, and ends its web process when no
 * answer comes within a limit. Whenever that process ends, the page is reloaded, within a
 * sliding-window budget. Each tick either asks a question or judges the pending one; asked_ms_
 * ties the two together and is cleared by an answer, by a restart or by a termination. A
 * cancellable that lives as long as the watch keeps late answers from reaching a destroyed watch.
 */
#include "platform/linux/page_watch.hpp"

#include "common/logging.hpp"

namespace kavun::platform::linux_shell {

RestartBudget::RestartBudget(unsigned restarts, std::chrono::milliseconds window)
    : restarts_(restarts), window_(window) {}

// Grants older than the window are dropped first, then the restart is admitted while fewer than
// restarts_ remain. With 3 in 2 minutes, grants at 0, 10 and 20 s refuse one at 60 s; at 120 s the
// 0 s grant has aged out and one is granted again.
bool RestartBudget::grant(std::int64_t now_ms) {
  while (!granted_.empty() && now_ms - granted_.front() >= window_.count()) granted_.pop_front();
  if (granted_.size() >= restarts_) return false;
  granted_.push_back(now_ms);
  return true;
}

bool page_stopped_answering(std::int64_t asked_ms, std::int64_t now_ms,
                            std::chrono::milliseconds limit) {
  // A negative asked_ms means no question is pending and never counts as unanswered; with the 10 s
  // limit, a question asked at 1000 ms is overdue from 11000 ms on.
  return asked_ms >= 0 && now_ms - asked_ms >= limit.count();
}

namespace {

// CLOCK_MONOTONIC: a machine asleep does not count as a page that stopped answering.
std::int64_t now_ms() { return g_get_monotonic_time() / 1000; }

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it went past its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it had stopped answering";
  }
  return "it ended";
}

}  // namespace

PageWatch::PageWatch(WebKitWebView* view) : view_(view), cancellable_(g_cancellable_new()) {
  terminated_handler_ =
      g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_terminated), this);
  // With a 5 s tick, a question asked on one tick is found overdue at the earliest two ticks
  // later.
  timer_ = g_timeout_add_seconds(static_cast<guint>(kAskEvery.count()), on_tick, this);
}

PageWatch::~PageWatch() {
  // Answers still on their way find the cancellable cancelled and leave `this` alone.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  // Removing the timer keeps on_tick from reaching a destroyed watch.
  if (timer_ != 0) g_source_remove(timer_);
  if (terminated_handler_ != 0 && WEBKIT_IS_WEB_VIEW(view_))
    g_signal_handler_disconnect(view_, terminated_handler_);
}

gboolean PageWatch::on_tick(gpointer self) {
  static_cast<PageWatch*>(self)->tick();
  return G_SOURCE_CONTINUE;
}

void PageWatch::tick() {
  // No question is pending: ask one, and leave later ticks to judge it.
  if (asked_ms_ < 0) return ask();
  if (!page_stopped_answering(asked_ms_, now_ms(), kAnswerLimit)) return;
  logging::module("window")->warn("The page has not answered for {} s; restarting it",
                                  (now_ms() - asked_ms_) / 1000);
  // Cleared before the process is ended, so the next tick asks afresh instead of ending the
  // restarting page again.
  asked_ms_ = -1;
  // Ends the web process; "web-process-terminated" then loads the page again.
  webkit_web_view_terminate_web_process(view_);
}

void PageWatch::ask() {
  asked_ms_ = now_ms();
  // The script only needs the page's thread to run it; its value is discarded in on_answer.
  webkit_web_view_evaluate_javascript(view_, "0", -1, nullptr, nullptr, cancellable_, on_answer,
                                      this);
}

void PageWatch::on_answer(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  // A cancelled question belongs to a watch that is gone. Any other answer, an error included
  // (a page being loaded), shows the page's thread turning.
  if (!cancelled) static_cast<PageWatch*>(self)->asked_ms_ = -1;
}

void PageWatch::on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                              gpointer self) {
  auto* watch = static_cast<PageWatch*>(self);
  watch->asked_ms_ = -1;
  // Refused attempts are not counted, so once older grants age out of the window, a later
  // termination reloads the page again.
  if (!watch->budget_.grant(now_ms())) {
    logging::module("window")->error(
        "The page's web process ended ({}) too often in a short time; not loading it again",
        reason_text(reason));
    return;
  }
  logging::module("window")->warn("The page's web process ended ({}); loading the page again",
                                  reason_text(reason));
  webkit_web_view_reload(view);
}

}  // namespace kavun::platform::linux_shell
