// The installer's bridge commands: `info`, `install`, `uninstall` and
// `launch`, with the "progress" event. A client installs, updates, removes
// and starts the application through them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lw-launchpad/install_error.h"
#include "lw-launchpad/install_layout.h"
#include "lw-shell/bridge.h"
#include "lw-shell/job_pool.h"
#include "lw-shell/xdg.h"
#include "support/result.h"

namespace lw::launchpad {

// The running installer's own file, from /proc/self/exe; `disk` with the
// system's text when it cannot be read.
support::Result<std::filesystem::path, InstallError> own_program_path();

// What the commands take from the process; tests pass their own.
struct InstallerSeams {
  shell::GetEnv env = shell::process_env;
  std::function<support::Result<std::filesystem::path, InstallError>()> own_program =
      own_program_path;
  std::function<bool()> uninstall_mode = [] { return is_uninstall_mode(); };
};

// The command table. It keeps nothing between calls: each computes its own
// layout. `install` and `uninstall` run as jobs on one lane, so a second one
// waits until the first has answered and no two touch the folder at once.
class InstallerCommands {
 public:
  InstallerCommands(std::span<const std::uint8_t> payload, bool has_app, InstallerSeams seams = {});
  InstallerCommands(const InstallerCommands&) = delete;
  InstallerCommands& operator=(const InstallerCommands&) = delete;

  // Handles one request line. Replies and events go to `send`: at once for
  // `info`, `launch` and refusals, from the job thread for `install` (its
  // events first) and `uninstall`.
  void handle_line(std::string_view line, const shell::Send& send);

  // Blocks until no job is queued or running.
  void wait_idle() { jobs_.wait_idle(); }

 private:
  std::string info() const;
  void launch() const;

  std::span<const std::uint8_t> payload_;
  bool has_app_;
  InstallerSeams seams_;
  shell::JobPool jobs_{1};  // last: its threads end before the rest goes
};

// `progress` as the "progress" event's line: {"percent":N,"step":"..."}.
std::string progress_event_line(const Progress& progress);
// An install error as the wire's object: "code", then "detail" where it has one.
std::string install_error_json(const InstallError& error);

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};
// "MAJOR.MINOR.PATCH" of plain decimal numbers without leading zeros.
support::Result<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

// What the installer tells the shell about itself; nothing reads it back.
struct InstallerContext {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
  std::unique_ptr<InstallerCommands> commands;
};

// The installer's context; a failure is the failure of start-up.
support::Result<InstallerContext, std::string> make_installer_context(
    std::span<const std::uint8_t> payload, bool has_app);

}  // namespace lw::launchpad
