// The names and values an installation writes, shared by the install and
// removal steps and the installer's `info` answer.
#pragma once

#include <string_view>

namespace lw::launchpad {

inline constexpr std::string_view kProductName = "Larkwell Studio";
inline constexpr std::string_view kPublisher = "Larkwell";
inline constexpr std::string_view kVersion = "0.1.0";

inline constexpr std::string_view kProgramFile = "larkwell-studio";
inline constexpr std::string_view kUninstallerFile = "larkwell-studio-uninstall";
inline constexpr std::string_view kManifestFile = "install-manifest.txt";
// Reverse-DNS, as desktop entries recommend; the same name in the menu and on the desktop.
inline constexpr std::string_view kDesktopEntryFile = "org.larkwell.studio.desktop";
inline constexpr std::string_view kIconName = "org.larkwell.studio";
// Below the icon theme folder.
inline constexpr std::string_view kIconFile = "256x256/apps/org.larkwell.studio.png";

}  // namespace lw::launchpad
