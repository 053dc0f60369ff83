/*
 * Runs an external program to its end and turns the outcome into success or an error text.
 * run_tool builds the child's environment and arguments, spawns it with an empty standard input
 * and a pipe on each output, drains both pipes until they close, and only then reaps the child and
 * judges its exit status. When the tool itself fails, the text is what it wrote on the stream the
 * caller chose. on_path is a separate question, answered from PATH without starting anything.
 */
#include "lw-launchpad/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "lw-launchpad/install_error.h"
#include "lw-text/unicode.h"

extern char** environ;

namespace lw::launchpad {
namespace {

// next_scalar moves pos forward and gives U+FFFD for ill-formed bytes, so the result is valid
// UTF-8 whatever encoding the tool wrote in.
std::string lossy_trimmed(const std::string& bytes) {
  std::string text;
  for (std::size_t pos = 0; pos < bytes.size();) text::append_utf8(text, text::next_scalar(bytes, pos));
  return std::string(text::trim_white_space(text));
}

// -1 marks an end that is not open, so the destructor closes just what is left on each early
// return, including the first pipe when making the second fails.
struct Pipe {
  int fds[2] = {-1, -1};
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void close_end(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
};

}  // namespace

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    // Without a further colon the count is npos and the whole rest is taken, so the last element
    // is still tried before the loop gives up.
    const std::string_view dir = rest.substr(0, colon);
    // An empty PATH element is the current folder.
    const std::filesystem::path candidate =
        std::filesystem::path(dir.empty() ? std::string_view(".") : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

support::Result<void, std::string> run_tool(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& extra_env, ToolStream chosen) {
  support::expect(!argv.empty(), "a tool is named");
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    // An inherited entry is dropped when extra_env names the same variable. With both kept, the
    // child would hold two entries for one name and could find the old one first.
    bool replaced = false;
    for (const auto& [k, v] : extra_env) replaced = replaced || k == name;
    if (!replaced) env_strings.emplace_back(entry);
  }
  for (const auto& [k, v] : extra_env) {
    std::string entry = k;
    entry.push_back('=');
    entry.append(v);
    env_strings.push_back(std::move(entry));
  }
  // The pointers reach into env_strings, which must be complete by now: a later push_back could
  // move the strings and leave them dangling. args is a copy because the spawn call wants char*
  // and argv is const.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  Pipe out, err;
  // Close-on-exec keeps these descriptors out of the child; the dup2 actions below give it copies
  // on 1 and 2, which do not carry the flag.
  if (::pipe2(out.fds, O_CLOEXEC) != 0 || ::pipe2(err.fds, O_CLOEXEC) != 0)
    return support::err(system_error_text(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error number and does not report through errno, hence rc here.
  if (rc != 0) return support::err(system_error_text(rc));
  // The parent must let go of the write ends, or the reads below would never see the end of the
  // streams and the loop would not finish.
  out.close_end(1);
  err.close_end(1);

  // Both streams together, so a tool that fills one pipe never blocks
  // while the other is read.
  std::string captured[2];
  pollfd fds[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
  int open_streams = 2;
  char buf[65536];
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, a hang-up without data included: that read gives 0 and retires
      // the stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        captured[i].append(buf, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;  // poll passes over negative descriptors
        --open_streams;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return support::err(system_error_text(errno));
  }
  // A child ended by a signal has not "exited" and counts as a failure, with whatever text it had
  // written, possibly none.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return support::err(lossy_trimmed(captured[chosen == ToolStream::Output ? 0 : 1]));
}

}  // namespace lw::launchpad
