/*
 * Builds the shell runtime that plugins configure. The constructor stores the context, task runner
 * and home folder, gives the bridge the context's permissions, queues the bridge page script first
 * and registers the core app and resource commands. originOf reduces an address to its lowercased
 * scheme and authority. The resource close command runs the close on the task runner at the
 * resource's own place. It takes the id out of the table only once the runner has accepted the
 * task, and the answer is sent by the continuation the task returns.
 */
#include "runtime.h"

#include <cstdlib>

namespace brivel::shell {

namespace {

// Formats major.minor.patch and appends -preRelease and +build only when they are non-empty; for
// example, 1.2.3 with build abc and no pre-release gives 1.2.3+abc.
std::string versionText(const SemanticVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.preRelease.empty()) text += "-" + version.preRelease;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

// Version of this shell layer, reported by "plugin:app|shell_version".
constexpr std::string_view kShellVersion = "1.0.0";

}  // namespace

std::string originOf(std::string_view address) {
  const auto scheme = address.find("://");
  // An address without "://", or with it at index 0 (an empty scheme), has no origin and gives
  // "null".
  if (scheme == std::string_view::npos || scheme == 0) return "null";
  auto end = address.find_first_of("/?#", scheme + 3);
  if (end == std::string_view::npos) end = address.size();
  const std::string_view authority = address.substr(scheme + 3, end - scheme - 3);
  // An empty authority, or one carrying user info before an @, is rejected as "null".
  if (authority.empty() || authority.find('@') != std::string_view::npos) return "null";
  std::string origin(address.substr(0, scheme + 3));
  for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char c : authority) origin.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return origin;
}

Runtime::Runtime(ApplicationContext context, std::shared_ptr<TaskRunner> tasks, std::string homeFolder)
    : context_(std::move(context)),
      tasks_(std::move(tasks)),
      homeFolder_(std::move(homeFolder)),
      bridge_(context_.permissions) {
  // Added before any plugin is set up, so the bridge script always comes first in pageScripts.
  pageScripts_.emplace_back(bridgePageScript());
  addCoreCommands();
}

void Runtime::setupPlugins(PluginList& plugins) {
  for (auto& plugin : plugins.items()) plugin->setup(*this);
}

void Runtime::addCoreCommands() {
  bridge_.add("plugin:app|name", [this](CommandInvocation call) {
    call.respond(CommandReply::success(context_.package.name));
  });
  bridge_.add("plugin:app|version", [this](CommandInvocation call) {
    call.respond(CommandReply::success(versionText(context_.package.version)));
  });
  bridge_.add("plugin:app|identifier", [this](CommandInvocation call) {
    call.respond(CommandReply::success(context_.config.identifier));
  });
  bridge_.add("plugin:app|shell_version", [](CommandInvocation call) {
    call.respond(CommandReply::success(std::string(kShellVersion)));
  });
  bridge_.add("plugin:resources|close", [this](CommandInvocation call) {
    const nlohmann::json& payload = call.call.payload;
    // rid is read from an object payload's rid field; any other payload is itself taken as the id.
    const auto given = payload.is_object() ? payload.find("rid") : payload.end();
    const auto rid = resourceIdOf(given != payload.end() ? *given : payload);
    if (!rid) {
      call.respond(CommandReply::failure("invalid payload for plugin:resources|close: `rid` is not a resource id"));
      return;
    }
    auto resource = resources_.get(*rid);
    if (!resource) {
      call.respond(CommandReply::failure("unknown resource id " + std::to_string(*rid)));
      return;
    }
    // The task captures the resource and the respond callback by value, so both remain usable
    // after this handler returns; the continuation it returns carries the close error, if any,
    // back to the main thread.
    auto refused = tasks_->run([resource, respond = call.respond]() -> Continuation {
      auto error = resource->close();
      return [respond, error] {
        respond(error ? CommandReply::failure(*error) : CommandReply::success());
      };
    }, resource->taskPlace("close"));
    // A close that the pool cannot take now leaves the resource open, to be closed again later.
    if (refused) {
      call.respond(CommandReply::failure("resource id " + std::to_string(*rid) + " was not closed: " + *refused));
      return;
    }
    // Reached only when the runner accepted the task; the task's own copy of the resource is the
    // one it closes.
    resources_.take(*rid);
  });
}

}  // namespace brivel::shell
