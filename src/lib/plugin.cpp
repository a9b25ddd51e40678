/*
 * Keeps plugins in registration order with unique names: re-adding a name drops the earlier
 * plugin, so the new one sits at the end.
 */
#include "plugin.h"

#include <algorithm>

namespace brivel::shell {

void PluginList::add(std::unique_ptr<Plugin> plugin) {
  const std::string name(plugin->name());
  std::erase_if(plugins_, [&](const std::unique_ptr<Plugin>& existing) { return existing->name() == name; });
  plugins_.push_back(std::move(plugin));
}

std::vector<std::string_view> PluginList::names() const {
  std::vector<std::string_view> names;
  // The views point into the plugins and stay valid only while those plugins remain in the list.
  for (const auto& plugin : plugins_) names.push_back(plugin->name());
  return names;
}

}  // namespace brivel::shell
