/*
 * Deals with the desktop around the program: it works out the standard folders from the
 * environment, moves files to the trash and opens a folder in another program. The functions share
 * no state, and their failures come back as plain texts. The trash root is passed in by the
 * caller, and resolve_known_folders is where such a path is worked out.
 */
#include "app/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <thread>
#include <vector>

// Handed to posix_spawnp below, so a started program inherits this process's environment.
extern char** environ;

namespace lw::app {
namespace fs = std::filesystem;

using shell::non_empty;
using shell::xdg_base;

// For books, settings and trash, the program's own variable wins, then the XDG folders, then what
// HOME gives. It fails only when one of these three can't be placed.
support::Result<KnownFolders, std::string> resolve_known_folders(const GetEnv& env) {
  std::optional<fs::path> home;
  // A relative HOME counts as unset, since paths built on it would depend on the working
  // directory.
  if (auto h = non_empty(env, "HOME"); h && fs::path(*h).is_absolute()) home = fs::path(*h);

  auto config_home = xdg_base(env, "XDG_CONFIG_HOME", home, ".config");
  auto data_home = xdg_base(env, "XDG_DATA_HOME", home, ".local/share");

  KnownFolders k;
  if (auto v = non_empty(env, "LARKWELL_BOOKS_DIR")) {
    k.books = *v;
  } else {
    std::optional<fs::path> docs;
    if (config_home) docs = shell::user_dir(*config_home, "XDG_DOCUMENTS_DIR", home);
    // "Documents" under HOME is used only when the user's folder settings name no documents
    // folder.
    if (!docs && home) docs = *home / "Documents";
    if (!docs) return support::err(std::string("no books folder: set HOME or LARKWELL_BOOKS_DIR"));
    k.books = *docs / "Larkwell Studio";
  }
  if (auto v = non_empty(env, "LARKWELL_CONFIG_DIR")) {
    k.settings = *v;
  } else if (config_home) {
    k.settings = *config_home / "larkwell-studio";
  } else {
    return support::err(std::string("no settings folder: set HOME or LARKWELL_CONFIG_DIR"));
  }
  // Falls back to the settings folder, so this step can't fail but must come after settings is
  // set.
  if (data_home)
    k.data = *data_home / "larkwell-studio";
  else
    k.data = k.settings;
  if (auto v = non_empty(env, "LARKWELL_TRASH_DIR")) {
    k.trash = *v;
  } else if (data_home) {
    k.trash = *data_home / "Trash";
  } else {
    return support::err(std::string("no trash folder: set HOME or LARKWELL_TRASH_DIR"));
  }
  return k;
}

namespace {

// Percent-encodes a path for the trash info's Path= key (RFC 2396 as the
// trash specification asks); "/" and unreserved characters stay.
std::string url_path(const std::string& p) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: c >> 4 must lie in 0 to 15 to index the digits. A space (0x20)
  // becomes "%20", and each byte of a UTF-8 character is encoded on its own.
  for (unsigned char c : p) {
    if (std::isalnum(c) || std::strchr("/-_.~!*'()", c) != nullptr) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Local time without a zone, as the trash specification asks for DeletionDate.
std::string local_deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

std::string errno_text(int e) { return std::strerror(e); }

}  // namespace

// Moves the target into the trash and returns the name it has there, which may carry a number. The
// info file is written first and the target renamed after it; if the rename fails, the info file
// is removed again.
support::Result<std::string, std::string> move_to_trash(const fs::path& target,
                                                        const fs::path& trash_root) {
  std::error_code ec;
  fs::path abs = fs::absolute(target, ec);
  if (ec) return support::err("cannot resolve " + target.string() + ": " + ec.message());
  abs = abs.lexically_normal();
  // A path ending in "/" has an empty last part: "/a/b/" becomes "/a/b", so that the name below is
  // "b".
  if (abs.has_filename() == false) abs = abs.parent_path();
  // symlink_status looks at the link itself, so a link whose target is gone can still be trashed.
  if (!fs::exists(fs::symlink_status(abs, ec)))
    return support::err("nothing to move to the trash at " + abs.string());

  fs::path files = trash_root / "files";
  fs::path info = trash_root / "info";
  fs::create_directories(files, ec);
  if (ec) return support::err("cannot create " + files.string() + ": " + ec.message());
  fs::create_directories(info, ec);
  if (ec) return support::err("cannot create " + info.string() + ": " + ec.message());

  const std::string base = abs.filename().string();
  std::string contents = "[Trash Info]\nPath=" + url_path(abs.string()) +
                         "\nDeletionDate=" + local_deletion_date() + "\n";
  // The info file is created exclusively first: it reserves the name.
  for (int n = 1; n < 10000; ++n) {
    // "plan.txt" is tried first, then "plan.txt.2", "plan.txt.3" and so on up to 9999.
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    fs::path info_file = info / (name + ".trashinfo");
    // O_EXCL checks and creates in one step, so two processes can't both reserve the same name.
    int fd = ::open(info_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return support::err("cannot write " + info_file.string() + ": " + errno_text(errno));
    }
    bool written =
        ::write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    ::close(fd);
    fs::path dest = files / name;
    // rename would silently replace an existing file, so a file already in the trash without an
    // info file is looked for first.
    if (written && !fs::exists(fs::symlink_status(dest, ec)) &&
        ::rename(abs.c_str(), dest.c_str()) == 0)
      return name;
    // Kept now, because unlink may change errno.
    int e = errno;
    ::unlink(info_file.c_str());
    if (!written) return support::err("cannot write " + info_file.string());
    // The name was taken in the files folder only; go on to the next number.
    if (fs::exists(fs::symlink_status(dest, ec))) continue;
    // rename can't cross file systems and nothing is copied instead, so the target stays where it
    // was.
    if (e == EXDEV)
      return support::err(abs.string() + " lies on another file system than the trash");
    return support::err("cannot move " + abs.string() + " to the trash: " + errno_text(e));
  }
  return support::err("the trash has no free name for " + base);
}

// Returns as soon as the program has started; how it ends isn't reported.
support::Result<void, std::string> open_folder(const fs::path& folder, const std::string& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output is the bridge: the child must never write into it.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // Standard input belongs to the bridge too, so the child gets an empty one and can't swallow
  // requests.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string arg = folder.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number instead of setting errno.
  if (rc != 0) return support::err("cannot start " + program + ": " + errno_text(rc));
  // Reaped in the background so no zombie stays behind.
  std::thread([pid] {
    int status = 0;
    // Only an interrupted wait is repeated; any other failure ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace lw::app
