// The built shell without its window: context, command bridge, task pool, resources, the files
// picked in the save dialog and the page scripts. Plugins set themselves up on it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge.h"
#include "context.h"
#include "path_scope.h"
#include "plugin.h"
#include "resources.h"
#include "tasks.h"

namespace brivel::shell {

// The app's own scheme and origin. The page's local storage belongs to this origin: never change it.
inline constexpr std::string_view kScheme = "brivel";
inline constexpr std::string_view kOrigin = "brivel://localhost";
// Byte-carrying calls arrive as POST requests under this path of the origin.
inline constexpr std::string_view kCommandRoutePrefix = "/__brivel__/ipc/";
// Name of the page's message handler for JSON calls.
inline constexpr std::string_view kMessageHandlerName = "brivelIpc";

// "brivel://localhost" for "brivel://localhost/index.html?x"; "null" when the address has no host.
std::string originOf(std::string_view address);

class Runtime {
 public:
  Runtime(ApplicationContext context, std::shared_ptr<TaskRunner> tasks, std::string homeFolder);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const ApplicationContext& context() const { return context_; }
  CommandBridge& bridge() { return bridge_; }
  TaskRunner& tasks() { return *tasks_; }
  ResourceTable& resources() { return resources_; }
  AllowedFiles& pickedFiles() { return pickedFiles_; }
  const std::string& homeFolder() const { return homeFolder_; }

  // Scripts run in every page of the window before the page's own, in this order: the bridge,
  // then what the plugins added.
  void addPageScript(std::string script) { pageScripts_.push_back(std::move(script)); }
  const std::vector<std::string>& pageScripts() const { return pageScripts_; }

  // The native window of a label, for dialogs; null in tests and before the window exists.
  std::function<void*(std::string_view label)> nativeWindow = [](std::string_view) -> void* { return nullptr; };

  // Sets up every plugin of the list, in order.
  void setupPlugins(PluginList& plugins);

 private:
  void addCoreCommands();

  ApplicationContext context_;
  std::shared_ptr<TaskRunner> tasks_;
  std::string homeFolder_;
  CommandBridge bridge_;
  ResourceTable resources_;
  AllowedFiles pickedFiles_;
  std::vector<std::string> pageScripts_;
};

std::string_view bridgePageScript();
std::string_view dialogPageScript();

}  // namespace brivel::shell
