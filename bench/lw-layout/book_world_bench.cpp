// The book world around every compile of the book: making one per pass
// must cost nothing next to the compile itself, even with a long book text.
#include <benchmark/benchmark.h>

#include <string>

#include "lw-json/json.h"
#include "lw-layout/book_world.h"
#include "orvel/compile.h"

namespace {

using lw::layout::BookWorld;
using lw::layout::PictureMap;
using lw::layout::SharedBytes;

// A book.json of about 700 KB: chapters of paragraphs of plain runs.
lw::json::Value long_book() {
  lw::json::Value units = lw::json::Value::array();
  const std::string sentence = "The lamps were lit along the quay before the tide turned. ";
  for (int chapter = 0; chapter < 40; ++chapter) {
    lw::json::Value blocks = lw::json::Value::array();
    for (int para = 0; para < 60; ++para) {
      std::string text;
      for (int s = 0; s < 4; ++s) text += sentence;
      blocks.push_back({{"kind", "paragraph"}, {"runs", {{{"text", text}}}}});
    }
    units.push_back({{"kind", "chapter"}, {"title", "Chapter"}, {"blocks", blocks}});
  }
  return {{"title", "The Long Book"}, {"author", "A. Writer"}, {"units", units}};
}

struct Data {
  SharedBytes book = lw::layout::shared_text(lw::json::write_compact(long_book()));
  SharedBytes spec = lw::layout::shared_text(R"({"trim":{"height":8.0,"width":5.0}})");
  PictureMap pictures;
  Data() {
    for (int i = 0; i < 20; ++i)
      pictures.emplace("picture-" + std::to_string(i) + ".png", lw::layout::shared_text("PNG"));
  }
};

const Data& data() {
  static const Data d;
  return d;
}

void BM_book_world_make(benchmark::State& state) {
  const Data& d = data();
  state.counters["book_bytes"] = static_cast<double>(d.book->size());
  for (auto _ : state) {
    BookWorld world("", d.book, d.spec, d.pictures);
    benchmark::DoNotOptimize(world);
  }
}
BENCHMARK(BM_book_world_make)->Unit(benchmark::kMicrosecond);

// An empty compile in a fresh world each time, as compile_with_world does;
// the difference to the next benchmark is the world's share.
void BM_compile_in_new_world_empty(benchmark::State& state) {
  const Data& d = data();
  for (auto _ : state) {
    BookWorld world("", d.book, d.spec, d.pictures);
    benchmark::DoNotOptimize(lw::layout::compile_in_world(world));
  }
}
BENCHMARK(BM_compile_in_new_world_empty)->Unit(benchmark::kMicrosecond);

void BM_compile_document_empty(benchmark::State& state) {
  const Data& d = data();
  BookWorld world("", d.book, d.spec, d.pictures);
  for (auto _ : state) benchmark::DoNotOptimize(orvel::compile_document(world));
}
BENCHMARK(BM_compile_document_empty)->Unit(benchmark::kMicrosecond);

// What the overload over JSON values adds: writing the two texts.
void BM_write_book_text(benchmark::State& state) {
  const lw::json::Value book = long_book();
  for (auto _ : state) benchmark::DoNotOptimize(lw::json::write_compact(book));
}
BENCHMARK(BM_write_book_text)->Unit(benchmark::kMicrosecond);

}  // namespace
