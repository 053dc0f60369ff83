// The platform layer: known folders (XDG), the freedesktop trash, and
// showing a folder in the desktop's file manager.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lw-shell/xdg.h"
#include "support/result.h"

namespace lw::app {

struct KnownFolders {
  std::filesystem::path books;     // new books go here
  std::filesystem::path settings;  // settings.json lives here
  std::filesystem::path data;      // the app's own data
  std::filesystem::path trash;     // trash root with files/ and info/
};

using shell::GetEnv;
using shell::process_env;

// Resolves the known folders: LARKWELL_BOOKS_DIR, LARKWELL_CONFIG_DIR and
// LARKWELL_TRASH_DIR when set (and not empty); otherwise the documents folder
// of the XDG user dirs + "Larkwell Studio", $XDG_CONFIG_HOME/larkwell-studio,
// $XDG_DATA_HOME/larkwell-studio and $XDG_DATA_HOME/Trash, with the XDG
// defaults under $HOME. Fails (with why) when a folder has no answer at all.
support::Result<KnownFolders, std::string> resolve_known_folders(const GetEnv& env = process_env);

// Moves a file or folder into the freedesktop trash at `trash_root`
// (files/<name> plus info/<name>.trashinfo). Gives the name used inside the
// trash, or the reason it failed; nothing is moved on failure. A target on
// another file system is refused rather than copied.
support::Result<std::string, std::string> move_to_trash(const std::filesystem::path& target,
                                                        const std::filesystem::path& trash_root);

// Opens `folder` in the file manager: starts `program` (normally xdg-open)
// with the folder as its one argument, without a shell, its output sent to
// the log rather than the bridge; does not wait for it. Fails when it cannot
// be started.
support::Result<void, std::string> open_folder(const std::filesystem::path& folder,
                                               const std::string& program = "xdg-open");

}  // namespace lw::app
