// The studio's constant configuration: who the application is, its one window, its icons.
#pragma once

#include <string_view>

#include "lib/context.h"

namespace brivel {

inline constexpr std::string_view kProductName = "Brivel";
inline constexpr std::string_view kVersion = "0.1.0";
// Names the web view's data folder (local storage included): it must never change.
inline constexpr std::string_view kIdentifier = "com.quellmar.brivel";
inline constexpr std::string_view kWindowTitle = "Brivel \u2014 Quellmar";

shell::WindowSettings mainWindowSettings();
shell::HostConfiguration hostConfiguration();
shell::PackageInfo packageInfo();

// The 32 x 32 RGBA window icon made from icons/32x32.png at build time.
shell::WindowIcon windowIcon();

}  // namespace brivel
