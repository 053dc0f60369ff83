// The layout run with a scripted compile in place of the engine: which inside
// margins the gutter loop tries for a book's page counts, which document it
// keeps, and the texts it answers with.
#include "lw-layout/build_book.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "lw-json/json.h"
#include "orvel-utils/memo.h"

namespace lw::layout {
namespace {

namespace lib = orvel::library;

// Frames are sized in engine units, 9144 to the inch, so the default 6 by 9 page becomes 54864 by
// 82296.
constexpr double kUnitsPerInch = 127.0 * 72.0;

// Documents the script made that are still alive.
int g_alive = 0;

// Builds a document of blank pages whose lifetime can be counted. Copies share one page list, and
// the custom deleter lowers g_alive when the last copy goes, so the count is of documents, not
// handles. The default 6 by 9 size suits the page-size check in the print interior test.
lib::PagedDocument document_of(std::uint32_t pages, double w = 6, double h = 9) {
  auto* list = new std::vector<lib::Page>();
  for (std::uint32_t i = 0; i < pages; ++i) {
    lib::Page page;
    page.frame = lib::Frame(lib::Size{w * kUnitsPerInch, h * kUnitsPerInch});
    list->push_back(std::move(page));
  }
  ++g_alive;
  lib::PagedDocument d;
  d.pages = std::shared_ptr<const std::vector<lib::Page>>(list, [](const std::vector<lib::Page>* p) {
    --g_alive;
    delete p;
  });
  return d;
}

// Page counts by inside margin (to four decimals); records every margin compiled.
struct Script {
  // Margins are keyed as whole ten-thousandths because sums and products of doubles are inexact:
  // 0.1 * 3 is 0.30000000000000004, yet it finds the entry made for 0.3 under 3000.
  std::map<long, std::uint32_t> pages;
  std::vector<double> compiled;
  int most_alive = 0;

  void at(double inside, std::uint32_t n) { pages[std::lround(inside * 10000)] = n; }
  // Plays the part of one compile. The margin is recorded before the lookup, so a failing pass
  // shows in compiled too, and g_alive is read before the new document exists, so it counts just
  // what the caller still holds.
  PassResult operator()(double inside) {
    compiled.push_back(inside);
    most_alive = std::max(most_alive, g_alive);  // documents held while this one is made
    auto found = pages.find(std::lround(inside * 10000));
    if (found == pages.end()) return support::err(std::string("no script for this margin"));
    return document_of(found->second);
  }
};

// Three words give w w w and zero words an empty text, so the word count of the book is exactly
// the argument. The text sits in nested doc, paragraph and text nodes.
store::FlatUnit chapter(std::size_t words) {
  std::string text;
  for (std::size_t i = 0; i < words; ++i) text += i ? " w" : "w";
  nlohmann::json doc = {{"type", "doc"},
                        {"content",
                         {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
  return {"c1", "chapter", "One", json::Held(), json::Held(std::move(doc))};
}

BookInput book_of(std::size_t words) {
  BookInput b;
  b.title = "The Salt Road";
  b.author = "Ann Lee";
  b.year = 2026;
  b.units.push_back(chapter(words));
  return b;
}

// KDP's bands (24–150: 0.375, 151–300: 0.5, 301–500: 0.625, 501–700: 0.75,
// 701–828: 0.875) with 0.25 added.
TEST(GutterLoop, MarginsTriedForScriptedPageCounts) {
  const Profile kdp = *find_profile("kdp-paperback");
  struct Case {
    const char* name;
    // The starting margin comes from words over 300, looked up in the bands: 30000 words make 100
    // pages and 0.375 + 0.25 = 0.625. The 160 pages that come back need 0.75, and 160 again at
    // 0.75 is stable.
    std::uint64_t words;
    std::vector<std::pair<double, std::uint32_t>> script;
    // In the alternation case 0.75 gives 150 pages, which ask for 0.625 again, but 0.75 is wide
    // enough and its document is still held, so nothing is remade. In the last case 0.875
    // qualified with 160 pages, but its document was let go for the try at 0.75, so it's compiled
    // a second time.
    std::vector<double> compiled;
    double inside;
    // Making an already tried margin again isn't counted: the last case compiles four times and
    // reports three passes.
    std::uint32_t passes;
  } cases[] = {
      {"stable at once", 3000, {{0.625, 100}}, {0.625}, 0.625, 1},
      {"thirty thousand words", 30000, {{0.625, 160}, {0.75, 160}}, {0.625, 0.75}, 0.75, 2},
      {"estimate at 150 pages", 45000, {{0.625, 100}}, {0.625}, 0.625, 1},
      {"estimate at 151 pages", 45300, {{0.75, 160}}, {0.75}, 0.75, 1},
      {"alternation keeps the held document", 30000, {{0.625, 151}, {0.75, 150}},
       {0.625, 0.75}, 0.75, 2},
      {"a repeat remakes an earlier qualifying margin", 30000,
       {{0.625, 400}, {0.875, 160}, {0.75, 400}}, {0.625, 0.875, 0.75, 0.875}, 0.875, 3},
  };
  for (const Case& c : cases) {
    Script script;
    for (auto [inside, pages] : c.script) script.at(inside, pages);
    // std::ref keeps the loop working on this script; a copy would take the record of margins with
    // it.
    auto result = gutter_loop(kdp.margins.gutter_by_pages, kdp.margins.comfortable.inside_extra,
                              c.words, std::ref(script));
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(script.compiled, c.compiled) << c.name;
    EXPECT_DOUBLE_EQ(result->inside, c.inside) << c.name;
    EXPECT_EQ(result->passes, c.passes) << c.name;
    // No more than one finished document may be held while the next is made, which bounds memory
    // on a long book.
    EXPECT_LE(script.most_alive, 1) << c.name;
  }
  EXPECT_EQ(g_alive, 0);
}

// Six distinct margins need more bands than a built-in profile has.
TEST(GutterLoop, SixPassesThenTheFinalChoice) {
  // Eight bands, from 1 to 100 pages at 0.1 up to 701 to 800 at 0.8, with nothing added to the
  // inside.
  std::vector<GutterBand> bands;
  for (std::uint32_t i = 0; i < 8; ++i) bands.push_back({i * 100 + 1, i * 100 + 100, 0.1 * (i + 1)});
  // Every pass overshoots into the next band: 0.1 → 150 pages → 0.2, and so on.
  Script climbing;
  for (std::uint32_t i = 0; i < 8; ++i) climbing.at(0.1 * (i + 1), (i + 1) * 100 + 50);
  auto none = gutter_loop(bands, 0, 0, std::ref(climbing));  // estimate 24 pages → 0.1
  ASSERT_TRUE(none);
  EXPECT_EQ(climbing.compiled.size(), 7u);  // six passes, then the widest band
  // The sixth pass, at 0.6, gives 650 pages and asks for 0.7, but the loop is out of passes and no
  // tried margin qualified. It goes straight to 0.8, skipping 0.7; as 0.8 is new, it counts as
  // pass seven.
  EXPECT_DOUBLE_EQ(none->inside, 0.8);
  EXPECT_EQ(none->passes, 7u);

  // 0.1 → 150, 0.2 → 250, 0.3 → 450, 0.5 → 350, 0.4 → 450, back to 0.5: a
  // repeat, where only (0.5, 350 pages) was wide enough, so it is made again.
  Script settling;
  for (auto [inside, pages] : {std::pair{0.1, 150u}, {0.2, 250u}, {0.3, 450u}, {0.5, 350u},
                               {0.4, 450u}})
    settling.at(inside, pages);
  auto some = gutter_loop(bands, 0, 0, std::ref(settling));
  ASSERT_TRUE(some);
  // Vector comparison is exact, so this holds only when the loop hands over 0.3 itself and not the
  // 0.30000000000000004 that 0.1 * 3 makes.
  EXPECT_EQ(settling.compiled, (std::vector<double>{0.1, 0.2, 0.3, 0.5, 0.4, 0.5}));
  EXPECT_DOUBLE_EQ(some->inside, 0.5);
  EXPECT_EQ(some->passes, 5u);

  // Six passes without a repeat or a stable margin, two of them wide enough
  // for their pages (0.5 for 350, 0.7 for 550): the wider one is made again
  // after the sixth, which asked for 0.8.
  Script wandering;
  for (auto [inside, pages] : {std::pair{0.1, 150u}, {0.2, 450u}, {0.5, 350u}, {0.4, 650u},
                               {0.7, 550u}, {0.6, 750u}})
    wandering.at(inside, pages);
  auto six = gutter_loop(bands, 0, 0, std::ref(wandering));
  ASSERT_TRUE(six);
  EXPECT_EQ(wandering.compiled, (std::vector<double>{0.1, 0.2, 0.5, 0.4, 0.7, 0.6, 0.7}));
  EXPECT_DOUBLE_EQ(six->inside, 0.7);
  EXPECT_EQ(six->passes, 6u);
  EXPECT_EQ(six->document.page_count(), 550u);
}

// The first margin follows the estimate of words ÷ 300 pages, at least 24:
// bands that part between 24 and 25 pages show where it lands.
TEST(GutterLoop, FirstMarginFromTheWordEstimate) {
  // The division drops the remainder: 7499 words are 24 pages and 7500 are 25, which crosses into
  // the second band. 0 and 299 words come to zero pages and are raised to 24.
  const std::vector<GutterBand> bands = {{1, 24, 0.1}, {25, 100, 0.2}};
  struct Case {
    std::uint64_t words;
    double first;
  } cases[] = {{0, 0.1}, {299, 0.1}, {7499, 0.1}, {7500, 0.2}, {7799, 0.2}};
  for (const Case& c : cases) {
    Script script;
    script.at(0.1, 24);
    script.at(0.2, 25);
    auto result = gutter_loop(bands, 0, c.words, std::ref(script));
    ASSERT_TRUE(result) << c.words;
    ASSERT_EQ(script.compiled.size(), 1u) << c.words;
    EXPECT_DOUBLE_EQ(script.compiled.front(), c.first) << c.words;
    EXPECT_EQ(result->passes, 1u) << c.words;
  }
}

TEST(GutterLoop, AFailedPassEndsTheLoop) {
  const Profile kdp = *find_profile("kdp-paperback");
  Script script;
  script.at(0.625, 160);  // nothing for 0.75
  auto result = gutter_loop(kdp.margins.gutter_by_pages, kdp.margins.comfortable.inside_extra,
                            30000, std::ref(script));
  ASSERT_FALSE(result);
  // 160 pages ask for 0.75, which has no script; the compile's own error must come out unchanged,
  // and the document from the first pass must be released.
  EXPECT_EQ(result.error(), "no script for this margin");
  EXPECT_EQ(g_alive, 0);
}

// build_book over a compiler that reads the inside margin back from the pass's
// settings.
struct SpecScript {
  Script script;
  // Keeps a copy of each pass's settings, so tests can compare passes or see that no compile ran.
  std::vector<json::Value> specs;
  // The returned function points back at this object, so the object must outlive each build_book
  // call that uses it. Taking the margin from the settings and not from the loop also proves that
  // build_book writes it there.
  PassCompiler compiler() {
    return [this](const json::Value& spec) {
      specs.push_back(spec);
      return script(spec["margins"]["inside"].get<double>());
    };
  }
};

TEST(BuildBook, PrintInteriorSummaryFromTheFinalPass) {
  SpecScript s;
  s.script.at(0.625, 160);
  s.script.at(0.75, 160);
  LayoutProgress progress;
  auto laid_out = build_book(book_of(30000), default_settings(), &progress, s.compiler());
  ASSERT_TRUE(laid_out) << laid_out.error();
  const LayoutSummary& summary = laid_out->summary;
  EXPECT_EQ(summary.passes, 2u);
  EXPECT_EQ(summary.pages, 160u);
  EXPECT_EQ(summary.words, 30000u);
  // The third value is the inside margin and shows the second pass's 0.75, not the first's 0.625.
  EXPECT_EQ(summary.margins, (PageMargins{0.8, 0.8, 0.75, 0.6}));
  EXPECT_EQ(laid_out->document.page_count(), 160u);
  EXPECT_EQ(summary.checks.front().id, "page-size");
  EXPECT_EQ(summary.checks.front().level, "ok");
  EXPECT_EQ(progress.phase.load(), LayoutProgress::Phase::done);
  EXPECT_EQ(progress.pass.load(), 2u);
  EXPECT_DOUBLE_EQ(progress.inside.load(), 0.75);
  EXPECT_EQ(progress.last_pages.load(), 160u);
  ASSERT_EQ(s.specs.size(), 2u);
  EXPECT_EQ(s.specs[0]["trim"], s.specs[1]["trim"]);  // only the inside margin moves
}

// What a watcher of the progress record sees at each step.
struct Step {
  LayoutProgress::Phase phase;
  std::uint32_t pass;
  double inside;
  std::uint32_t pages;
  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << static_cast<int>(s.phase) << ", " << s.pass << ", " << s.inside << ", "
             << s.pages << "}";
}

// Data, then each pass with its margin and then its pages, the checks and
// done; the final choice's extra compile shows as one more pass.
TEST(BuildBook, ProgressStepsThroughEveryPass) {
  using enum LayoutProgress::Phase;
  struct Case {
    const char* name;
    std::vector<std::pair<double, std::uint32_t>> script;
    // A pass reports twice: at its start with the new margin and the page count left by the pass
    // before, then with its own count. That is why pass 2 of the first case appears twice
    // unchanged, both counts being 160, and why pass 4 of the second opens with the 400 pages of
    // pass 3.
    std::vector<Step> steps;
  } cases[] = {
      {"two passes", {{0.625, 160}, {0.75, 160}},
       {{data, 0, 0, 0}, {pass, 1, 0.625, 0}, {pass, 1, 0.625, 160}, {pass, 2, 0.75, 160},
        {pass, 2, 0.75, 160}, {checks, 2, 0.75, 160}, {done, 2, 0.75, 160}}},
      {"a repeat remade", {{0.625, 400}, {0.875, 160}, {0.75, 400}},
       {{data, 0, 0, 0}, {pass, 1, 0.625, 0}, {pass, 1, 0.625, 400}, {pass, 2, 0.875, 400},
        {pass, 2, 0.875, 160}, {pass, 3, 0.75, 160}, {pass, 3, 0.75, 400},
        {pass, 4, 0.875, 400}, {pass, 4, 0.875, 160}, {checks, 4, 0.875, 160},
        {done, 4, 0.875, 160}}},
  };
  for (const Case& c : cases) {
    SpecScript s;
    for (auto [inside, pages] : c.script) s.script.at(inside, pages);
    LayoutProgress progress;
    std::vector<Step> seen;
    progress.on_step = [&](const LayoutProgress& p) {
      seen.push_back({p.phase.load(), p.pass.load(), p.inside.load(), p.last_pages.load()});
      if (seen.size() == 1) {
        EXPECT_NE(p.started_ns.load(), 0) << c.name;
      }
    };
    auto laid_out = build_book(book_of(30000), default_settings(), &progress, s.compiler());
    ASSERT_TRUE(laid_out) << c.name << ": " << laid_out.error();
    EXPECT_EQ(seen, c.steps) << c.name;
  }
}

// Roomy is 1.15 times comfortable and snug 0.85: 0.8 becomes 0.92 or 0.68, and 0.6 becomes 0.69 or
// 0.51. The inside margin stays at 0.625, the one scripted value, so a scaled one would make the
// layout fail.
TEST(BuildBook, MarginSizesScaleAboveTheMinimumsAndNeverTheInside) {
  struct Case {
    const char* size;
    PageMargins margins;
  } cases[] = {{"comfortable", {0.8, 0.8, 0.625, 0.6}},
               {"roomy", {0.92, 0.92, 0.625, 0.69}},
               {"snug", {0.68, 0.68, 0.625, 0.51}}};
  for (const Case& c : cases) {
    SpecScript s;
    s.script.at(0.625, 100);
    FormatSettings settings = default_settings();
    settings.margin_size = c.size;
    auto laid_out = build_book(book_of(3000), settings, nullptr, s.compiler());
    ASSERT_TRUE(laid_out) << c.size;
    const PageMargins& m = laid_out->summary.margins;
    EXPECT_NEAR(m.top, c.margins.top, 1e-12) << c.size;
    EXPECT_NEAR(m.bottom, c.margins.bottom, 1e-12) << c.size;
    EXPECT_NEAR(m.outside, c.margins.outside, 1e-12) << c.size;
    EXPECT_DOUBLE_EQ(m.inside, c.margins.inside) << c.size;
  }
}

TEST(BuildBook, CustomProfileOnePassWithItsOwnTrimAndMargins) {
  SpecScript s;
  s.script.at(0.9, 40);
  FormatSettings settings = default_settings();
  settings.profile = "custom";
  settings.custom_trim = {5.5, 8.5};
  settings.custom_margins = {0.7, 0.75, 0.9, 0.65};
  auto laid_out = build_book(book_of(3000), settings, nullptr, s.compiler());
  ASSERT_TRUE(laid_out) << laid_out.error();
  EXPECT_EQ(laid_out->summary.passes, 1u);
  EXPECT_EQ(laid_out->summary.trim_w, 5.5);
  EXPECT_EQ(laid_out->summary.margins, (PageMargins{0.7, 0.75, 0.9, 0.65}));
}

// Resolving the settings first turns a trim no print profile offers into the
// profile's default, so "custom" never reaches the run with a print profile.
TEST(BuildBook, PrintProfileWithCustomTrimTakesTheDefaultTrim) {
  SpecScript s;
  s.script.at(0.625, 100);
  FormatSettings settings = default_settings();
  settings.trim = "custom";
  settings.custom_trim = {5, 7};
  auto laid_out = build_book(book_of(3000), settings, nullptr, s.compiler());
  ASSERT_TRUE(laid_out) << laid_out.error();
  EXPECT_EQ(laid_out->summary.trim_w, 6);
  EXPECT_EQ(laid_out->summary.trim_h, 9);
  EXPECT_EQ(laid_out->summary.margins, (PageMargins{0.8, 0.8, 0.625, 0.6}));
}

TEST(BuildBook, RefusalsAndFailuresAnswerTheirSentences) {
  SpecScript s;
  FormatSettings ebook = default_settings();
  ebook.profile = "ebook-epub3";
  auto refused = build_book(book_of(3000), ebook, nullptr, s.compiler());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "An ebook has no fixed pages to lay out.");
  EXPECT_TRUE(s.specs.empty());

  auto empty = build_book(book_of(0), default_settings(), nullptr, s.compiler());
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            "Your book has no text yet. Write something in a chapter first, then come back.");

  // Capture starts just before the failing run, so the log line compared below is this call's
  // alone. The engine's words go to the log, while the answer is a plain sentence for the writer.
  testing::internal::CaptureStderr();
  auto failed = build_book(book_of(3000), default_settings(), nullptr, s.compiler());
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "The book couldn't be laid out. Your writing is safe. If this keeps happening, try a "
            "different page size or font.");
  EXPECT_EQ(log, "larkwell: layout failed: no script for this margin\n");
}

// The manuscript road: one compile of the manuscript's spec, no margin loop.
TEST(BuildBook, SubmissionProfileLaysOutOneManuscript) {
  std::vector<json::Value> specs;
  FormatSettings settings = default_settings();
  settings.profile = "manuscript-vellor";
  settings.language = "es-MX";
  LayoutProgress progress;
  std::vector<LayoutProgress::Phase> phases;
  progress.on_step = [&](const LayoutProgress& p) { phases.push_back(p.phase.load()); };
  auto laid_out = build_book(book_of(3000), settings, &progress, [&](const json::Value& spec) {
    specs.push_back(spec);
    // The manuscript's trim is 8.5 by 11 inches, so the scripted document must have that size for
    // the page-size check to be ok.
    return PassResult(document_of(14, 8.5, 11));
  });
  ASSERT_TRUE(laid_out) << laid_out.error();
  ASSERT_EQ(specs.size(), 1u);
  // The submission profile turns the default garamond into Liberation Serif.
  EXPECT_EQ(json::write_compact(specs[0]), R"({"text":{"font":"Liberation Serif","lang":"es-MX"}})");
  const LayoutSummary& summary = laid_out->summary;
  EXPECT_EQ(summary.profile_id, "manuscript-vellor");
  EXPECT_EQ(summary.pages, 14u);
  EXPECT_EQ(summary.words, 3000u);
  EXPECT_EQ(summary.passes, 1u);
  EXPECT_EQ(summary.trim_w, 8.5);
  EXPECT_EQ(summary.margins, (PageMargins{1, 1, 1, 1}));
  EXPECT_EQ(summary.checks.front().id, "page-size");
  EXPECT_EQ(summary.checks.front().level, "ok");
  EXPECT_EQ(laid_out->document.page_count(), 14u);
  using enum LayoutProgress::Phase;
  // pass comes twice, at the start of the one compile and when its pages are known.
  EXPECT_EQ(phases, (std::vector<LayoutProgress::Phase>{data, pass, pass, checks, done}));
  EXPECT_EQ(progress.pass.load(), 1u);
  EXPECT_EQ(progress.last_pages.load(), 14u);
}

// Laying an unchanged book out again and again keeps what the engine cached
// behind its outermost entries, so the first edit after them still finds it.
TEST(BuildBook, UnchangedRelayoutsKeepTheCacheEntriesBehindTheirHits) {
  orvel::utils::memo_evict(0);
  static orvel::utils::MemoCache<int> inner_cache("test.build_book.inner");
  static orvel::utils::MemoCache<int> outer_cache("test.build_book.outer");
  int inner_runs = 0;
  auto inner = [&] {
    return orvel::utils::memoized(inner_cache, orvel::utils::Hash128{1, 1}, [&] { return ++inner_runs; });
  };
  FormatSettings settings = default_settings();
  settings.profile = "manuscript-vellor";
  const PassCompiler compiler = [&](const json::Value&) {
    // During the layouts inner is reached only when outer misses: once outer hits, the lambda that
    // calls inner is skipped and nothing touches inner's entry.
    orvel::utils::memoized(outer_cache, orvel::utils::Hash128{2, 2}, [&] { return inner(); });
    return PassResult(document_of(14, 8.5, 11));
  };
  // Six layouts of the same book need outer computed once; if each layout aged untouched entries
  // away, inner's would be gone by the end and the call after the loop would raise inner_runs to
  // 2.
  for (int run = 0; run < 6; ++run) ASSERT_TRUE(build_book(book_of(3000), settings, nullptr, compiler));
  inner();  // as an edited book's new outer entry would
  EXPECT_EQ(inner_runs, 1);
  orvel::utils::memo_evict(0);
}

TEST(BuildBook, ManuscriptRefusalsAndFailuresAnswerTheirSentences) {
  FormatSettings settings = default_settings();
  settings.profile = "manuscript-vellor";
  int compiles = 0;
  const PassCompiler failing = [&](const json::Value&) {
    ++compiles;
    return PassResult(support::err(std::string("unknown font family")));
  };
  testing::internal::CaptureStderr();
  auto empty = build_book(book_of(0), settings, nullptr, failing);
  // An empty book is an expected answer, not a failure, so it logs nothing and never reaches the
  // compiler.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(),
            "Your book has no text yet. Write something in a chapter first, then come back.");
  EXPECT_EQ(compiles, 0);

  testing::internal::CaptureStderr();
  auto failed = build_book(book_of(3000), settings, nullptr, failing);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "The manuscript couldn't be laid out. Your writing is safe. If this keeps happening, "
            "try the other typeface.");
  EXPECT_EQ(log, "larkwell: manuscript layout failed: unknown font family\n");
  EXPECT_EQ(compiles, 1);
}

}  // namespace
}  // namespace lw::layout
