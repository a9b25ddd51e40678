// The shell's application builder: plugins in registration order, then the application.
#pragma once

#include <memory>
#include <string>

#include "app.h"
#include "context.h"
#include "plugin.h"

namespace brivel::shell {

class Builder {
 public:
  static Builder withDefaults() { return Builder(); }

  // A plugin of a name already in the list replaces it (the old one is released) and goes last.
  Builder& plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.add(std::move(plugin));
    return *this;
  }

  const PluginList& plugins() const { return plugins_; }

  // Sets up the toolkit, the runtime and every plugin. On failure `app` is null and `error` says why.
  BuildOutcome build(ApplicationContext context) { return Application::create(std::move(context), std::move(plugins_)); }

 private:
  PluginList plugins_;
};

}  // namespace brivel::shell
