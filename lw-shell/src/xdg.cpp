/*
 * Finds XDG base folders from environment variables and user folders from user-dirs.dirs.
 * Variables are read through a GetEnv function, so fixed_env can stand in for the process
 * environment. An empty result means no usable value was found and leaves the choice to the
 * caller.
 */
#include "lw-shell/xdg.h"

#include <cstdlib>
#include <fstream>

namespace lw::shell {
namespace fs = std::filesystem;

std::optional<std::string> process_env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

GetEnv fixed_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view k) -> std::optional<std::string> {
    auto it = vars.find(std::string(k));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::optional<std::string> non_empty(const GetEnv& env, std::string_view name) {
  auto v = env(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::optional<fs::path> xdg_base(const GetEnv& env, std::string_view var,
                                 const std::optional<fs::path>& home, std::string_view fallback) {
  // A relative value is ignored as if unset; an absolute one works even without a home.
  if (auto v = non_empty(env, var); v && fs::path(*v).is_absolute()) return fs::path(*v);
  if (home) return *home / fallback;
  return std::nullopt;
}

std::optional<fs::path> user_dir(const fs::path& config_home, std::string_view key,
                                 const std::optional<fs::path>& home) {
  std::ifstream in(config_home / "user-dirs.dirs");
  const std::string prefix = std::string(key) + "=";
  std::string line;
  // A file that can't be opened ends the loop at once. Unusable lines are skipped, so a later line
  // with the same key can still count.
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string v = line.substr(prefix.size());
    // The size check rejects a lone quote, which would pass as both first and last character.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.rfind("$HOME", 0) == 0) {
      if (!home) continue;
      std::string rest = v.substr(5);
      // The slash has to go, because joining an absolute path replaces the left side: "/h" /
      // "/Music" is "/Music", not "/h/Music".
      if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      // "$HOME/" alone means the desktop disabled the folder: use the default.
      if (rest.empty()) continue;
      return *home / rest;
    }
    if (fs::path(v).is_absolute()) return fs::path(v);
  }
  return std::nullopt;
}

}  // namespace lw::shell
