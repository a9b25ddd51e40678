// The records the shell is built from: configuration, package information, window icon,
// permission tables and the embedded web files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets.h"
#include "permissions.h"

namespace brivel::shell {

// Settings of one window; the defaults are the shell's own.
struct WindowSettings {
  std::string label = "main";
  std::string url = "index.html";  // a page of the asset table
  std::string title = "app";
  int width = 800;
  int height = 600;
  std::optional<int> minWidth, minHeight, maxWidth, maxHeight;
  std::optional<int> x, y;
  bool center = false;
  bool resizable = true;
  bool closable = true;
  bool decorations = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool focus = true;
  bool alwaysOnTop = false;
  bool skipTaskbar = false;
  bool dragDropEnabled = true;  // drops go to the shell; a dropped file never replaces the page
  bool zoomHotkeysEnabled = false;
  bool incognito = false;       // false: the web view keeps its data on disk
  bool devtools = false;
  bool create = true;           // created at the event loop's first ready event
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string preRelease;
  std::string build;
};

// Throws std::invalid_argument when the text is no semantic version.
SemanticVersion parseSemanticVersion(const std::string& text);

struct HostConfiguration {
  std::string productName;
  std::string version;
  std::string identifier;  // names the web view's data folder; must never change
  std::vector<WindowSettings> windows;
  std::optional<std::string> contentSecurityPolicy;
  std::string frontendDist;
  std::string devUrl;
  std::vector<std::string> bundleIcons;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string packageName;
};

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, straight alpha
};

struct ApplicationContext {
  HostConfiguration config;
  PackageInfo package;
  WindowIcon icon;
  CommandAccessTable permissions;
  EmbeddedAssetTable assets;
};

}  // namespace brivel::shell
