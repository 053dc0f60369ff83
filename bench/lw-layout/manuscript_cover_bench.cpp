// The two other roads of the layout library: the standard manuscript of the
// generated novel (one compile of the manuscript template), and a printed
// cover of twenty pieces, cold and after one text piece changed (the
// designer's case: the other pieces' layouts come from the engine's caches).
#include <benchmark/benchmark.h>

#include <string>

#include "generated_novel.h"
#include "lw-layout/build_book.h"
#include "lw-layout/cover_output.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"

namespace {

namespace layout = lw::layout;

void BM_manuscript_cold(benchmark::State& state) {
  static const layout::BookInput book = lw::bench::novel(0);
  layout::FormatSettings settings = layout::default_settings();
  settings.profile = "manuscript-vellor";
  std::uint32_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    auto laid_out = layout::build_book(book, settings);
    if (!laid_out) std::abort();
    pages = laid_out->summary.pages;
  }
  state.counters["pages"] = pages;
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}
BENCHMARK(BM_manuscript_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 6.14 × 9.25 in wrap-around sheet of a back cover, spine and front: two
// background shapes, title, subtitle, author, spine text, a blurb of six
// paragraphs, review quotes and small print. A `variant` other than 0 gives
// the title a number, a text the caches have not seen.
layout::CoverSheet cover(int variant) {
  layout::CoverSheet sheet;
  sheet.title = "The Salt Road";
  sheet.background = "#1d2b4f";
  sheet.full_w = 12.86;
  sheet.full_h = 9.5;
  auto text = [&](std::string font, double x, double y, double w, double h, double size,
                  std::vector<std::string> lines) {
    layout::SheetLayer l;
    l.kind = "text";
    l.font = std::move(font);
    l.color = "#f4efe4";
    l.x = x, l.y = y, l.w = w, l.h = h, l.size_pt = size;
    l.lines = std::move(lines);
    sheet.layers.push_back(std::move(l));
  };
  auto shape = [&](double x, double y, double w, double h, std::string fill) {
    layout::SheetLayer l;
    l.kind = "shape";
    l.shape = "rect";
    l.fill = std::move(fill);
    l.x = x, l.y = y, l.w = w, l.h = h;
    sheet.layers.push_back(std::move(l));
  };
  shape(0, 0, 6.25, 9.5, "#22345e");
  shape(6.25, 0, 0.36, 9.5, "#15203b");
  text("garamond", 7.0, 1.2, 5.2, 1.2, 44, {variant == 0 ? std::string("The Salt Road") : "The Salt Road " + std::to_string(variant)});
  text("garamond", 7.0, 2.6, 5.2, 0.5, 16, {"A novel"});
  text("garamond", 7.0, 8.0, 5.2, 0.6, 22, {"Ines Marlow"});
  text("garamond", 6.28, 3.0, 0.3, 3.5, 11, {"The Salt Road · Ines Marlow"});
  for (int i = 0; i < 6; ++i)
    text("garamond", 0.6, 1.0 + i * 0.9, 5.0, 0.85, 11,
         {"The ferry left at four, whether or not anyone was on it. Maren Quill had been told",
          "this twice, once by the woman who sold her a ticket and once by a boy who was"});
  for (int i = 0; i < 6; ++i)
    text("garamond", 0.6, 6.6 + i * 0.3, 5.0, 0.3, 9, {"“A tide of a book.” — The Harbour Review"});
  text("garamond", 0.6, 8.6, 3.0, 0.4, 8, {"Cover design by the author"});
  text("garamond", 3.8, 8.6, 2.0, 0.4, 8, {"ISBN 978-0-00-000000-0"});
  return sheet;
}

void run_cover(benchmark::State& state, const layout::CoverSheet& sheet) {
  auto document = layout::compile_cover(sheet);
  if (!document) {
    state.SkipWithError(document.error().c_str());
    return;
  }
  benchmark::DoNotOptimize(document->page_count());
}

void BM_cover_cold(benchmark::State& state) {
  const layout::CoverSheet sheet = cover(0);
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    run_cover(state, sheet);
  }
  state.counters["pieces"] = static_cast<double>(sheet.layers.size());
}
BENCHMARK(BM_cover_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration compiles a title never compiled before, with every other
// piece as in the first compile.
void BM_cover_one_text_changed(benchmark::State& state) {
  run_cover(state, cover(0));
  int variant = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const layout::CoverSheet sheet = cover(++variant);
    state.ResumeTiming();
    run_cover(state, sheet);
  }
  state.counters["pieces"] = static_cast<double>(cover(0).layers.size());
}
BENCHMARK(BM_cover_one_text_changed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
