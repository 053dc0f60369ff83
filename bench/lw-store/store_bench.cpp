// Opening a book of 200 chapters, and one atomic write of a 100 KB file.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "lw-json/json.h"
#include "lw-store/create_book.h"
#include "lw-store/ids.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"

namespace {

namespace fs = std::filesystem;
using namespace lw::store;

// Times two store operations on real files: opening a whole book folder and writing one file
// atomically. Each benchmark holds a TempDir, which makes a unique folder and removes it with its
// contents on destruction, also when a setup step fails and returns early. The book for the
// opening benchmark is written inside an inner block, so the OpenBook that created it is gone
// before the timed loop opens the same folder.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "lw-store-bench-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A chapter of about 3,000 words (14 KB) in 60 paragraphs.
std::string chapter_doc() {
  // Seven repeats of a seven-word phrase give 49 words, and 60 paragraphs give 2,940.
  std::string paragraph = R"({"content":[{"text":")";
  for (int i = 0; i < 7; ++i) paragraph += "the storm came in over the hills ";
  paragraph += R"(","type":"text"}],"type":"paragraph"})";
  std::string doc = R"({"content":[)";
  for (int i = 0; i < 60; ++i) doc += (i ? "," : "") + paragraph;
  return doc + R"(],"type":"doc"})";
}

void BM_OpenBook200Chapters(benchmark::State& state) {
  TempDir dir;
  const fs::path folder = dir.path() / "book.lwstudio";
  {
    auto book = create_book(folder, "Bench", "A");
    if (!book.ok()) return state.SkipWithError("create_book failed");
    // Drops the units create_book made, so the project lists just the 200 added below.
    book->project.units.clear();
    std::string doc = chapter_doc();
    for (int i = 1; i <= 200; ++i) {
      char file[32];
      // The number is padded to four digits: i = 7 gives "0007-chapter-7.json". The longest name,
      // for i = 200, has 21 characters and fits the buffer.
      std::snprintf(file, sizeof file, "%04d-chapter-%d.json", i, i);
      UnitRef unit;
      unit.id = "u" + random_id(8);
      unit.file = file;
      unit.kind = "chapter";
      unit.title = "Chapter " + std::to_string(i);
      book->project.units.push_back(unit);
      if (!write_atomic(folder / "units" / file, doc).ok()) return state.SkipWithError("write");
    }
    // The loop changes the unit list in memory alone; this call puts it on disk, where open_book
    // can find the chapters.
    if (!write_project_json(*book).ok()) return state.SkipWithError("write_project_json");
  }
  for (auto _ : state) {
    auto opened = open_book(folder);
    if (!opened.ok()) return state.SkipWithError("open_book failed");
    benchmark::DoNotOptimize(opened->report.problems.size());
  }
  state.counters["chapter_bytes"] = static_cast<double>(chapter_doc().size());
}
BENCHMARK(BM_OpenBook200Chapters)->Unit(benchmark::kMillisecond);

void BM_WriteAtomic100KB(benchmark::State& state) {
  TempDir dir;
  std::string bytes(100 * 1024, 'x');
  // Every iteration writes to this same path, so from the second one on an existing file is
  // replaced.
  const fs::path target = dir.path() / "chapter.json";
  for (auto _ : state) {
    if (!write_atomic(target, bytes).ok()) return state.SkipWithError("write_atomic failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_WriteAtomic100KB)->Unit(benchmark::kMillisecond);

}  // namespace
