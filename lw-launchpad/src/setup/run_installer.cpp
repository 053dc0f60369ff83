#include "lw-launchpad/run_installer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string_view>

#include "lw-launchpad/install_files.h"
#include "lw-launchpad/install_layout.h"
#include "lw-launchpad/installer_commands.h"
#include "lw-shell/big_stack.h"
#include "lw-shell/bridge.h"

namespace lw::launchpad {
namespace {

struct Build {
  std::span<const std::uint8_t> payload;
  bool has_app = false;
  std::optional<InstallerContext> context;
  std::string failure;
};

void* build_context(void* arg) {
  auto* build = static_cast<Build*>(arg);
  try {
    auto context = make_installer_context(build->payload, build->has_app);
    if (context.ok())
      build->context = std::move(context).value();
    else
      build->failure = context.error();
  } catch (const std::exception& e) {
    build->failure = e.what();
  }
  return nullptr;
}

[[noreturn]] void fail_start(int status, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  [[maybe_unused]] auto n = ::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(status);
}

}  // namespace

bool is_unattended(std::span<const std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "/s" || args[i] == "/S" || args[i] == "--silent") return true;
  return false;
}

int run_unattended(std::span<const std::uint8_t> payload, bool uninstall) {
  const auto layout = install_layout();
  if (uninstall) {
    if (!uninstall_files(layout).ok()) return 1;
    // Only a finished removal takes the uninstaller with it: after a failure
    // it is what the user runs again.
    schedule_self_delete(layout);
    return 0;
  }
  auto self = own_program_path();
  if (!self.ok()) return 1;
  return install_files(payload, layout, false, self.value(), [](Progress) {}).ok() ? 0 : 1;
}

void run_installer(std::span<const std::uint8_t> payload, bool has_app) {
  // A client that went away must not end the process in the middle of a write.
  ::signal(SIGPIPE, SIG_IGN);
  const auto args = process_arguments();
  if (is_unattended(args)) ::_exit(run_unattended(payload, is_uninstall_mode(args)));

  // Checked before anything opens a file: a descriptor opened while 0 or 1
  // is free takes that number and would pass for the bridge's own.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO})
    if (::fcntl(fd, F_GETFD) < 0)
      fail_start(2, std::string("the installer could not start: ") +
                        (fd == STDIN_FILENO ? "standard input" : "standard output") +
                        " is not open");

  Build build{payload, has_app, std::nullopt, {}};
  if (int rc = shell::run_on_big_stack([&] { build_context(&build); }); rc != 0)
    fail_start(2, "unable to create thread with 8MiB stack: " + system_error_text(rc));
  if (!build.context) fail_start(101, "the installer's context could not be made: " + build.failure);

  shell::LineWriter writer(STDOUT_FILENO);
  shell::Send send = [&writer](std::string line) { writer.write_line(std::move(line)); };
  InstallerCommands& commands = *build.context->commands;
  shell::serve_lines(
      STDIN_FILENO, {}, [&](std::string_view line) { commands.handle_line(line, send); }, send);
  // End of input is the window closing: a running job stops where it stands,
  // and every file it made is whole, since each goes through a temporary.
  ::_exit(0);
}

}  // namespace lw::launchpad
