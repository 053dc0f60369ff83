/*
 * Composes the paths of an installation from environment settings, and reads the process's own
 * arguments to tell an uninstall run from an install run. install_layout takes its variables
 * through the env callback, so a caller can supply any set of them, and it only builds paths
 * without making or checking a folder. The is_uninstall_mode without parameters goes through
 * process_arguments, so it can be asked where argc and argv are out of reach.
 */
#include "lw-launchpad/install_layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace lw::launchpad {
namespace fs = std::filesystem;

// Unlike the "/" of fs::path, an absolute second part does not replace the first: "/a" with "/b"
// gives "/a//b". An empty first part gives the second unchanged, with no slash put before it.
std::string join_path(std::string_view first, std::string_view second) {
  std::string out(first);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(second);
  return out;
}

InstallLayout install_layout(const shell::GetEnv& env) {
  if (auto root = env("LW_SETUP_SANDBOX")) {
    InstallLayout l;
    l.install_folder = join_path(join_path(*root, "Programs"), "Larkwell Studio");
    l.start_menu_folder = join_path(*root, "StartMenu");
    l.desktop_folder = join_path(*root, "Desktop");
    l.icon_theme_folder = join_path(*root, "Icons");
    l.uninstall_entry = join_path(join_path(*root, "Uninstall"), "LarkwellStudio.entry");
    // Presence alone counts, so a value of "0" turns system changes off too. The variable is asked
    // for only in this sandbox branch.
    l.system_changes = !env("LW_SETUP_NO_SYSTEM").has_value();
    return l;
  }
  // Any HOME that is set counts, relative included, as the layout never
  // judges a value; only its absence falls back to the current folder.
  const std::string home = env("HOME").value_or(".");
  const std::optional<fs::path> home_path = fs::path(home);
  const std::string data_home = shell::xdg_base(env, "XDG_DATA_HOME", home_path, ".local/share")->string();
  const fs::path config_home = *shell::xdg_base(env, "XDG_CONFIG_HOME", home_path, ".config");
  InstallLayout l;
  l.install_folder = join_path(join_path(join_path(home, ".local"), "opt"), "larkwell-studio");
  l.start_menu_folder = join_path(data_home, "applications");
  if (auto desktop = shell::user_dir(config_home, "XDG_DESKTOP_DIR", home_path))
    l.desktop_folder = *desktop;
  else
    l.desktop_folder = join_path(home, "Desktop");
  l.icon_theme_folder = join_path(join_path(data_home, "icons"), "hicolor");
  l.uninstall_entry = join_path(join_path(data_home, "larkwell-studio-setup"), "LarkwellStudio.entry");
  l.system_changes = true;
  return l;
}

bool is_uninstall_mode(std::span<const std::string> args) {
  // The program name at index 0 is compared as well, and only the exact spelling matches:
  // "--uninstall=1" does not.
  for (const auto& a : args)
    if (a == "--uninstall") return true;
  return false;
}

std::vector<std::string> process_arguments() {
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Arguments are NUL-terminated, one after the other.
  std::vector<std::string> args;
  std::size_t start = 0;
  // "a\0\0b\0" gives "a", "" and "b": an empty argument is kept, so positions agree with argv.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

bool is_uninstall_mode() { return is_uninstall_mode(process_arguments()); }

}  // namespace lw::launchpad
