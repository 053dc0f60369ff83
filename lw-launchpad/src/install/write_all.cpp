/*
 * Writes files so that a target name shows either its old content or the complete new one: the
 * bytes go to a temporary, which is closed and then renamed over the target. write_file_replacing
 * and copy_file_replacing differ in where the bytes come from; both pass through open_temporary,
 * write_all and finish_temporary in that order. Errors travel as text, except from make_folders
 * and FileCloser::close, which give an errno number.
 */
#include "write_all.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/install_error.h"

namespace lw::launchpad {

support::Result<void, std::string> write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::err(system_error_text(errno));
    }
    // size is above 0 here, so going on after a 0 would repeat the same call without end.
    if (n == 0) return support::err(std::string("failed to write whole buffer"));
    // After 10 of 25 bytes are taken, the next call starts at byte 10 with 15 left.
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

int make_folders(const std::string& path) {
  // Each prefix ending before a "/" is made in turn; ".." and "." parts of a
  // checked path exist by then and are passed through as the kernel reads them.
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    // The leading "/" of an absolute path would give an empty prefix, which mkdir refuses. For
    // "/a/b" the prefixes tried are "/a" at 2 and "/a/b" at 4.
    if (at == 0) continue;
    const std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    // Saved first, because the stat below may overwrite errno.
    const int e = errno;
    struct stat st {};
    // EEXIST is also given for a plain file, so the type is checked. stat follows links, so a link
    // to a folder will do.
    if (e == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return e;
  }
  return 0;
}

mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The value is octal: "0022" is read as 18, which is 022. stoul skips the white space after the
  // colon.
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  // Without /proc the mask is read by setting it, at once put back.
  const mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

int FileCloser::close() {
  if (fd < 0) return 0;
  const int rc = ::close(fd);
  // Cleared whatever close reported, so the destructor does not close the same number again, which
  // could by then belong to another file.
  fd = -1;
  return rc == 0 ? 0 : errno;
}

FileCloser::~FileCloser() { close(); }

}  // namespace lw::launchpad

namespace lw::launchpad {
namespace {

// Opens the temporary of `target` for writing, its parents made, with
// `mode` less the umask whatever a leftover temporary had.
support::Result<int, std::string> open_temporary(const std::string& temporary, mode_t mode) {
  const std::size_t slash = temporary.rfind('/');
  // A name without a folder, or one directly under "/", has no parent to make.
  if (slash != std::string::npos && slash > 0)
    if (int e = make_folders(temporary.substr(0, slash)); e != 0)
      return support::err(system_error_text(e));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return support::err(system_error_text(errno));
  // open applies its mode only to a file it creates, so an existing temporary would keep its old
  // permissions. fchmod ignores the umask, so it is taken off by hand: 0777 with a umask of 022
  // gives 0755.
  if (::fchmod(fd, mode & ~process_umask()) != 0) {
    const int e = errno;
    ::close(fd);
    return support::err(system_error_text(e));
  }
  return fd;
}

support::Result<void, std::string> finish_temporary(FileCloser& closer, const std::string& temporary,
                                                    const std::string& target) {
  // Closed before the rename, so a write error that shows up only at close leaves the old target
  // in place.
  if (int e = closer.close(); e != 0) return support::err(system_error_text(e));
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(temporary.c_str());
    return support::err(system_error_text(e));
  }
  return {};
}

}  // namespace

support::Result<void, std::string> write_file_replacing(const std::string& target,
                                                        std::string_view bytes, mode_t mode) {
  const std::string temporary = temporary_path(target).string();
  LW_TRY(int fd, open_temporary(temporary, mode));
  // From here the closer owns the descriptor, and an early return on a failed write still closes
  // it.
  FileCloser closer{fd};
  LW_TRY_VOID(write_all(fd, bytes.data(), bytes.size()));
  return finish_temporary(closer, temporary, target);
}

support::Result<void, std::string> copy_file_replacing(const std::string& source,
                                                       const std::string& target, mode_t mode) {
  // The descriptor stays on the file it opened even after the rename gives that name to another
  // one, which is what lets source and target be the same path.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return support::err(system_error_text(errno));
  FileCloser in_closer{in};
  const std::string temporary = temporary_path(target).string();
  LW_TRY(int fd, open_temporary(temporary, mode));
  FileCloser closer{fd};
  std::vector<char> buf(256 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::err(system_error_text(errno));
    }
    if (n == 0) break;
    LW_TRY_VOID(write_all(fd, buf.data(), static_cast<std::size_t>(n)));
  }
  return finish_temporary(closer, temporary, target);
}

}  // namespace lw::launchpad
