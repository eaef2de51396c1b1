/*
 * Starts GTK, first keeping OpenGL out of the process when software drawing is already decided,
 * then runs the Linux shell: a WebKit view inside a GTK window whose page talks to the host
 * through a bridge message handler and loads files from an "asset" scheme. run enters the GTK loop
 * and builds the window from a high-priority idle callback; window_, view_ and page_watch_ live
 * until the window's destroy handler clears them and quits the loop. Work from other threads
 * reaches the main thread only through post_to_main, which is how asset replies, events, scripts
 * and exit requests get there. Each load and navigation is checked against setup_'s trusted
 * origins and UI port guard.
 */
#include "platform/linux/gtk_shell.hpp"

#include <libsoup/soup.h>

#include "bridge/external_links.hpp"
#include "bridge/page_bridge_scripts.hpp"
#include "common/environment.hpp"
#include "common/logging.hpp"
#include "common/url_origin.hpp"
#include "platform/linux/body_stream.hpp"
#include "platform/linux/compositing.hpp"
#include "platform/linux/graphics_device.hpp"
#include "platform/linux/media_decoders.hpp"
#include "platform/linux/opengl_kept_out.hpp"
#include "platform/linux/port_listener.hpp"
#include "platform/linux/web_context_memory.hpp"

namespace kavun::platform {

namespace {

// The page's drawing when it can be chosen before the toolkit starts (see
// compositing_without_display); KAVUN_GPU=1 or 0 decides instead of the machine.
std::optional<linux_shell::PageDrawing> page_drawing_without_display() {
  // An unset variable leaves the choice to the machine's devices; a set one both decides and is
  // named in the log as the grounds.
  const auto forced = process_environment()("KAVUN_GPU");
  const auto compositing = linux_shell::compositing_without_display(
      forced, linux_shell::has_graphics_device(linux_shell::kDeviceFolder));
  // No early answer: drawing_ stays empty and page_drawing asks the display's OpenGL once the
  // window exists.
  if (!compositing) return std::nullopt;
  // With KAVUN_GPU set to 0 the grounds read "KAVUN_GPU=0"; with it unset and no device under /dev
  // they read "no graphics device".
  return linux_shell::PageDrawing{*compositing,
                                  forced ? "KAVUN_GPU=" + *forced : "no graphics device"};
}

}  // namespace

// Decides drawing, initialises GTK and hands the early drawing choice to the shell; it fails only
// when GTK cannot open a display.
Result<std::unique_ptr<Shell>> create_shell(int& argc, char**& argv, const ShellOptions& options) {
  linux_shell::prefer_light_media_decoders();
  auto drawing = page_drawing_without_display();
  // Software drawing known before the toolkit starts: this process needs no OpenGL at all.
  std::optional<linux_shell::EnvironmentOverride> gtk_without_opengl;
  // Only a software choice keeps OpenGL out; an accelerated or undecided one leaves GTK free to
  // use it.
  if (drawing && drawing->compositing == linux_shell::Compositing::software) {
    linux_shell::keep_egl_drivers_out_of_this_process();
    gtk_without_opengl.emplace(linux_shell::kGtkOpenGlVariable, linux_shell::kGtkOpenGlDisabled);
  }
  // On failure the override is destroyed on return too, so the environment is put back either way.
  if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display");
  gtk_without_opengl.reset();  // child processes get the environment as it was
  // A nullopt drawing here makes the shell ask the display's OpenGL later.
  return std::unique_ptr<Shell>(
      std::make_unique<linux_shell::GtkShell>(options, std::move(drawing)));
}

}  // namespace kavun::platform

namespace kavun::platform::linux_shell {
namespace {

using Json = nlohmann::json;

// Heap-held task for g_main_context_invoke_full.
gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Runs the task once; GLib then calls delete_task, which frees the heap copy made in
  // post_to_main.
  return G_SOURCE_REMOVE;
}
// Destroy notify paired with run_task, so each posted std::function is deleted after its single
// run.
void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// Styles the three round window buttons; the class names match the style field of each entry in
// make_window_controls.
const char* kWindowCss = R"CSS(
.kavun-controls button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border-radius: 50%; border: none; box-shadow: none; background-image: none;
}
.kavun-controls button.close { background-color: #ff5f57; }
.kavun-controls button.minimize { background-color: #febc2e; }
.kavun-controls button.maximize { background-color: #28c840; }
.kavun-controls button:hover { opacity: 0.8; }
)CSS";

}  // namespace

// An empty drawing means the choice is made in page_drawing after the window is realised.
GtkShell::GtkShell(ShellOptions options, std::optional<PageDrawing> drawing)
    : options_(std::move(options)), drawing_(std::move(drawing)) {}

// window_ is null after the destroy handler ran, so a window GTK already destroyed is not
// destroyed twice; releasing application_ gives up the bus name.
GtkShell::~GtkShell() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
  if (application_ != nullptr) g_object_unref(application_);
}

// Registers the instance on the session bus and reports whether this process is the primary one,
// handed its request to a running one, or found no bus.
InstanceClaim GtkShell::claim_instance(const std::string& identifier, bool take_over) {
  const auto log = logging::module("window");
  // Allow-replacement lets a later start take the name from this one; take_over asks to take it
  // from one already running.
  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_ALLOW_REPLACEMENT |
                                              (take_over ? G_APPLICATION_REPLACE : 0));
  application_ = gtk_application_new(identifier.c_str(), flags);
  GApplication* application = G_APPLICATION(application_);
  // Another start of the program asks this one to show its window.
  g_signal_connect(application, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     // Emitted on the primary instance when a later start activates it remotely.
                     static_cast<GtkShell*>(self)->show_window_on_request();
                   }),
                   this);
  // A relaunched program took the name over: this one was replaced, so it ends.
  g_signal_connect(application, "name-lost", G_CALLBACK(+[](GApplication*, gpointer self) {
                     logging::module("window")->info(
                         "The program was started again to replace this instance; ending");
                     // exit_app only posts the quit, so the loop ends after this handler returns;
                     // TRUE marks the loss handled.
                     static_cast<GtkShell*>(self)->exit_app(0);
                     return TRUE;
                   }),
                   this);
  GError* error = nullptr;
  // Registration fails when there is no session bus to reach; the error is logged and cleared, and
  // the caller goes on alone.
  if (!g_application_register(application, nullptr, &error)) {
    log->warn("Cannot register on the session bus: {}", error != nullptr ? error->message : "");
    g_clear_error(&error);
    return InstanceClaim::NoSessionBus;
  }
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  // Registered but without a bus connection: there is no one to hand over to, so this is reported
  // like a missing bus.
  if (bus == nullptr) return InstanceClaim::NoSessionBus;
  // Not remote means this process now owns the name.
  if (!g_application_get_is_remote(application)) return InstanceClaim::Primary;
  // Another process owns the name: activating sends its "activate" signal, which calls its
  // show_window_on_request.
  g_application_activate(application);
  // The request is queued on the connection: it must leave before this process ends.
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  return InstanceClaim::OtherShown;
}

void GtkShell::show_window_on_request() {
  logging::module("window")->info("Another start of the program asked for the window");
  // An activation before the window exists is only logged.
  if (window_ != nullptr) gtk_window_present(GTK_WINDOW(window_));
}

// A null context means the default main context; when called on the thread that owns it, GLib may
// run the task at once instead of queueing it.
void GtkShell::post_to_main(std::function<void()> task) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task,
                             new std::function<void()>(std::move(task)), delete_task);
}

void GtkShell::emit_event(const std::string& event, const nlohmann::ordered_json& payload) {
  // For event "saved" with payload {"n":1} the script dispatches detail
  // {"event":"saved","payload":{"n":1}}; the replace handler turns invalid UTF-8 in strings into
  // U+FFFD instead of throwing.
  const nlohmann::ordered_json detail{{"event", event}, {"payload", payload}};
  eval_in_main_window(
      "window.dispatchEvent(new CustomEvent(\"kavun:host-event\", { detail: " +
      detail.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + " }));");
}

void GtkShell::eval_in_main_window(const std::string& script) {
  // view_ is checked on the main thread at run time because the window may be destroyed between
  // posting and running; the script's result is not collected.
  post_to_main([this, script] {
    if (view_ == nullptr) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

Status<> GtkShell::open_in_browser(const std::string& url) {
  GError* error = nullptr;
  // Opens the URI with the desktop's default handler for its scheme; the error text becomes the
  // failure message, or "no handler" when GLib gave none.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return fail(message);
  }
  return Done{};
}

void GtkShell::exit_app(int code) {
  post_to_main([this, code] {
    // Set on the main thread before the loop quits, so run returns this code.
    exit_code_ = code;
    gtk_main_quit();
  });
}

PortHolder GtkShell::port_holder(unsigned short port) const {
  return linux_shell::port_holder(port);
}

PortHolder GtkShell::port_holder_of(unsigned short port,
                                    const std::filesystem::path& program) const {
  return linux_shell::port_holder(port, program, linux_shell::ServiceManager::Accepted);
}

// Home always comes from GLib; the special folders are empty paths when the user has none
// configured.
std::filesystem::path GtkShell::user_folder(config::UserFolder folder) const {
  const auto special = [](GUserDirectory directory) -> std::filesystem::path {
    const char* path = g_get_user_special_dir(directory);
    return path != nullptr ? path : "";
  };
  switch (folder) {
    case config::UserFolder::Home:
      return g_get_home_dir();
    case config::UserFolder::Audio:
      return special(G_USER_DIRECTORY_MUSIC);
    case config::UserFolder::Download:
      return special(G_USER_DIRECTORY_DOWNLOAD);
    case config::UserFolder::Document:
      return special(G_USER_DIRECTORY_DOCUMENTS);
    case config::UserFolder::Desktop:
      return special(G_USER_DIRECTORY_DESKTOP);
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

// Stores the setup, then creates the window from an idle callback at high-idle priority, so it
// happens as soon as the loop starts, before default-priority idle work.
Result<int> GtkShell::run(ShellSetup setup) {
  setup_ = std::move(setup);
  // The start-up hook: create the window once the loop runs.
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<GtkShell*>(self);
        // A failed window creation is kept in setup_error_ and ends the loop at once.
        if (auto created = shell->create_main_window(); !created) {
          shell->setup_error_ = created.error();
          gtk_main_quit();
        }
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  // Returns after gtk_main_quit from exit_app, the window's destroy handler or a failed setup.
  gtk_main();
  // A setup error wins over any exit code.
  if (setup_error_) return fail(*setup_error_);
  return exit_code_;
}

bool GtkShell::navigation_allowed() const {
  // A local page shown in place of the UI stays alone in the window.
  if (setup_.window.html) {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr && std::string_view(uri) == "about:blank";
  }
  const auto& trusted = setup_.trusted_origins;
  // Otherwise the view's current origin must be listed exactly; a missing or unparsable URI gives
  // an empty origin.
  return std::find(trusted.begin(), trusted.end(), current_origin()) != trusted.end();
}

std::string GtkShell::current_origin() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  // Empty when there is no view yet, no URI, or no web origin can be taken from it.
  return uri != nullptr ? web_origin_of(uri).value_or("") : "";
}

WebKitWebContext* GtkShell::make_web_context() {
  // With web_data_dir "/data/web", data goes under it and the cache under "/data/web/cache".
  const auto data_dir = setup_.web_data_dir.string();
  const auto cache_dir = (setup_.web_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = new_lean_web_context(data);
  g_object_unref(data);

  // The custom scheme's requests go to on_asset_request with this shell as user data.
  webkit_web_context_register_uri_scheme(
      context, "asset",
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<GtkShell*>(self)->on_asset_request(request);
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marked secure and CORS-enabled so the page treats asset URLs like secure ones and may fetch
  // from them across origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

  // Automation sessions are allowed only when the options ask for them.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info,
                                           static_cast<GtkShell*>(self)->options_.app_name.c_str());
          webkit_application_info_set_version(info, 1, 0, 3);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                // A driver's request for a new view gets the main window's view, so automation
                // drives the window the user sees.
                return static_cast<GtkShell*>(shell)->view_;
              }),
              self);
        }),
        this);
  }
  return context;
}

// Injects the window's init script and the page bridge into the page's own world and the isolated
// bridge into the bridge world, all at document start in the top frame only. The message handler
// is registered in the bridge world, so only the isolated script can post calls, which
// on_script_message answers.
WebKitUserContentManager* GtkShell::make_user_content() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const auto add_script = [content](const char* source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  add_script(setup_.window.init_script.c_str(), nullptr);
  add_script(bridge::kPageBridgeScript, nullptr);
  add_script(bridge::kIsolatedBridgeScript, bridge::kBridgeWorld);

  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, bridge::kBridgeHandler, bridge::kBridgeWorld);
  // The signal is detailed with the handler's name, so only messages sent to that handler arrive
  // here.
  g_signal_connect(
      content,
      (std::string("script-message-with-reply-received::") + bridge::kBridgeHandler).c_str(),
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                     gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->on_script_message(value, reply);
        // TRUE tells WebKit the reply will be answered, possibly later, through the reply object.
        return TRUE;
      }),
      this);
  return content;
}

GtkWidget* GtkShell::make_window_controls() {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kWindowCss, -1, nullptr);
  // Applies to the whole screen at application priority; the screen keeps its own reference, so
  // the local one is dropped.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "kavun-controls");
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_start(box, 12);
  // The box sits 12 px in from the left edge.
  gtk_widget_set_margin_top(box, 8);  // centred in the page's 28 px top band
  struct Control {
    const char* style;
    void (*action)(GtkWindow*);
  };
  // Buttons are packed left to right in this order: close, minimize, maximize.
  const Control controls[] = {
      {"close", [](GtkWindow* w) { gtk_window_close(w); }},
      {"minimize", [](GtkWindow* w) { gtk_window_iconify(w); }},
      {"maximize",
       [](GtkWindow* w) {
         // Toggles between the two states each click.
         gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
       }},
  };
  for (const auto& control : controls) {
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_size_request(button, 12, 12);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), control.style);
    // The function pointer rides on the button as object data, because the clicked callback is
    // capture-less; window_ must already exist, since it is bound as the handler's data.
    g_object_set_data(G_OBJECT(button), "kavun-action", reinterpret_cast<gpointer>(control.action));
    g_signal_connect(button, "clicked", G_CALLBACK(+[](GtkButton* b, gpointer window) {
                       auto action = reinterpret_cast<void (*)(GtkWindow*)>(
                           g_object_get_data(G_OBJECT(b), "kavun-action"));
                       action(GTK_WINDOW(window));
                     }),
                     window_);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  }
  return box;
}

// Builds the view, its handlers, the window and its overlay, picks drawing, then starts the first
// load; a view that cannot be created is returned as an error for run to report.
Status<> GtkShell::create_main_window() {
  const auto& wanted = setup_.window;
  GUri* uri = g_uri_parse(wanted.url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // An unparsable URL ends the process with status 1 instead of returning an error.
  if (uri == nullptr) {
    std::fputs("invalid localhost url\n", stderr);
    std::exit(1);
  }
  g_uri_unref(uri);

  WebKitWebContext* context = make_web_context();
  WebKitUserContentManager* content = make_user_content();
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
      "website-policies", policies, "is-controlled-by-automation", options_.automation, nullptr));
  // The view took its own references while being constructed, so the local ones are released.
  g_object_unref(policies);
  g_object_unref(content);
  g_object_unref(context);
  if (view_ == nullptr) {
    return fail(
        "Failed to setup app: error encountered during setup hook: the web view could not be "
        "created");
  }

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_user_agent(settings, wanted.user_agent.c_str());
  // Playback without a user gesture goes with the autoplay policy set on the view.
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // Developer tools are on whenever KAVUN_DEVTOOLS is set, to any value, even an empty one.
  webkit_settings_set_enable_developer_extras(settings, g_getenv("KAVUN_DEVTOOLS") != nullptr);

  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     static_cast<GtkShell*>(self)->on_load_changed(event);
                   }),
                   this);
  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     return static_cast<GtkShell*>(self)->on_decide_policy(decision, type);
                   }),
                   this);
  g_signal_connect(view_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     static_cast<GtkShell*>(self)->remember_press(event);
                     // FALSE lets the press reach the page as usual; only its button, screen
                     // position and time are kept.
                     return FALSE;
                   }),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), wanted.title.c_str());
  if (!wanted.icon_name.empty())
    gtk_window_set_icon_name(GTK_WINDOW(window_), wanted.icon_name.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), wanted.width, wanted.height);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_widget_set_name(window_, wanted.label.c_str());
  // An empty title bar widget keeps client-side decorations (borders, resizing) while the
  // page runs up to the top edge; the window buttons are drawn over its top-left corner.
  GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  // Keeps gtk_widget_show_all from showing the empty title bar.
  gtk_widget_set_no_show_all(titlebar, TRUE);
  gtk_window_set_titlebar(GTK_WINDOW(window_), titlebar);

  GtkWidget* overlay = gtk_overlay_new();
  // The overlay's size request sets the window's smallest size.
  gtk_widget_set_size_request(overlay, wanted.min_width, wanted.min_height);
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), make_window_controls());
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     // page_watch_ goes first because it lives with view_; nulling the pointers
                     // makes later tasks, the destructor and show_refused_page see no window.
                     shell->page_watch_.reset();
                     shell->window_ = nullptr;
                     shell->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  // Realised before page_drawing, which reads the window's screen to query its OpenGL.
  gtk_widget_realize(window_);
  const auto drawing = page_drawing();
  // Compositing is set before the first load starts.
  apply_compositing(settings, drawing.compositing);
  logging::module("window")->info(
      "Page drawing: {} ({})",
      drawing.compositing == Compositing::accelerated ? "accelerated" : "software",
      drawing.grounds);

  // Inline HTML, when given, is loaded instead of the URL.
  if (wanted.html) {
    webkit_web_view_load_html(view_, wanted.html->c_str(), nullptr);
  } else {
    webkit_web_view_load_uri(view_, wanted.url.c_str());
  }
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  // The watch starts only after the first load is under way.
  page_watch_ = std::make_unique<PageWatch>(view_);
  return Done{};
}

// Accelerated compositing where the display draws with a graphics card, software drawing where
// its OpenGL is a software rasterizer or missing, unless chosen before the toolkit started.
PageDrawing GtkShell::page_drawing() const {
  if (drawing_) return *drawing_;
  const auto renderer = display_gl_renderer(gtk_widget_get_screen(window_));
  // With no renderer reported the grounds read "OpenGL renderer: none".
  return {choose_compositing(std::nullopt, renderer),
          "OpenGL renderer: " + renderer.value_or("none")};
}

void GtkShell::remember_press(const GdkEventButton* event) {
  last_press_.button = event->button;
  // Screen coordinates are truncated to whole pixels.
  last_press_.x_root = static_cast<gint>(event->x_root);
  last_press_.y_root = static_cast<gint>(event->y_root);
  last_press_.time = event->time;
}

void GtkShell::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  bridge::BridgeCall call;
  char* json_text = jsc_value_to_json(value, 0);
  // Parsed without exceptions; malformed text yields a non-object, leaving the call with an empty
  // name.
  const Json message = Json::parse(json_text != nullptr ? json_text : "null", nullptr, false);
  g_free(json_text);
  if (message.is_object() && message.contains("cmd") && message["cmd"].is_string()) {
    call.name = message["cmd"].get<std::string>();
    // A missing "args" becomes an empty object.
    call.args = message.value("args", Json::object());
  }
  // The isolated bridge script runs only in the top frame, so the call comes from the main
  // frame; the origin must agree with the document the window shows.
  const std::string origin = current_origin();
  // The page's claimed origin is kept only when it equals the origin the view now shows; any other
  // claim, or none, gives an empty origin.
  call.source = {
      .window_label = setup_.window.label,
      .origin = message.is_object() && message.value("origin", "") == origin ? origin : "",
      .main_frame = true};

  // The context and reply are referenced so the answer can be sent after this returns; the
  // responder releases both when it runs.
  JSCContext* js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  setup_.on_call(std::move(call), [js_context, reply](bridge::CommandResult result) {
    const std::string text = bridge::reply_envelope(result);
    JSCValue* answer = jsc_value_new_string(js_context, text.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js_context);
  });
}

// Copies the path and Range header, answers on a background thread through setup_.on_asset, then
// builds the WebKit response back on the main thread.
void GtkShell::on_asset_request(WebKitURISchemeRequest* request) {
  struct OwnedRequest {
    std::string path;
    std::optional<std::string> range;
  } owned{webkit_uri_scheme_request_get_path(request), std::nullopt};
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* range = soup_message_headers_get_one(headers, "Range")) owned.range = range;
  }
  // Keeps the request alive until it is finished on the main thread, where this reference is
  // dropped.
  g_object_ref(request);
  // The file is located and opened off the main thread; the answer is handed back to it, and
  // its body is read by WebKit through a stream, a buffer at a time.
  setup_.run_in_background([this, request, owned = std::move(owned)] {
    assets::AssetReply reply;
    try {
      // Called off the main thread; asset requests carry no origin.
      reply = setup_.on_asset(
          {.uri_path = owned.path,
           .range = owned.range ? std::optional<std::string_view>(*owned.range) : std::nullopt,
           .origin = std::nullopt});
    } catch (const std::exception& exception) {
      // Whatever fails here fails this request alone, never the program.
      logging::module("assets")->error("An asset request failed: {}", exception.what());
      reply = assets::internal_error_reply(std::nullopt);
    }
    // The body is shared so the stream can keep reading it after the reply is moved into the
    // main-thread task.
    auto body = std::make_shared<const assets::AssetBody>(std::move(reply.body));
    post_to_main([request, reply = std::move(reply), body = std::move(body)] {
      GInputStream* stream = body_stream_new(body);
      WebKitURISchemeResponse* response =
          webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
      // The status comes from the reply, so a range answer can carry its own code.
      webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
      webkit_uri_scheme_response_set_content_type(response, reply.content_type.c_str());
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      // The content type is sent both as the response's type and as a header, before the reply's
      // own headers.
      soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
      for (const auto& [name, value] : reply.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
      }
      webkit_uri_scheme_response_set_http_headers(response, headers);
      webkit_uri_scheme_request_finish_with_response(request, response);
      g_object_unref(response);
      g_object_unref(stream);
      g_object_unref(request);
    });
  });
}

void GtkShell::on_load_changed(WebKitLoadEvent event) {
  // load-changed reports the main frame only: a main-window navigation to another origin
  // stops here, before anything of it is shown.
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_REDIRECTED) return;
  if (!navigation_allowed()) {
    logging::module("window")->warn("Refused a navigation of the main window to {}",
                                    current_origin());
    webkit_web_view_stop_loading(view_);
  }
}

// True when there is no guard or it still holds; otherwise the decision is ignored and the refused
// page is scheduled.
bool GtkShell::guard_holds(WebKitPolicyDecision* decision) {
  if (!setup_.ui_guard || setup_.ui_guard->holds()) return true;
  logging::module("window")->warn(
      "The UI port is no longer held by a running instance of this program; the window shows "
      "an error page and no command is answered");
  webkit_policy_decision_ignore(decision);
  // Shown once this decision is over; the page's own load is then the only one allowed.
  post_to_main([this] { show_refused_page(); });
  return false;
}

// Swaps the UI for the guard's refused page; runs at most once, since the guard is reset.
void GtkShell::show_refused_page() {
  if (!setup_.ui_guard || view_ == nullptr) return;
  setup_.window.html = std::move(setup_.ui_guard->refused_page);
  setup_.ui_guard.reset();
  // With no trusted origins left, navigation_allowed accepts only the inline page's about:blank.
  setup_.trusted_origins.clear();
  webkit_web_view_load_html(view_, setup_.window.html->c_str(), nullptr);
}

// TRUE means this code settled the decision, FALSE leaves it to WebKit's default.
gboolean GtkShell::on_decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  // Whoever answers on the UI port is asked again before each load: it may have changed hands
  // since the last one.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return guard_holds(decision) ? FALSE : TRUE;
  // Response and other decision types go to WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  // New windows (target "_blank", window.open) open in the desktop's browser instead.
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(
      webkit_navigation_policy_decision_get_navigation_action(navigation));
  const std::string url = webkit_uri_request_get_uri(request);
  // URLs that may_open_externally rejects are dropped; a launch failure is only logged.
  if (bridge::may_open_externally(url)) {
    if (auto opened = open_in_browser(url); !opened) {
      logging::module("window")->warn("Could not open {}: {}", url, opened.error());
    }
  }
  // Always ignored, so WebKit never opens a window of its own.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace kavun::platform::linux_shell
