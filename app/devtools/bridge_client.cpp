/*
 * Runs a child program with its standard input and output on two pipes and exchanges JSON lines
 * with it, one request at a time. Both kinds of call number their request and share one
 * send-and-wait step, which reads lines until one is not an event. Bytes read past a line feed
 * stay buffered for the next read. Finishing closes the pipes and collects the exit code, so it
 * comes last; the destructor does it when the caller has not.
 */
#include "bridge_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/base64.h"
#include "lw-json/json.h"

extern char** environ;

namespace lw::app::devtools {

BridgeClient::BridgeClient(const std::string& program,
                           const std::map<std::string, std::string>& env,
                           const std::optional<std::string>& stderr_file) {
  int in[2], out[2];
  // Close-on-exec leaves the child only the two copies made by dup2 below. If it inherited the
  // write end of its own input, it would never see end of file when finish() closes ours.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
  if (stderr_file)
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, stderr_file->c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    // An empty value removes the variable from the child's environment rather than setting it to
    // nothing.
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> flat;
  for (const auto& [k, v] : vars) flat.push_back(k + "=" + v);
  std::vector<char*> envp;
  // The pointers point into the strings of `flat`, so `flat` must be complete before this loop and
  // stay unchanged until the spawn.
  for (auto& s : flat) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string prog = program;
  char* argv[] = {prog.data(), nullptr};
  int rc = posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  // posix_spawn returns the error number itself, so strerror gets `rc` and not errno.
  if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
  to_child_ = in[1];
  from_child_ = out[0];
  ::signal(SIGPIPE, SIG_IGN);
}

BridgeClient::~BridgeClient() {
  if (pid_ > 0) (void)finish();
}

void BridgeClient::send_line(const std::string& line) {
  std::string l = line + "\n";
  const char* p = l.data();
  std::size_t left = l.size();
  // A pipe may take only part of the line, so the loop goes on from the first unwritten byte. With
  // SIGPIPE ignored by the constructor, a child that has gone shows up here as a failed write and
  // an exception.
  while (left > 0) {
    ssize_t n = ::write(to_child_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("writing to the program failed");
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::optional<std::string> BridgeClient::read_line() {
  for (;;) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      last_line_ = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return last_line_;
    }
    char buf[65536];
    ssize_t n = ::read(from_child_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // End of file and read errors both give none; an unfinished line stays in `buffer_` and is not
    // returned.
    if (n <= 0) return std::nullopt;
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

nlohmann::json BridgeClient::call_line(const std::string& line, long long id) {
  send_line(line);
  nlohmann::json j;
  for (;;) {
    auto reply = read_line();
    if (!reply) throw std::runtime_error("the program closed its output");
    j = nlohmann::json::parse(*reply);
    if (!j.is_object() || !j.contains("event")) break;
    events_.push_back(*reply);
  }
  // A reply without an id compares as null, which never equals a number, so it is refused too.
  if (j.value("id", nlohmann::json()) != nlohmann::json(id))
    throw std::runtime_error("reply for another request: " + last_line_);
  return j;
}

nlohmann::json BridgeClient::call(const std::string& cmd, const nlohmann::json& args) {
  long long id = next_id_++;
  nlohmann::json req = {{"id", id}, {"cmd", cmd}, {"args", args}};
  return call_line(req.dump(), id);
}

nlohmann::json BridgeClient::call_raw(const std::string& cmd, const std::string& body) {
  long long id = next_id_++;
  nlohmann::json req = {{"id", id}, {"cmd", cmd}, {"body", base64_encode(body)}};
  return call_line(req.dump(), id);
}

int BridgeClient::finish() {
  // Closing the input comes before the wait: end of file is what tells the child that no more
  // requests follow.
  if (to_child_ >= 0) ::close(to_child_);
  to_child_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Marks the child as collected, so the destructor does not wait a second time.
  pid_ = -1;
  if (from_child_ >= 0) ::close(from_child_);
  from_child_ = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell's convention: a child ended by signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace lw::app::devtools
