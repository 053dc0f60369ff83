// One book and its faces queried from many threads at once; run under
// ThreadSanitizer by the test script.
#include <gtest/gtest.h>

#include <thread>

#include "font_fixtures.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_edge.h"

using namespace orvel::library;

namespace {

// The results for one question, gathered from the book and the font so that a single comparison
// shows whether a concurrent run differs from the sequential one.
struct Answers {
  std::optional<size_t> select, fallback;
  std::optional<GlyphBox> box;
  int32_t advance = 0;
  TextEdges edges;
  size_t cmap_ranges = 0;
  friend bool operator==(const Answers& a, const Answers& b) {
    return a.select == b.select && a.fallback == b.fallback && a.box == b.box &&
           a.advance == b.advance && a.edges.top == b.edges.top && a.edges.bottom == b.edges.bottom &&
           a.cmap_ranges == b.cmap_ranges;
  }
};

Answers ask(const FontBook& book, const Font& font, int i) {
  Answers a;
  // The style repeats every 2 values of i, the weight from 100 to 900 every 9, and the characters
  // below every 3, so the questions repeat every 18.
  const FontVariant v{i % 2 ? FontStyle::Italic : FontStyle::Normal, uint16_t(100 + 100 * (i % 9)), 1000};
  a.select = font_book_select(book, "liberation serif", v);
  a.fallback = font_book_select_fallback(book, &book.info(0), v, i % 3 ? "ж" : "x");
  const GlyphId g = font.glyph(U"xoж"[i % 3]).value_or(0);
  a.box = font.glyph_box(g);
  a.advance = font.advance(g);
  a.edges = resolve_text_edge(font, {2048, 0.9, 0.65, 0.45, -0.2}, TopEdgeMetric::Bounds,
                              BottomEdgeMetric::Bounds, 1270, TextEdgeBounds::of_glyph(g));
  const TableData cmap = font.tables().table(font_tag("cmap"));
  for (const CmapSubtable& s : read_cmap_subtables(cmap)) a.cmap_ranges += read_cmap_ranges(cmap, s).size();
  return a;
}

}  // namespace

TEST(FontThreads, OneBookAndItsFacesServeEightThreads) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  std::vector<FontInfo> infos;
  for (auto [family, style] : {std::pair{"Liberation Serif", FontStyle::Normal},
                               {"Liberation Serif", FontStyle::Italic}, {"Other Sans", FontStyle::Normal}}) {
    FontInfo info;
    info.family = family;
    info.variant.style = style;
    info.coverage = Coverage::from_ranges({{0x20, 0x7E}, {0x400, 0x4FF}});
    infos.push_back(info);
  }
  auto book = FontBook::build(std::move(infos));

  // Computed before any thread starts, as the reference for the concurrent runs.
  std::vector<Answers> expected;
  for (int i = 0; i < 18; ++i) expected.push_back(ask(*book, serif, i));

  std::vector<std::thread> threads;
  // One counter per thread, sized in advance, so no two threads write the same element.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is copied because the loop changes it; what is captured by reference outlives the threads,
    // which are joined below.
    threads.emplace_back([&, t] {
      // Each thread holds its own copy of the font handle, as layout does.
      const Font font = serif;
      // Adding t shifts the questions from thread to thread: for t = 7 and i = 17 the question is
      // 24 and the expected entry 6.
      for (int round = 0; round < 50; ++round)
        for (int i = 0; i < 18; ++i)
          if (!(ask(*book, font, i + t) == expected[(i + t) % 18])) ++mismatches[t];
    });
  }
  // The counters are read after the joins, when no thread can still write them.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}
