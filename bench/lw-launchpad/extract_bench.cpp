// Installing and extracting a deflated 64 MiB program into tmpfs (/dev/shm when it
// exists), beside inflating the same entry into memory alone, which bounds
// it; opening an archive whose central directory holds 10,000 entries; and
// the running-program check with at least 500 processes on the machine;
// removing an installation.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/install_files.h"
#include "lw-launchpad/install_layout.h"
#include "lw-launchpad/zip_reader.h"
#include "support/temp_folder.h"
#include "zip_writer.h"

namespace {
namespace fs = std::filesystem;
using namespace lw::launchpad;

// Program-like bytes: runs of repeated words between stretches of noise,
// which Deflate brings to about a third.
std::vector<std::uint8_t> program_bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = 2463534242u;
  for (std::size_t i = 0; i < n; ++i) {
    // A xorshift step with a fixed seed, so every run gets the same bytes. The state must not
    // start at zero, or it would stay there.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Blocks of 64 bytes in a cycle of three: bytes 0 to 63 are noise, 64 to 191 repeat the
    // eight-byte pattern, and 192 starts noise again. The index stays below 8, so the zeros inside
    // the literal are used like its other bytes.
    v[i] = (i / 64) % 3 == 0 ? static_cast<std::uint8_t>(x) : static_cast<std::uint8_t>("\x48\x89\xe5\x41\x57\x00\x00\x00"[i % 8]);
  }
  return v;
}

const std::vector<std::uint8_t>& program_payload() {
  // Built on first use and shared by the benchmarks of the large program. Callers fetch it before
  // their loops, so generating and compressing it is not timed.
  static const std::vector<std::uint8_t> payload = testing::write_zip(
      {{.name = "larkwell-studio", .data = program_bytes(64u << 20), .unix_mode = 0100755}});
  return payload;
}

fs::path tmpfs_root() { return fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path(); }

void BM_ExtractProgramIntoTmpfs(benchmark::State& state) {
  const auto& payload = program_payload();
  // The process id keeps two runs at the same time out of each other's folder. The folder stays
  // between iterations, so later ones extract over the files of the first.
  const fs::path folder = tmpfs_root() / ("lw-bench-extract-" + std::to_string(::getpid()));
  for (auto _ : state) {
    auto got = extract_payload(payload, folder, [](Progress) {});
    if (!got) state.SkipWithError(got.error().detail.c_str());
  }
  fs::remove_all(folder);
  // Counts the 64 MiB of unpacked data, not the smaller archive, so the rate compares directly
  // with inflating into memory. The cast comes first to make the product 64-bit.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_ExtractProgramIntoTmpfs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InflateProgramIntoMemory(benchmark::State& state) {
  const auto& payload = program_payload();
  auto zip = ZipArchive::open(payload).value();
  std::vector<std::uint8_t> buffer(256 * 1024);
  for (auto _ : state) {
    // A new entry reader for each pass, since the loop below reads the previous one to its end.
    // The archive itself is opened once, outside the timing.
    auto entry = zip.entry(0).value();
    while (entry.read(buffer).value() > 0) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_InflateProgramIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCentralDirectoryOf10000Entries(benchmark::State& state) {
  static const std::vector<std::uint8_t> payload = [] {
    std::vector<testing::ZipWriterEntry> entries;
    // Empty entries with method 0, which is stored, leave little in the archive but headers and
    // names.
    for (int i = 0; i < 10000; ++i)
      entries.push_back({.name = "share/doc/part-" + std::to_string(i) + ".txt", .data = {}, .method = 0});
    return testing::write_zip(entries);
  }();
  for (auto _ : state) {
    auto zip = ZipArchive::open(payload);
    benchmark::DoNotOptimize(zip);
  }
}
BENCHMARK(BM_OpenCentralDirectoryOf10000Entries)->Unit(benchmark::kMicrosecond);

std::size_t process_count() {
  std::size_t n = 0;
  // Directories in /proc whose names start with a digit are processes; the other names there are
  // skipped.
  for (const auto& e : fs::directory_iterator("/proc"))
    if (std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) ++n;
  return n;
}

void BM_InUseAsProgramWith500Processes(benchmark::State& state) {
  // Sleepers fill the process table up to 500 when the machine has fewer.
  std::vector<pid_t> sleepers;
  std::string prog = "sleep", arg = "600";
  char* argv[] = {prog.data(), arg.data(), nullptr};
  // The machine's own processes are counted once and the sleepers added to that: with 320 running,
  // 180 are started. If a start fails, the benchmark goes on with fewer, and the counter below
  // shows the real number.
  for (std::size_t have = process_count(); have + sleepers.size() < 500;) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) break;
    sleepers.push_back(pid);
  }
  state.counters["processes"] = static_cast<double>(process_count());
  support::TempFolder dir("lw-bench-inuse-");
  const fs::path target = dir.path() / "larkwell-studio";
  // A fresh copy that no process runs, so the check measured is one that finds no match.
  fs::copy_file("/bin/true", target);
  for (auto _ : state) benchmark::DoNotOptimize(in_use_as_program(target));
  // All sleepers are killed before the first wait; waiting on a live one could block for its full
  // 600 seconds. The waits then reap them, so no zombies stay in the process table.
  for (pid_t pid : sleepers) ::kill(pid, SIGKILL);
  for (pid_t pid : sleepers) ::waitpid(pid, nullptr, 0);
}
BENCHMARK(BM_InUseAsProgramWith500Processes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

namespace {

// A whole installation of the 64 MiB program with system changes on (the
// desktop tools are looked up on an empty PATH), beside the extraction
// above; and removing it again.
lw::launchpad::InstallLayout sandbox_layout(const fs::path& root) {
  // The sandbox folder is passed in as a variable of its own, leaving the process's environment as
  // it is.
  return lw::launchpad::install_layout(lw::shell::fixed_env({{"LW_SETUP_SANDBOX", root.string()}}));
}

void BM_InstallProgramIntoTmpfs(benchmark::State& state) {
  const auto& payload = program_payload();
  const fs::path root = tmpfs_root() / ("lw-bench-install-" + std::to_string(::getpid()));
  const auto layout = sandbox_layout(root);
  // Copied into a string, because the pointer from getenv may not survive the setenv that follows.
  // The value is put back after the loop for the benchmarks that run later.
  const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  for (auto _ : state) {
    auto got = install_files(payload, layout, true, "/proc/self/exe", [](Progress) {});
    if (!got) state.SkipWithError(got.error().detail.c_str());
  }
  ::setenv("PATH", path.c_str(), 1);
  fs::remove_all(root);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (64 << 20));
}
BENCHMARK(BM_InstallProgramIntoTmpfs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveInstallation(benchmark::State& state) {
  // A 1 MiB program is enough here: installing it is not timed, and a small one keeps the pauses
  // short.
  const auto small = testing::write_zip({{.name = "larkwell-studio", .data = program_bytes(1 << 20), .unix_mode = 0100755},
                                         {.name = "LICENSE", .data = testing::bytes_of("licence")},
                                         {.name = "THIRD-PARTY-NOTICES.md", .data = testing::bytes_of("notices")}});
  const fs::path root = tmpfs_root() / ("lw-bench-remove-" + std::to_string(::getpid()));
  const auto layout = sandbox_layout(root);
  const std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", "/nonexistent", 1);
  for (auto _ : state) {
    // Each removal needs an installation to remove, so one is made in every iteration with the
    // clock stopped.
    state.PauseTiming();
    if (!install_files(small, layout, true, "/proc/self/exe", {})) state.SkipWithError("install failed");
    state.ResumeTiming();
    if (!uninstall_files(layout)) state.SkipWithError("removal failed");
  }
  ::setenv("PATH", path.c_str(), 1);
  fs::remove_all(root);
}
BENCHMARK(BM_RemoveInstallation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
