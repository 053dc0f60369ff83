// The installer's bridge: one `info` request through the line handler (the
// answer kept in memory), and 300 progress events written as lines to
// /dev/null through the shared line writer, as an install writes them.
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "lw-launchpad/installer_commands.h"
#include "lw-shell/bridge.h"

namespace {
using namespace lw::launchpad;

void BM_InfoThroughTheHandler(benchmark::State& state) {
  InstallerSeams seams;
  seams.env = lw::shell::fixed_env({{"LW_SETUP_SANDBOX", "/nonexistent/sandbox"}});
  seams.uninstall_mode = [] { return false; };
  InstallerCommands commands({}, true, seams);
  std::string last;
  lw::shell::Send send = [&](std::string l) { last = std::move(l); };
  for (auto _ : state) {
    commands.handle_line(R"({"id":1,"cmd":"info"})", send);
    benchmark::DoNotOptimize(last);
  }
}
BENCHMARK(BM_InfoThroughTheHandler)->Unit(benchmark::kMicrosecond);

void BM_ThreeHundredProgressEvents(benchmark::State& state) {
  int fd = ::open("/dev/null", O_WRONLY);
  lw::shell::LineWriter writer(fd);
  for (auto _ : state) {
    for (int i = 0; i < 300; ++i)
      writer.write_line(progress_event_line({static_cast<std::uint8_t>(i * 80 / 299), kStepCopy}));
  }
  ::close(fd);
}
BENCHMARK(BM_ThreeHundredProgressEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
