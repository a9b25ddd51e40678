/*
 * Builds the table of commands the page may call. Each command of each group becomes one grant
 * keyed "plugin:<group>|<command>", every grant for the window label "main". The fs grants point
 * at scope 1, whose path patterns sit under $HOME.
 */
#include "capability.h"

#include <initializer_list>
#include <string>

namespace brivel {

namespace {

// The scope number shared by the fs group and the scopes map; every other group carries scope 0.
constexpr int kHomeScope = 1;

struct Group {
  const char* name;
  std::initializer_list<const char*> commands;
  int scope;
};

}  // namespace

shell::CommandAccessTable hostCapabilityTable() {
  const Group groups[] = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "shell_version"},
       0},
      {"event", {"emit", "emit_to", "listen", "unlisten"}, 0},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}, 0},
      {"menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
        "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
        "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text",
        "text"},
       0},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}, 0},
      {"resources", {"close"}, 0},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       0},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}, 0},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
        "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
        "is_minimized", "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
        "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
       0},
      {"dialog", {"save"}, 0},
      {"fs", {"open", "write", "write_file"}, kHomeScope},
  };
  shell::CommandAccessTable table;
  for (const Group& group : groups) {
    for (const char* command : group.commands) {
      // This gives keys such as "plugin:fs|write_file". emplace keeps the first grant of a key,
      // and no key repeats across these groups.
      table.grants.emplace(std::string("plugin:") + group.name + "|" + command,
                           shell::CommandGrant{"main", true, group.scope});
    }
  }
  // The first list holds two patterns under $HOME, one for its direct entries and one through **
  // for deeper ones. The second list is empty.
  table.scopes[kHomeScope] = shell::PathScopePatterns{{"$HOME/*", "$HOME/**/*"}, {}};
  return table;
}

}  // namespace brivel
