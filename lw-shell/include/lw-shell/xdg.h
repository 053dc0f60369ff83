// The desktop's folder conventions (XDG base and user directories), read
// through an environment lookup so tests pass their own.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lw::shell {

// Looks a variable up; tests pass their own environment.
using GetEnv = std::function<std::optional<std::string>(std::string_view)>;
std::optional<std::string> process_env(std::string_view name);
// An environment of exactly these variables, for tests and tools.
GetEnv fixed_env(std::map<std::string, std::string> vars);

// The variable's value when it is set and not empty.
std::optional<std::string> non_empty(const GetEnv& env, std::string_view name);

// An XDG base directory: the variable when it holds an absolute path (a
// relative one is ignored, as the XDG rules ask), else `home` + `fallback`,
// else nothing.
std::optional<std::filesystem::path> xdg_base(const GetEnv& env, std::string_view var,
                                              const std::optional<std::filesystem::path>& home,
                                              std::string_view fallback);

// A user directory from `config_home`/user-dirs.dirs, such as
// XDG_DESKTOP_DIR or XDG_DOCUMENTS_DIR: the line KEY="$HOME/..." or KEY="/abs".
// Nothing when the file, the key or `home` (for a "$HOME" value) is missing,
// or when the value is "$HOME" alone, which means the folder is disabled.
std::optional<std::filesystem::path> user_dir(const std::filesystem::path& config_home,
                                              std::string_view key,
                                              const std::optional<std::filesystem::path>& home);

}  // namespace lw::shell
