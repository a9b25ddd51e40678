/*
 * Assembles the studio's constant settings from the constants in its header. Each call builds a
 * fresh value.
 */
#include "host_configuration.h"

namespace brivel {

// Opens at 1440 x 900 and cannot be made smaller than 980 x 680. create is true, so the window
// set-up makes it at start.
shell::WindowSettings mainWindowSettings() {
  shell::WindowSettings main;
  main.label = "main";
  // Loaded as the origin followed by "/" and this path when the window is made.
  main.url = "index.html";
  main.title = std::string(kWindowTitle);
  main.width = 1440;
  main.height = 900;
  main.minWidth = 980;
  main.minHeight = 680;
  main.center = true;
  main.resizable = true;
  main.closable = true;
  main.decorations = true;
  main.maximized = false;
  main.fullscreen = false;
  main.visible = true;
  main.focus = true;
  main.alwaysOnTop = false;
  main.skipTaskbar = false;
  main.dragDropEnabled = true;
  main.zoomHotkeysEnabled = false;
  main.incognito = false;
  main.devtools = false;
  main.create = true;
  return main;
}

shell::HostConfiguration hostConfiguration() {
  shell::HostConfiguration config;
  config.productName = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows = {mainWindowSettings()};
  config.contentSecurityPolicy = std::nullopt;
  config.frontendDist = "../dist";
  config.devUrl = "http://localhost:5173";
  config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  return config;
}

shell::PackageInfo packageInfo() {
  shell::PackageInfo info;
  info.name = std::string(kProductName);
  // Parsed from the same kVersion as the configuration's version, so the two cannot differ.
  info.version = shell::parseSemanticVersion(std::string(kVersion));
  info.authors = "Brivel";
  info.description = "Parametric printable ball generator";
  info.packageName = "brivel";
  return info;
}

}  // namespace brivel
