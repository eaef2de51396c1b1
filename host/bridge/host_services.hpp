#pragma once
// What command bodies may ask of the desktop around them. The platform backend implements it;
// tests substitute a recording fake. Every member may be called from any thread: the backend
// hands the work over to the main (GTK) thread itself.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace kavun::bridge {

class HostServices {
 public:
  virtual ~HostServices() = default;
  // Runs `task` on the main thread, after the current main-loop iteration.
  virtual void post_to_main(std::function<void()> task) = 0;
  // Sends an event to every listener of the page in the main window. The payload keeps its
  // members in the order they were added.
  virtual void emit_event(const std::string& event, const nlohmann::ordered_json& payload) = 0;
  // Evaluates a script in the top frame of the "main" window.
  virtual void eval_in_main_window(const std::string& script) = 0;
  // Opens an https link with the desktop's default browser.
  virtual Status<> open_in_browser(const std::string& url) = 0;
  // Ends the event loop and the process with `code` (used after an update relaunch).
  virtual void exit_app(int code) = 0;
};

}  // namespace kavun::bridge
