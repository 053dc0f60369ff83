// The setup program of this build installing unattended into a sandbox on
// tmpfs (/dev/shm when it exists), beside `install_files` of the very archive
// it carries, in process: the difference is the program's start, its
// mapping of the archive and its exit. On a loaded machine the wall time of
// a new process also holds its wait for a core, so the program's own CPU
// time is counted too ("cpu_ms", beside the in-process run's CPU column).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lw-launchpad/install_files.h"
#include "lw-launchpad/install_layout.h"
#include "lw-shell/xdg.h"
#include "support/test_paths.h"

#ifdef LW_HAS_SETUP_PROGRAM
namespace {
namespace fs = std::filesystem;
using namespace lw::launchpad;

fs::path sandbox_root(const char* name) {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / (std::string(name) + std::to_string(::getpid()));
}

void BM_InstallFilesOfTheCarriedArchive(benchmark::State& state) {
  std::ifstream in(support::named_test_path("setup-payload"), std::ios::binary);
  const std::vector<std::uint8_t> payload(std::istreambuf_iterator<char>(in), {});
  const fs::path root = sandbox_root("lw-bench-install-");
  const auto layout = install_layout(lw::shell::fixed_env({{"LW_SETUP_SANDBOX", root.string()}, {"LW_SETUP_NO_SYSTEM", "1"}}));
  const std::string program = support::named_test_path("larkwell-studio-setup");
  for (auto _ : state) {
    auto got = install_files(payload, layout, false, program, [](Progress) {});
    if (!got) state.SkipWithError(got.error().detail.c_str());
  }
  fs::remove_all(root);
}
BENCHMARK(BM_InstallFilesOfTheCarriedArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnattendedSetupProgramInstall(benchmark::State& state) {
  const fs::path root = sandbox_root("lw-bench-setup-");
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.emplace_back(*e);
  vars.push_back("LW_SETUP_SANDBOX=" + root.string());
  vars.push_back("LW_SETUP_NO_SYSTEM=1");
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string prog = support::named_test_path("larkwell-studio-setup"), flag = "/s";
  char* argv[] = {prog.data(), flag.data(), nullptr};
  double cpu_ms = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = -1;
    struct rusage usage {};
    if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, envp.data()) != 0 ||
        ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the setup program failed");
      break;
    }
    for (const timeval& t : {usage.ru_utime, usage.ru_stime}) cpu_ms += t.tv_sec * 1e3 + t.tv_usec / 1e3;
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
  fs::remove_all(root);
}
BENCHMARK(BM_UnattendedSetupProgramInstall)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif
