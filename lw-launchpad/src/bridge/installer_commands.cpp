/*
 * Turns request lines from the bridge into replies and starts the installer's work. A line is
 * parsed, its arguments are checked, and the command then decides where the work runs: info and
 * launch are answered before handle_line returns, while install and uninstall are posted to jobs_
 * and reply from there through the same send. The layout is worked out afresh for each command, so
 * no path is carried over from an earlier request. A failed job reaches the client as an error
 * object, a faulty request as a sentence.
 */
#include "lw-launchpad/installer_commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <thread>

#include "lw-json/json.h"
#include "lw-launchpad/install_files.h"
#include "lw-launchpad/product.h"
#include "lw-shell/args.h"
#include "lw-shell/json_text.h"
#include "lw-text/unicode.h"

extern char** environ;

namespace lw::launchpad {

// Asks the kernel which file this process runs, so the answer depends on neither argv[0], PATH nor
// the working folder.
support::Result<std::filesystem::path, InstallError> own_program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return support::err(InstallError::disk(system_error_text(ec.value())));
  return path;
}

std::string progress_event_line(const Progress& progress) {
  std::string payload = "{\"percent\":" + std::to_string(progress.percent) + ",\"step\":";
  payload += shell::json_string(progress.step);
  payload += '}';
  return shell::event_line("progress", payload);
}

// Only disk and system failures carry a detail; for the other kinds the key is absent, not empty,
// because the code already says everything.
std::string install_error_json(const InstallError& error) {
  json::Ordered out = json::Ordered::object();
  out["code"] = std::string(error.code());
  if (error.kind == InstallError::Kind::Disk || error.kind == InstallError::Kind::System)
    out["detail"] = error.detail;
  return json::write_compact(out);
}

InstallerCommands::InstallerCommands(std::span<const std::uint8_t> payload, bool has_app,
                                     InstallerSeams seams)
    : payload_(payload), has_app_(has_app), seams_(std::move(seams)) {}

namespace {

// Linux paths may hold any bytes but JSON text must be UTF-8, so the folder passes through here
// first. The loop has no step of its own: it ends because next_scalar moves pos forward.
std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) text::append_utf8(out, text::next_scalar(bytes, pos));
  return out;
}

std::filesystem::path program_in(const InstallLayout& layout) {
  return layout.install_folder / kProgramFile;
}

}  // namespace

std::string InstallerCommands::info() const {
  auto layout = install_layout(seams_.env);
  struct stat st {};
  json::Ordered out = json::Ordered::object();
  out["mode"] = seams_.uninstall_mode() ? "uninstall" : "install";
  out["version"] = std::string(kVersion);
  out["folder"] = lossy_utf8(layout.install_folder.native());
  // stat follows links, so a dangling link in the program's place counts as no existing
  // installation.
  out["existing"] = ::stat(program_in(layout).c_str(), &st) == 0;
  out["has_app"] = has_app_;
  return json::write_compact(out);
}

// Starts the installed program without waiting for it and without reporting whether it started.
void InstallerCommands::launch() const {
  auto layout = install_layout(seams_.env);
  const std::string program = program_in(layout).native();
  // Our own input and output carry the bridge: the program must neither read
  // the client's requests nor write into the replies.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The program's standard output joins the installer's standard error, which carries no replies.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  posix_spawnattr_init(&attr);
  // A session of its own detaches the program from the installer's terminal and process group, so
  // signals sent to those do not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;  // a failed start answers null all the same
  // Someone must collect the exit status, or the ended program stays a zombie for as long as the
  // installer runs. A detached thread does it, so the bridge goes on answering; only an
  // interrupted wait is repeated.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Checks go from the outside in: the request line, its arguments, then the command. A line that
// fails one is answered at once and starts no work.
void InstallerCommands::handle_line(std::string_view line, const shell::Send& send) {
  auto read = shell::read_request(line);
  if (!read.ok()) return send(shell::error_line(*read.error().id, read.error().sentence));
  shell::RequestLine& r = read.value();
  auto args = shell::request_args(*r.message, r.command);
  if (!args.ok()) return send(shell::error_line(*r.id, args.error()));
  const std::string& cmd = r.command;

  if (cmd == "info") return send(shell::ok_line(*r.id, info()));
  if (cmd == "launch") {
    launch();
    return send(shell::ok_line(*r.id, "null"));
  }

  // The job's answer: null, or the error object; an exception that leaves
  // the work is a `disk` failure with its text.
  auto run_job = [send, id = *r.id](auto work) {
    support::Result<void, InstallError> result;
    try {
      result = work();
    } catch (const std::exception& e) {
      result = support::err(InstallError::disk(std::string("job failed: ") + e.what()));
    } catch (...) {
      result = support::err(InstallError::disk("job failed: unknown exception"));
    }
    // send and id are the closure's own copies, since handle_line and its request may be gone when
    // the job ends.
    send(result.ok() ? shell::ok_line(id, "null")
                     : shell::error_value_line(id, install_error_json(result.error())));
  };

  if (cmd == "install") {
    // Checked before posting, so a missing or mistyped flag is refused without touching the disk.
    auto flag = shell::Args(cmd, args.value()).boolean("desktopShortcut");
    if (!flag.ok()) return send(shell::error_line(*r.id, flag.error().sentence));
    // The job holds a plain pointer to this object, which must therefore outlive every posted job.
    jobs_.post([this, run_job, send, desktop = flag.value()] {
      run_job([&]() -> support::Result<void, InstallError> {
        // Found before anything is written: without its own file the installer could not leave an
        // uninstaller behind.
        LW_TRY(auto self, seams_.own_program());
        auto layout = install_layout(seams_.env);
        // The events go out on this thread, so each comes before the reply.
        LW_TRY_VOID(install_files(payload_, layout, desktop, self,
                                  [&](Progress p) { send(progress_event_line(p)); }));
        return {};
      });
    });
    return;
  }
  if (cmd == "uninstall") {
    jobs_.post([this, run_job] {
      run_job([&]() -> support::Result<void, InstallError> {
        auto layout = install_layout(seams_.env);
        LW_TRY_VOID(uninstall_files(layout));
        // Only a finished removal takes the uninstaller with it: after a
        // failure it is what the user runs again.
        schedule_self_delete(layout);
        return {};
      });
    });
    return;
  }
  send(shell::error_line(*r.id, "Unknown command `" + cmd + "`."));
}

// Accepts exactly three decimal numbers joined by dots: "0.1.0" gives 0, 1, 0, while "1.2",
// "01.2.3" and "1.2.3-rc" are refused.
support::Result<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.')
        return support::err("the version `" + std::string(text) + "` is not MAJOR.MINOR.PATCH");
      ++pos;
    }
    std::size_t start = pos;
    std::uint64_t n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      auto digit = static_cast<std::uint64_t>(text[pos] - '0');
      // Tests for overflow before multiplying. With n at 1844674407370955161 a further digit 5
      // just reaches UINT64_MAX and passes; a 6 lowers the limit to 1844674407370955160 and is
      // refused.
      if (n > (UINT64_MAX - digit) / 10)
        return support::err("the version `" + std::string(text) + "` has a part too large");
      n = n * 10 + digit;
      ++pos;
    }
    // Refuses a part without digits, and a leading zero unless the part is "0" alone. The first
    // test also keeps text[start] from being read past the end.
    if (pos == start || (text[start] == '0' && pos - start > 1))
      return support::err("the version `" + std::string(text) + "` is not MAJOR.MINOR.PATCH");
    *parts[i] = n;
  }
  if (pos != text.size())
    return support::err("the version `" + std::string(text) + "` is not MAJOR.MINOR.PATCH");
  return v;
}

support::Result<InstallerContext, std::string> make_installer_context(
    std::span<const std::uint8_t> payload, bool has_app) {
  LW_TRY(auto version, parse_semantic_version(kVersion));
  InstallerContext context;
  context.product_name = "Larkwell Studio Setup";
  context.version = version;
  context.identifier = "org.larkwell.studio.setup";
  context.package_name = "lw-launchpad";
  context.authors = "Larkwell Studio contributors";
  context.description = "The Larkwell Studio installer";
  context.commands = std::make_unique<InstallerCommands>(payload, has_app);
  return context;
}

}  // namespace lw::launchpad
