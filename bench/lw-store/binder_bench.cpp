// The book in reading order and its word count: a book of 40 chapters and
// 120,000 words (3,000 a chapter in 30 paragraphs, every fourth chapter with
// two scenes, some words in bold, italic or marked for deletion).
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "lw-store/book_order.h"
#include "lw-store/chapter_files.h"
#include "lw-store/create_book.h"
#include "lw-store/doc_text.h"

namespace {

namespace fs = std::filesystem;
using namespace lw::store;
using nlohmann::json;

// Times two reads of one generated book: flattening its unit tree through the open book, and
// counting words in the JSON documents that were saved into it. Book writes everything to a
// temporary folder once and keeps a copy of every document in memory, so the word count does not
// touch the disk. Both benchmarks get the same instance from bench_book() before their timed loops
// start, which keeps the building of the book out of the figures.
constexpr int kChapters = 40;
constexpr int kParagraphs = 30;
constexpr int kWordsPerParagraph = 100;

// 100 words: four text nodes, the second and third marked.
json paragraph(int n) {
  auto words = [&](int count) {
    std::string s;
    // A no-break space follows "storm" where (i + n) is a multiple of 7, so the counter meets both
    // kinds of space. With n = 3 that is i = 4, 11, 18 and so on.
    for (int i = 0; i < count; ++i) s += (i + n) % 7 == 0 ? "storm\u00A0" : "rain ";
    return s;
  };
  // Deletion is tested first, so n = 10 gives "deletion" and not "italic". In 30 consecutive
  // paragraphs three are marked this way, each on its second text node of 20 words.
  const char* mark = n % 10 == 0 ? "deletion" : n % 2 ? "bold" : "italic";
  return {{"type", "paragraph"},
          {"content",
           {{{"type", "text"}, {"text", words(40)}},
            {{"type", "text"}, {"text", words(20)}, {"marks", {{{"type", mark}}}}},
            {{"type", "hardBreak"}},
            {{"type", "text"}, {"text", words(30)}, {"marks", {{{"type", "italic"}}}}},
            {{"type", "text"}, {"text", words(10)}}}}};
}

json document(int paragraphs, int seed) {
  json content = json::array();
  for (int p = 0; p < paragraphs; ++p) content.push_back(paragraph(seed + p));
  return {{"type", "doc"}, {"content", std::move(content)}};
}

class Book {
 public:
  Book() {
    std::string tmpl = (fs::temp_directory_path() / "lw-binder-bench-XXXXXX").string();
    // mkdtemp fills in the X characters inside tmpl's own buffer, so it needs writable data. The
    // book lies one level below the folder it makes.
    dir_ = fs::path(::mkdtemp(tmpl.data())) / "book.lwstudio";
    book_.emplace(std::move(create_book(dir_, "Bench", "")).value());
    // 40 chapters of 30 paragraphs; every fourth chapter is split into the
    // chapter and two scenes of 10 paragraphs each.
    for (int c = 0; c < kChapters; ++c) {
      const bool split = c % 4 == 3;
      // The new book already has a first unit, so chapter 0 reuses it; the other 39 chapters are
      // created.
      const std::string id =
          c == 0
              ? book_->project.units[0].id
              : std::move(new_unit(*book_, "chapter", "Chapter " + std::to_string(c + 1))).value();
      docs_.push_back(document(split ? 10 : kParagraphs, c * 100));
      (void)save_chapter(*book_, id, docs_.back(), {30, {}}).value();
      if (!split) continue;
      for (int s = 0; s < 2; ++s) {
        // A scene is created as a "chapter" unit with the chapter's id passed along, and becomes a
        // scene by being set to level 2.
        const std::string scene =
            std::move(new_unit(*book_, "chapter", "Scene", std::string_view(id))).value();
        (void)binder_set_level(*book_, scene, 2);
        // The seeds continue the chapter's own: chapter 3 uses 300 to 309 and its scenes 310 to
        // 319 and 320 to 329, the same paragraphs an undivided chapter would hold.
        docs_.push_back(document(10, c * 100 + 10 * (s + 1)));
        (void)save_chapter(*book_, scene, docs_.back(), {30, {}}).value();
      }
    }
  }
  ~Book() {
    // The open book is destroyed before its files are deleted beneath it.
    book_.reset();
    // With an error code, a failed removal is reported in ec and does not throw out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_.parent_path(), ec);
  }
  const OpenBook& open() const { return *book_; }
  const std::vector<json>& docs() const { return docs_; }

 private:
  fs::path dir_;
  std::optional<OpenBook> book_;
  std::vector<json> docs_;
};

const Book& bench_book() {
  static const Book book;
  return book;
}

void BM_FlattenBinder(benchmark::State& state) {
  const Book& book = bench_book();
  std::size_t units = 0;
  for (auto _ : state) {
    auto flat = flatten_binder(book.open());
    units = flat.value().size();
    benchmark::DoNotOptimize(flat);
  }
  state.counters["units"] = static_cast<double>(units);
  // This figure is computed from the constants, 40 * 30 * 100 = 120,000, and not measured by the
  // loop.
  state.counters["words"] = static_cast<double>(kChapters * kParagraphs * kWordsPerParagraph);
}
BENCHMARK(BM_FlattenBinder)->Unit(benchmark::kMillisecond);

void BM_CountDocWords(benchmark::State& state) {
  const Book& book = bench_book();
  std::uint64_t words = 0;
  for (auto _ : state) {
    // Reset on each pass, so after the loop it holds the count of one pass, which line by line
    // feeds both the counter and the items processed.
    words = 0;
    for (const json& doc : book.docs()) words += count_doc_words(doc);
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = static_cast<double>(words);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * words));
}
BENCHMARK(BM_CountDocWords)->Unit(benchmark::kMillisecond);

}  // namespace
