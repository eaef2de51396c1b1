// The shell operations the page relies on: window drag, the file chooser, and a few
// window and application queries.
#include "bridge/external_links.hpp"
#include "platform/linux/dialog_options.hpp"
#include "platform/linux/gtk_shell.hpp"

namespace kavun::platform::linux_shell {
namespace {

using Json = nlohmann::json;

// Heap state a file chooser carries to its response handler, which takes ownership of it; it holds
// the dialog's reference and the page's pending responder.
struct DialogState {
  GtkFileChooserNative* dialog;
  bridge::Responder respond;
  bool multiple;
};

// Each page filter becomes one GTK filter, and each of its extensions adds a glob pattern built by
// extension_pattern.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& item : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, item.name.c_str());
    for (const auto& extension : item.extensions) {
      gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_dialog_response(GtkNativeDialog*, gint response, gpointer data) {
  // Taking ownership here frees the state once the response is handled, whatever the response was.
  std::unique_ptr<DialogState> state(static_cast<DialogState*>(data));
  Json result = nullptr;
  // Any response other than accept, such as a cancel or a closed dialog, answers null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(state->dialog));
    std::vector<std::string> paths;
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.emplace_back(static_cast<char*>(item->data));
    }
    // The list and each of its names are freed once copied into strings.
    g_slist_free_full(files, g_free);
    result = chosen_paths_json(paths, state->multiple);
  }
  // The reference from gtk_file_chooser_native_new is dropped before answering, so the dialog does
  // not outlive its response.
  g_object_unref(state->dialog);
  state->respond(result);
}

}  // namespace

void GtkShell::start_window_drag() {
  // Without a window there is nothing to drag; window.start_drag still answers null.
  if (window_ == nullptr) return;
  // The page asks right after its mouse-down; drag from where that press happened.
  gint x = last_press_.x_root;
  gint y = last_press_.y_root;
  guint32 time = last_press_.time;
  // With last_press_.button at 0, the drag starts from the pointer's present position at the
  // current time.
  if (last_press_.button == 0) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    time = GDK_CURRENT_TIME;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, time);
}

void GtkShell::open_file_dialog(const nlohmann::json& args, bridge::Responder respond) {
  const auto options = dialog_options_from(args);
  // Invalid arguments answer the page with the error, and no dialog is opened.
  if (!options) return respond(fail(options.error()));
  const bool directory = options->directory;
  const bool multiple = options->multiple;
  // The dialog is parented to the window when there is one; folder mode picks both the title and
  // the chooser action.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      directory ? "Select Folder" : "Open File", window_ != nullptr ? GTK_WINDOW(window_) : nullptr,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), multiple);
  add_filters(GTK_FILE_CHOOSER(dialog), options->filters);
  // The responder moves into heap state that on_dialog_response takes, so the page gets its answer
  // only when the dialog closes.
  auto* state = new DialogState{dialog, std::move(respond), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), state);
  // Showing returns at once; the result arrives through the response signal.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

std::map<std::string, bridge::ShellOperation> GtkShell::shell_operations() {
  // The window operations read window_ when they are called, not when the map is built.
  const auto window = [this] { return GTK_WINDOW(window_); };
  return {
      {"window.start_drag",
       [this](const Json&, bridge::Responder respond) {
         start_window_drag();
         respond(Json(nullptr));
       }},
      {"dialog.open",
       [this](const Json& args, bridge::Responder respond) {
         open_file_dialog(args, std::move(respond));
       }},
      {"window.toggle_maximize",
       [window](const Json&, bridge::Responder respond) {
         // The current state is read on each call, so repeated calls alternate between maximized
         // and not.
         if (gtk_window_is_maximized(window())) {
           gtk_window_unmaximize(window());
         } else {
           gtk_window_maximize(window());
         }
         respond(Json(nullptr));
       }},
      {"window.is_maximized",
       [window](const Json&, bridge::Responder respond) {
         // The gboolean is turned into bool so the page gets true or false rather than a number.
         respond(Json(static_cast<bool>(gtk_window_is_maximized(window()))));
       }},
      {"window.title",
       [window](const Json&, bridge::Responder respond) {
         const char* title = gtk_window_get_title(window());
         // A window with no title answers null.
         respond(title != nullptr ? Json(title) : Json(nullptr));
       }},
      {"app.name",
       [this](const Json&, bridge::Responder respond) { respond(Json(setup_.window.title)); }},
      {"shell.open",
       [this](const Json& args, bridge::Responder respond) {
         // The path must be a string; a non-object, an object without it or a non-string value
         // fails with a message naming the command.
         const bool has_path = args.is_object() && args.contains("path");
         if (!has_path || !args["path"].is_string()) {
           return respond(
               fail("invalid args `path` for command `shell.open`: expected a string path"));
         }
         const std::string target = args["path"].get<std::string>();
         // Only targets that bridge::may_open_externally accepts are passed on to the browser.
         if (!bridge::may_open_externally(target)) {
           return respond(fail("only http, https and mailto links may be opened"));
         }
         auto opened = open_in_browser(target);
         // A failed open reports its error to the page; success answers null.
         respond(opened ? bridge::CommandResult(Json(nullptr))
                        : bridge::CommandResult(fail(opened.error())));
       }},
  };
}

}  // namespace kavun::platform::linux_shell
