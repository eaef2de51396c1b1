#pragma once
// The desktop shell around the page: one window with the system web view, the bridge, the
// "asset" scheme and the shell operations. One backend per operating system implements it
// (platform/linux: GTK 3 + WebKitGTK).
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_protocol.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/host_services.hpp"
#include "common/result.hpp"
#include "config/app_config.hpp"

namespace kavun::platform {

struct WindowSettings {
  std::string label;
  std::string url;
  // A page shown instead of `url` (a local error page). The window then trusts no origin: it
  // shows that page alone.
  std::optional<std::string> html;
  std::string title;
  // The desktop's themed icon of that name (installed with the menu entry); nothing shows
  // when the theme has none, as when the program runs from its build folder.
  std::string icon_name;
  int width = 0, height = 0;          // initial inner size, logical pixels
  int min_width = 0, min_height = 0;  // minimum inner size
  std::string user_agent;
  std::string init_script;  // runs before the page's own scripts, top frame
};

// Asked before every navigation of the main window when the UI comes from a server this
// process does not run (another instance's, found on the UI port): when `holds` answers false,
// the navigation is stopped and the window shows `refused_page` alone from then on.
struct UiGuard {
  std::function<bool()> holds;
  std::string refused_page;
};

struct ShellSetup {
  WindowSettings window;
  std::optional<UiGuard> ui_guard;
  // The origins the main window may show; a navigation anywhere else is stopped.
  std::vector<std::string> trusted_origins;
  std::filesystem::path web_data_dir;  // the web view's storage (local storage, databases)
  // Called on the main thread for every bridge call that passed the transport.
  std::function<void(bridge::BridgeCall, bridge::Responder)> on_call;
  // Answers "asset" requests; called off the main thread.
  std::function<assets::AssetReply(const assets::AssetRequest&)> on_asset;
  // Runs work off the main thread (the asynchronous runtime).
  std::function<void(std::function<void()>)> run_in_background;
};

// Who listens on a TCP port of this machine.
enum class PortHolder {
  Nobody,
  ThisProgram,   // another running instance of this very program file, of this user
  OtherProgram,  // anything else
};

// What became of a start's claim to be the one running instance of the program.
enum class InstanceClaim {
  Primary,       // this process is the one instance of the desktop session
  OtherShown,    // another instance runs; it was asked to show its window
  NoSessionBus,  // nothing tells instances apart (the UI port's holder is checked instead)
};

class Shell : public bridge::HostServices {
 public:
  // Claims the program's well-known name `identifier` on the desktop session's bus. With
  // `take_over`, a running instance gives the name up and ends (the relaunch after an update);
  // without it, a running instance is asked to show its window. Call before run().
  virtual InstanceClaim claim_instance(const std::string& identifier, bool take_over) = 0;
  // Who listens on the loopback TCP `port` (asked when the UI server could not bind it).
  virtual PortHolder port_holder(unsigned short port) const = 0;
  // The same for `program` (a service) instead of this program: ThisProgram means every
  // listener on `port` is, as this user, either that program file or this user's service
  // manager, which holds the sockets of the services it starts on demand.
  virtual PortHolder port_holder_of(unsigned short port,
                                    const std::filesystem::path& program) const = 0;
  // The user's standard folder of a kind (home, music, downloads, documents, desktop).
  virtual std::filesystem::path user_folder(config::UserFolder folder) const = 0;
  // The shell operations this backend implements, by name.
  virtual std::map<std::string, bridge::ShellOperation> shell_operations() = 0;
  // Runs the event loop; the main window is created once the loop is ready.
  // Returns the exit code, or the start-up error.
  virtual Result<int> run(ShellSetup setup) = 0;
};

struct ShellOptions {
  std::string app_name;     // names the automation session
  bool automation = false;  // let WebKitWebDriver drive this program
};

// Initialises the platform's toolkit. Defined by the backend linked into the program.
// Call before any other thread starts: the backend may set the environment that its toolkit
// and the web engine's processes read as they start.
Result<std::unique_ptr<Shell>> create_shell(int& argc, char**& argv, const ShellOptions& options);

}  // namespace kavun::platform
