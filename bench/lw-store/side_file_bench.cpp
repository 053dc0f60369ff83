// Side files without a cache: listing 2,000 saved versions, and creating a
// note in a book that already holds 5,000 notes. Both read and parse every
// file of their folder on each call.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "lw-json/json.h"
#include "lw-store/notes.h"
#include "lw-store/open_book.h"
#include "lw-store/versions.h"

namespace {

namespace fs = std::filesystem;
using namespace lw::store;

class BenchBook {
 public:
  BenchBook() {
    std::string tmpl = (fs::temp_directory_path() / "lw-side-bench-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    book_.folder = path_;
  }
  ~BenchBook() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Without the lock: the application's lock costs nothing the figures measure.
  OpenBook& open() { return book_; }
  void write(const fs::path& rel, const std::string& bytes) const {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
  OpenBook book_;
};

// A chapter-sized document: `paragraphs` paragraphs of 120 words.
std::string chapter_json(int paragraphs) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "salt road ";
  const std::string para =
      "{\"content\":[{\"text\":\"" + words + "\",\"type\":\"text\"}],\"type\":\"paragraph\"}";
  std::string doc = "{\"content\":[";
  for (int i = 0; i < paragraphs; ++i) doc += (i ? "," : "") + para;
  return doc + "],\"type\":\"doc\"}";
}

void BM_ListTwoThousandVersions(benchmark::State& state) {
  BenchBook book;
  const std::string content = chapter_json(static_cast<int>(state.range(0)));
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "s" + std::to_string(10000000 + i);
    book.write("snapshots/" + id + ".json",
               "{\"formatVersion\":1,\"id\":\"" + id + "\",\"seq\":" + std::to_string(i + 1) +
                   ",\"createdAt\":\"2025-03-07T09:05:01Z\",\"unitId\":\"u00000001\","
                   "\"unitTitle\":\"The Storm\",\"name\":\"Draft\",\"words\":0,\"content\":" +
                   content + "}");
  }
  for (auto _ : state) {
    auto versions = list_versions(book.open());
    benchmark::DoNotOptimize(versions.data());
    if (versions.size() != 2000) state.SkipWithError("not all versions listed");
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
// Content of one paragraph and of 50 paragraphs (6,000 words, about 40 KB).
BENCHMARK(BM_ListTwoThousandVersions)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_CreateNoteAmongFiveThousand(benchmark::State& state) {
  BenchBook book;
  const std::string content = chapter_json(static_cast<int>(state.range(0)));
  for (int i = 0; i < 4999; ++i) {
    const std::string id = "n" + std::to_string(10000000 + i);
    book.write(
        "notes/" + id + ".json",
        "{\"formatVersion\":1,\"id\":\"" + id + "\",\"seq\":" + std::to_string(i + 1) +
            ",\"createdAt\":\"2025-03-07T09:05:01Z\",\"modifiedAt\":\"2025-03-07T09:05:01Z\","
            "\"type\":\"character\",\"title\":\"Note " +
            std::to_string(i) +
            "\",\"aliases\":[\"N\"],\"tags\":[],\"fields\":{\"age\":\"40\"},\"content\":" +
            content + "}");
  }
  for (auto _ : state) {
    auto made = create_note_file(book.open(), "idea", "New note");
    if (!made) {
      state.SkipWithError("the note was not made");
      break;
    }
    // Keep the book at 4,999 notes plus the new one for the next round.
    state.PauseTiming();
    fs::remove(book.path() / "notes" / (made->id + ".json"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateNoteAmongFiveThousand)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
