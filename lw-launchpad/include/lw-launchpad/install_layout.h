// Where an installation goes. Places follow the Linux desktop: a user-level
// program tree, the XDG menu and desktop folders, the hicolor icon theme and
// a record file as the uninstall entry. A sandbox variable moves everything
// under one test folder.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lw-shell/xdg.h"

namespace lw::launchpad {

// Values only; every operation computes a fresh one.
struct InstallLayout {
  std::filesystem::path install_folder;     // the program, its uninstaller and manifest
  std::filesystem::path start_menu_folder;  // the menu's desktop entry goes straight in
  std::filesystem::path desktop_folder;     // the desktop launcher
  std::filesystem::path icon_theme_folder;  // the icon goes below it
  std::filesystem::path uninstall_entry;    // the uninstall record file
  bool system_changes = true;               // entries, icon, record, notification, self-removal
  bool operator==(const InstallLayout&) const = default;
};

// Normal layout (LW_SETUP_SANDBOX not set): $HOME/.local/opt/larkwell-studio,
// $XDG_DATA_HOME/applications, the XDG desktop folder, $XDG_DATA_HOME/icons/hicolor
// and $XDG_DATA_HOME/larkwell-studio-setup/LarkwellStudio.entry; an unset HOME
// gives ".". Sandbox layout: everything under the variable's value as given
// (empty and relative included); LW_SETUP_NO_SYSTEM set at all turns system
// changes off. Nothing is normalised, tested or made.
InstallLayout install_layout(const shell::GetEnv& env = shell::process_env);

// `first` + `second`, with a "/" between unless `first` is empty or ends in "/".
std::string join_path(std::string_view first, std::string_view second);

// True when one argument, the program path included, is "--uninstall" byte for byte.
bool is_uninstall_mode(std::span<const std::string> args);
// The same over this process's /proc/self/cmdline, read afresh.
bool is_uninstall_mode();
// This process's arguments, the program path first, from /proc/self/cmdline;
// none when it cannot be read.
std::vector<std::string> process_arguments();

}  // namespace lw::launchpad
