#include "app/shell.h"

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/bridge.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/log.h"
#include "app/platform.h"
#include "lw-shell/big_stack.h"

namespace lw::app {
namespace {

constexpr std::size_t kBlockingJobs = 4;

// Everything the bridge serves with; members are destroyed in reverse: the
// dispatcher, then the job pool (its jobs done), then the state, which closes
// the open book and releases its lock.
struct Context {
  KnownFolders folders;
  AppState state;
  JobPool jobs{kBlockingJobs};
  Dispatcher dispatcher{state, folders, jobs};
};

struct Build {
  std::unique_ptr<Context> context;
  std::string failure;
};

void* build_context(void* arg) {
  auto* build = static_cast<Build*>(arg);
  try {
    auto folders = resolve_known_folders();
    if (!folders.ok()) {
      build->failure = folders.error();
      return nullptr;
    }
    auto ctx = std::make_unique<Context>();
    ctx->folders = std::move(folders).value();
    register_all_commands(ctx->dispatcher);
    build->context = std::move(ctx);
  } catch (const std::exception& e) {
    build->failure = e.what();
  } catch (...) {
    build->failure = "unknown failure";
  }
  return nullptr;
}

// Builds the context on a thread with an 8 MiB stack; gives none (and why)
// when that fails.
Build build_on_big_stack() {
  Build build;
  if (shell::run_on_big_stack([&] { build_context(&build); }) != 0)
    build.failure = "cannot start the context thread";
  return build;
}

}  // namespace

int run(int /*argc*/, char** /*argv*/) {
  // A front end that goes away must not kill the process mid-write.
  ::signal(SIGPIPE, SIG_IGN);
  Build build = build_on_big_stack();
  if (!build.context) {
    log_line("start-up failed: " + build.failure);
    return kStartupFailureExit;
  }
  run_bridge(build.context->dispatcher, build.context->jobs, STDIN_FILENO, STDOUT_FILENO);
  return 0;
}

}  // namespace lw::app
