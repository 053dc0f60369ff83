/*
 * Removes an installation by its manifest. uninstall_files reads the list under the folder lock,
 * unlinks each plain entry, then the shortcuts and the icon, and last tries the folder itself. The
 * file of the running program is passed over there and is left to schedule_self_delete, which has
 * to come afterwards. A listed file that cannot be removed ends the run with an error, while
 * results for shortcuts, icon and folders are ignored.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

#include "folder_lock.h"
#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/install_files.h"
#include "lw-launchpad/product.h"
#include "lw-text/unicode.h"

namespace lw::launchpad {
namespace fs = std::filesystem;

namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t at = pos;
    // U+FFFD comes back both for ill-formed input and for a real U+FFFD in the text; only the
    // latter is spelled with these three bytes.
    if (text::next_scalar(s, pos) == U'\uFFFD' && s.substr(at, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

// The non-empty parts between "/" separators.
std::vector<std::string_view> parts(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::optional<std::string> own_program_as_written() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // readlink neither terminates nor reports truncation, so a result that fills the buffer is
  // treated as unknown.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

// An entry that names anything but a plain path below the folder is passed over.
bool plain_relative(std::string_view entry) {
  if (entry.find("..") != std::string_view::npos) return false;
  // front() needs a character to read; manifest_entries provides for that by dropping blank lines.
  if (entry.front() == '/' || entry.front() == '\\') return false;
  if (entry.size() >= 2 && std::isalpha(static_cast<unsigned char>(entry[0])) && entry[1] == ':')
    return false;
  return true;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file, a failed read and an empty file all give "", which leaves the manifest without
  // entries and brings in the fallback to kProgramFile.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return in.bad() ? std::string() : s.str();
}

}  // namespace

std::vector<std::string> manifest_entries(std::string_view text) {
  std::vector<std::string> out;
  // One ill-formed byte anywhere discards the whole list, not just its line.
  if (!valid_utf8(text)) return out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim_white_space(line);
    if (!line.empty()) out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

support::Result<void, InstallError> uninstall_files(const InstallLayout& layout) {
  const std::string folder = layout.install_folder.string();
  const FolderLock lock = FolderLock::take(layout.install_folder);
  auto entries = manifest_entries(read_file(join_path(folder, kManifestFile)));
  if (entries.empty()) entries.emplace_back(kProgramFile);
  const auto own = own_program_as_written();
  // These views point into own, which therefore has to stay alive and unchanged for the whole
  // loop.
  const auto own_parts = own ? parts(*own) : std::vector<std::string_view>{};
  // One look at the process table serves every entry.
  const RunningPrograms running = RunningPrograms::scan();

  // Taken by value, since the separators are rewritten in the copy.
  for (std::string entry : entries) {
    if (!plain_relative(entry)) continue;
    for (char& c : entry)
      if (c == '\\') c = '/';
    const std::string path = join_path(folder, entry);
    // Compared as written, part by part: the own file stays for the self-removal.
    if (own && parts(path) == own_parts) continue;
    // Asked just before each unlink, so entries earlier in the list are already gone when this
    // stops the run. Accepting ENOENT below lets a repeated run pass over them.
    if (running.runs(path)) return support::err(InstallError::app_running());
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return support::err(InstallError::disk(system_error_text(errno)));
  }

  for (const fs::path& p : {layout.start_menu_folder / kDesktopEntryFile, layout.desktop_folder / kDesktopEntryFile,
                            layout.icon_theme_folder / kIconFile})
    ::unlink(p.c_str());
  // rmdir takes only an empty folder, so the parent of the uninstall entry stays when something
  // else lives in it.
  if (layout.system_changes) {
    ::unlink(layout.uninstall_entry.c_str());
    ::rmdir(layout.uninstall_entry.parent_path().c_str());
    notify_shell(layout);
  }
  ::rmdir(folder.c_str());
  return {};
}

void schedule_self_delete(const InstallLayout& layout) {
  if (!layout.system_changes) return;
  // Linux lets a running program's file go at once, so nothing waits: a
  // delayed removal could take the uninstaller of an installation made again
  // in the meantime.
  ::unlink(join_path(layout.install_folder.string(), kUninstallerFile).c_str());
  ::rmdir(layout.install_folder.c_str());
}

}  // namespace lw::launchpad
