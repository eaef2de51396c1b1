/*
 * Holds the table of operations granted to the main window's page, grouped by area, and flattens
 * it into one set for the capability. The table is a function-local static, built on the first
 * call and returned by reference for the life of the program, while granted_operations builds a
 * new set on each call.
 */
#include "config/permissions.hpp"

namespace kavun::config {

const std::vector<PermissionGroup>& permission_groups() {
  // Since C++11, initializing a function-local static is thread-safe, so concurrent first calls
  // still build the table once. Adding or renaming an entry here changes the operations
  // make_app_config puts in the capability.
  static const std::vector<PermissionGroup> groups = {
      {"application",
       {"app.name", "app.identifier", "app.version", "app.bundle_kind", "app.shell_version",
        "app.listen", "app.unlisten"}},
      {"events", {"event.emit", "event.emit_to", "event.listen", "event.unlisten"}},
      {"images",
       {"image.from_bytes", "image.from_path", "image.from_rgba", "image.rgba", "image.size"}},
      {"menus",
       {"menu.new",
        "menu.append",
        "menu.prepend",
        "menu.insert",
        "menu.remove",
        "menu.remove_at",
        "menu.items",
        "menu.get",
        "menu.popup",
        "menu.set_as_app_menu",
        "menu.set_as_window_menu",
        "menu.text",
        "menu.set_text",
        "menu.is_enabled",
        "menu.set_enabled",
        "menu.set_accelerator",
        "menu.is_checked",
        "menu.set_checked",
        "menu.set_icon",
        "menu.create_default",
        "menu.set_as_help_menu",
        "menu.set_as_windows_menu"}},
      {"paths",
       {"path.basename", "path.dirname", "path.extname", "path.is_absolute", "path.join",
        "path.normalize", "path.resolve", "path.resolve_directory"}},
      {"resources", {"resources.close"}},
      {"tray",
       {"tray.new", "tray.get_by_id", "tray.remove_by_id", "tray.set_icon", "tray.set_menu",
        "tray.set_tooltip", "tray.set_title", "tray.set_visible", "tray.set_temp_dir_path",
        "tray.set_icon_as_template", "tray.set_show_menu_on_left_click"}},
      {"web views",
       {"webview.get_all", "webview.position", "webview.size", "webview.toggle_inspector"}},
      {"windows",
       {"window.get_all",
        "window.scale_factor",
        "window.inner_position",
        "window.outer_position",
        "window.inner_size",
        "window.outer_size",
        "window.is_fullscreen",
        "window.is_minimized",
        "window.is_maximized",
        "window.is_focused",
        "window.is_decorated",
        "window.is_resizable",
        "window.is_maximizable",
        "window.is_minimizable",
        "window.is_closable",
        "window.is_visible",
        "window.title",
        "window.current_monitor",
        "window.primary_monitor",
        "window.monitor_from_point",
        "window.available_monitors",
        "window.cursor_position",
        "window.theme",
        "window.is_enabled",
        "window.is_always_on_top",
        "window.toggle_maximize",
        "window.start_drag"}},
      {"dialogs", {"dialog.open"}},
      {"shell operations", {"shell.open"}},
      {"updater",
       {"updater.check", "updater.download", "updater.download_and_install", "updater.install"}},
  };
  // Callers get a reference to the one shared table, so no copy is made per call.
  return groups;
}

// Inserting into a std::set drops an operation listed in more than one group and sorts names byte
// by byte, so the result does not keep table order.
std::set<std::string> granted_operations() {
  std::set<std::string> operations;
  for (const auto& group : permission_groups()) {
    operations.insert(group.operations.begin(), group.operations.end());
  }
  return operations;
}

}  // namespace kavun::config
