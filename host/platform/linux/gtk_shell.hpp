#pragma once
// The Linux shell: GTK 3 + WebKitGTK 4.1.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>

#include "platform/linux/compositing.hpp"
#include "platform/linux/page_watch.hpp"
#include "platform/shell.hpp"

namespace kavun::platform::linux_shell {

// How the page is drawn and what the choice rests on (for the log).
struct PageDrawing {
  Compositing compositing = Compositing::software;
  std::string grounds;
};

class GtkShell final : public Shell {
 public:
  // `drawing`: the choice made before the toolkit started; none to ask the display's OpenGL
  // once the window exists.
  GtkShell(ShellOptions options, std::optional<PageDrawing> drawing);
  ~GtkShell() override;

  // HostServices
  void post_to_main(std::function<void()> task) override;
  void emit_event(const std::string& event, const nlohmann::ordered_json& payload) override;
  void eval_in_main_window(const std::string& script) override;
  Status<> open_in_browser(const std::string& url) override;
  void exit_app(int code) override;

  // Shell
  InstanceClaim claim_instance(const std::string& identifier, bool take_over) override;
  PortHolder port_holder(unsigned short port) const override;
  PortHolder port_holder_of(unsigned short port,
                            const std::filesystem::path& program) const override;
  std::filesystem::path user_folder(config::UserFolder folder) const override;
  std::map<std::string, bridge::ShellOperation> shell_operations() override;
  Result<int> run(ShellSetup setup) override;

 private:
  struct PointerPress {
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = GDK_CURRENT_TIME;
  };

  Status<> create_main_window();
  PageDrawing page_drawing() const;
  WebKitWebContext* make_web_context();
  WebKitUserContentManager* make_user_content();
  GtkWidget* make_window_controls();
  std::string current_origin() const;
  bool navigation_allowed() const;
  bool guard_holds(WebKitPolicyDecision* decision);
  void show_refused_page();
  void show_window_on_request();

  void on_script_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void on_asset_request(WebKitURISchemeRequest* request);
  void on_load_changed(WebKitLoadEvent event);
  gboolean on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void remember_press(const GdkEventButton* event);
  void start_window_drag();
  void open_file_dialog(const nlohmann::json& args, bridge::Responder respond);

  ShellOptions options_;
  std::optional<PageDrawing> drawing_;
  ShellSetup setup_;
  // The program's unique instance on the session bus (GtkApplication); held for the process's
  // life, so the name stays ours until it ends.
  GtkApplication* application_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Restarts the page when it stops answering or its web process ends; lives with view_.
  std::unique_ptr<PageWatch> page_watch_;
  PointerPress last_press_;
  std::optional<std::string> setup_error_;
  int exit_code_ = 0;
};

}  // namespace kavun::platform::linux_shell
