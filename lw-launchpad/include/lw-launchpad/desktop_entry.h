// Freedesktop desktop entries: the menu entry and the desktop launcher that
// start the installed program, and the escaping that keeps a path from the
// environment a single value and a single command argument.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace lw::launchpad {

// A value by the desktop-entry rules: "\\", "\n", "\t", "\r", and "\s" for a
// leading blank, which readers would otherwise drop.
std::string escape_desktop_value(std::string_view value);

// One Exec argument: in double quotes with '"', '`', '$' and '\' escaped by
// a backslash, and '%' doubled (a field code otherwise).
std::string quote_exec_argument(std::string_view argument);

// The entry's text, one key per line, starting `target` in its own folder.
std::string desktop_entry_text(const std::filesystem::path& target);

// Writes the entry for `target` at `link` (folder made with its parents),
// executable for a desktop launcher, which file managers start only then.
// Fails with the system error text.
support::Result<void, std::string> create_shortcut(const std::filesystem::path& link,
                                                   const std::filesystem::path& target,
                                                   bool launcher = false);

}  // namespace lw::launchpad
