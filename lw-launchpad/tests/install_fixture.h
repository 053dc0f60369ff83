// A sandbox for whole installations: a fresh temporary folder holding the
// layout's places, a fixture payload and installer, and HOME, XDG_* and PATH
// pointed inside it (a stub update-desktop-database records its arguments),
// so that the real home is never touched.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/install_files.h"
#include "lw-launchpad/install_layout.h"
#include "support/temp_folder.h"
#include "zip_writer.h"

namespace lw::launchpad::testing {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every path below `root`, relative, sorted.
inline std::vector<std::string> tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out.push_back(std::filesystem::relative(e.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

inline void spill(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Copies /bin/sleep to `program` and starts it; gives its pid once the
// process runs that file. `stop_program` ends it.
inline pid_t start_program(const std::filesystem::path& program) {
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(program, static_cast<std::filesystem::perms>(0755));
  pid_t pid = 0;
  std::string arg0 = program.string(), arg1 = "30";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  // The child's exe link names the file once exec has happened.
  for (int i = 0; i < 500 && !in_use_as_program(program); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

inline void stop_program(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// How a program run ended: its exit status (-1 when it did not exit) and
// what it wrote.
struct Outcome {
  int status = -1;
  std::string out, err;
};

struct ProgramRun {
  std::string argv0;                // as `exec -a` would give it
  std::vector<std::string> args{};
  std::string input_file = "/dev/null";
  std::map<std::string, std::optional<std::string>> env{};  // set, or removed with nullopt
  std::filesystem::path cwd{};      // empty: this process's
  int cwd_fd = -1;                  // a folder's descriptor, for one whose path is too long to name
  std::vector<int> closed{};        // descriptors the program starts without
};

// Runs `program` with this process's environment changed by `run.env`, its
// output and error caught in files inside `scratch`.
inline Outcome run_program(const std::string& program, const ProgramRun& run,
                           const std::filesystem::path& scratch) {
  const auto out = scratch / "out.txt", err = scratch / "err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, run.input_file.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.cwd.c_str());
  if (run.cwd_fd >= 0) posix_spawn_file_actions_addfchdir_np(&actions, run.cwd_fd);
  for (int fd : run.closed) posix_spawn_file_actions_addclose(&actions, fd);
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    if (auto eq = kv.find('='); eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [name, value] : run.env) {
    if (value)
      vars[name] = *value;
    else
      vars.erase(name);
  }
  std::vector<std::string> flat;
  for (const auto& [name, value] : vars) flat.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& kv : flat) envp.push_back(kv.data());
  envp.push_back(nullptr);
  std::vector<std::string> all{run.argv0};
  all.insert(all.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  Outcome o;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

class InstallSandbox : public ::testing::Test {
 protected:
  support::TempFolder dir{"lw-install-"};
  std::filesystem::path root = dir.path() / "sandbox";
  std::filesystem::path calls = dir.path() / "tool-calls.log";
  std::filesystem::path installer = dir.path() / "setup" / "lw_launchpad";
  std::vector<Progress> reports;

  void SetUp() override {
    old_mask_ = ::umask(022);
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "PATH"}) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir.path() / "home/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir.path() / "home/.config").c_str(), 1);
    ::setenv("PATH", (dir.path() / "bin").c_str(), 1);
    stub_tool(0);
    spill(installer, "installer program bytes\n");
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    ::umask(old_mask_);
  }

  // The stub desktop database tool: records its arguments, exits `status`.
  void stub_tool(int status) {
    const auto stub = dir.path() / "bin" / "update-desktop-database";
    spill(stub, "#!/bin/sh\necho \"$@\" >> '" + calls.string() + "'\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(stub, static_cast<std::filesystem::perms>(0755));
  }

  InstallLayout layout(bool system_changes = true) const {
    std::map<std::string, std::string> vars{{"LW_SETUP_SANDBOX", root.string()}};
    if (!system_changes) vars["LW_SETUP_NO_SYSTEM"] = "1";
    return install_layout(shell::fixed_env(vars));
  }

  static std::vector<std::uint8_t> payload(std::string_view version = "1") {
    return write_zip({{.name = "larkwell-studio", .data = bytes_of(std::string("#!program ") + std::string(version)), .unix_mode = 0100755},
                      {.name = "LICENSE", .data = bytes_of("licence text"), .unix_mode = 0100644},
                      {.name = "THIRD-PARTY-NOTICES.md", .data = bytes_of("# notices"), .unix_mode = 0100644}});
  }

  support::Result<std::filesystem::path, InstallError> install(const InstallLayout& l, bool desktop,
                                                               const std::vector<std::uint8_t>& zip) {
    reports.clear();
    return install_files(zip, l, desktop, installer, [this](Progress p) { reports.push_back(p); });
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
  mode_t old_mask_ = 022;
};

}  // namespace lw::launchpad::testing
