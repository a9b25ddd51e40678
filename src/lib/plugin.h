// Plugins of the shell and the ordered list they are registered in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::shell {

class Runtime;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Called once when the application is built: registers commands and page scripts.
  virtual void setup(Runtime& runtime) = 0;
};

class PluginList {
 public:
  // Removes (and releases) every plugin of the same name, then appends the new one.
  void add(std::unique_ptr<Plugin> plugin);

  std::vector<std::string_view> names() const;
  std::vector<std::unique_ptr<Plugin>>& items() { return plugins_; }

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

}  // namespace brivel::shell
