// A document's long sequences are realized in parts kept across
// realizations: what a realization finds must be what it would make, down
// to every element's location, and an edit makes only the parts it touched.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/locator.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_counts.h"
#include "realize_run.h"

namespace orvel::realize::testing {
namespace {

namespace lib = library;

struct Outcome {
  // Per pair: its content's hash (location and span included), then its
  // chain's.
  std::vector<utils::Hash128> pairs;
  std::string errors, delayed, warnings;
  std::optional<lib::Str> title;
  std::optional<lib::Locale> locale;
};

// A document realized, with the arena its pairs point into.
struct HeldRealization {
  lib::DiagnosticSink sink;
  lib::DocumentInfo info;
  lib::RealizationArena arena;
  std::optional<lib::SourceResult<std::vector<lib::ContentStylePair>>> pairs;
};

std::unique_ptr<HeldRealization> realize_held(const lib::Value& content) {
  auto held = std::make_unique<HeldRealization>();
  StringWorld world;
  utils::Tracked<lib::World> tracked(world);
  utils::TrackedMut<lib::DiagnosticSink> tracked_sink(held->sink);
  lib::NestingRoute root;
  utils::Tracked<lib::NestingRoute> route(root);
  lib::EngineContext engine;
  engine.routines = &test_routines();
  engine.world = &tracked;
  engine.sink = &tracked_sink;
  engine.route = &route;
  lib::SplitLocator locator;
  lib::Styles base;
  held->pairs = engine.routines->realize(lib::RealizationKind::Document, &held->info, engine,
                                         locator, held->arena, lib::ContentValue{content},
                                         lib::StyleChain(base));
  return held;
}

Outcome outcome_of(const HeldRealization& held) {
  Outcome out;
  if (*held.pairs) {
    for (const lib::ContentStylePair& p : **held.pairs) {
      out.pairs.push_back(lib::hash128_of(*p.content));
      out.pairs.push_back(p.styles.hash());
    }
  } else {
    out.errors = describe_diagnostics({held.pairs->error().begin(), held.pairs->error().end()});
  }
  out.delayed = describe_diagnostics(held.sink.delayed());
  out.warnings = describe_diagnostics(held.sink.warnings());
  out.title = held.info.title;
  out.locale = held.info.locale;
  return out;
}

Outcome realize_document(const lib::Value& content) { return outcome_of(*realize_held(content)); }

Outcome realize_without_memo(const lib::Value& content) {
  utils::set_memoization_enabled(false);
  Outcome out = realize_document(content);
  utils::set_memoization_enabled(true);
  return out;
}

void expect_same(const Outcome& found, const Outcome& made, const std::string& name) {
  EXPECT_EQ(found.pairs, made.pairs) << name;
  EXPECT_EQ(found.errors, made.errors) << name;
  EXPECT_EQ(found.delayed, made.delayed) << name;
  EXPECT_EQ(found.warnings, made.warnings) << name;
  EXPECT_EQ(found.title, made.title) << name;
  EXPECT_EQ(found.locale, made.locale) << name;
}

size_t stored_parts() { return utils::memo_entry_counts()["realize_part"]; }

// Chapters of `paragraphs` paragraphs each, separated by page breaks, a
// heading on each; `extra(chapter)` adds markup at a chapter's start.
template <class Extra>
std::string chapters(int count, int paragraphs, Extra extra) {
  std::string s;
  for (int c = 0; c < count; ++c) {
    if (c > 0) s += "#pagebreak()\n";
    s += extra(c);
    for (int p = 0; p < paragraphs; ++p)
      s += "Paragraph " + std::to_string(p) + " of chapter " + std::to_string(c) + " runs on.\n\n";
  }
  return s;
}

// Each case realizes `before` (keeping its parts), then `after`, which must
// come out as a realization that keeps nothing makes it, storing `made`
// parts anew.
TEST(RealizeParts, WhatIsFoundIsWhatWouldBeMade) {
  auto none = [](int) { return std::string(); };
  const std::string plain = chapters(4, 12, none);
  const std::string long_plain = chapters(3, 40, none);
  const std::string info_set = chapters(3, 12, [](int c) {
    return c == 1 ? std::string("#[#set document(title: \"T\")\n#set text(lang: \"de\")\nIn.]\n\n")
                  : "";
  });
  const std::string headed =
      chapters(3, 12, [](int c) { return "= Chapter " + std::to_string(c) + "\n\n"; });
  const struct {
    const char* name;
    std::string before, after;
    size_t made;
    bool delays = false;  // whether `after` has delayed errors
  } cases[] = {
      {"unchanged", plain, plain, 0},
      {"one paragraph edited", plain,
       chapters(4, 12, [](int c) { return c == 2 ? std::string("An edit.\n\n") : ""; }), 1},
      // The third chapter's heading is the first one's twin, so its
      // location counts the first: dropping that one moves it.
      {"a twin heading dropped before",
       chapters(4, 12, [](int c) { return c == 0 || c == 2 ? std::string("= Twin\n\n") : ""; }),
       chapters(4, 12, [](int c) { return c == 2 ? std::string("= Twin\n\n") : ""; }), 2},
      // Only the label differs, which the element's header holds.
      {"a label changed",
       chapters(3, 12, [](int c) { return c == 1 ? std::string("= Head <one>\n\n") : ""; }),
       chapters(3, 12, [](int c) { return c == 1 ? std::string("= Head <two>\n\n") : ""; }), 1},
      {"a page break inside a paragraph",
       "#set page(width: 100pt)\n" +
           chapters(
               3, 12,
               [](int c) { return c == 1 ? std::string("Before #pagebreak() after.\n\n") : ""; }),
       "#set page(width: 100pt)\n" +
           chapters(3, 12,
                    [](int c) {
                      return c == 1 ? std::string("Before #pagebreak() after it.\n\n") : "";
                    }),
       1},
      // Set rules that fill the document info are met again each time: the
      // part holding them is never kept.
      {"document and text set rules inside a part", info_set, info_set, 0},
      // A found part makes its delayed errors again.
      {"a failing show rule", "#show heading: it => panic(\"no\")\n" + headed,
       "#show heading: it => panic(\"no\")\n" + headed, 0, true},
      {"a show rule on headings", "#show heading: it => [Head: #it.body]\n" + headed,
       "#show heading: it => [Head: #it.body]\n" + headed, 0},
      // What follows the last page break is a part up to its last
      // paragraph break, whatever comes after that.
      {"a paragraph after the last page break edited", long_plain,
       chapters(3, 40, [](int c) { return c == 2 ? std::string("An edit.\n\n") : ""; }), 1},
      {"the last paragraph without a break after it", long_plain + "Last words.",
       long_plain + "Last other words.", 0},
      {"a list going on past the last paragraph break", long_plain + "- One\n\n- Two\n",
       chapters(3, 40, [](int c) { return c == 0 ? std::string("An edit.\n\n") : ""; }) +
           "- One\n\n- Two\n",
       1},
  };
  for (const auto& c : cases) {
    utils::memo_evict(0);
    const lib::Value before = eval_markup(c.before);
    const lib::Value after = eval_markup(c.after);
    expect_same(realize_document(before), realize_without_memo(before), c.name);
    const size_t stored = stored_parts();
    EXPECT_GT(stored, 0u) << c.name;
    const Outcome found = realize_document(after);
    expect_same(found, realize_without_memo(after), c.name);
    EXPECT_EQ(!found.delayed.empty(), c.delays) << c.name;
    EXPECT_EQ(stored_parts() - stored, c.made) << c.name;
  }
  utils::memo_evict(0);
}

// A document whose hash is known keeps its parts' children hashes under
// it: the same document again (as new objects too) finds them, an edited
// one makes its own.
TEST(RealizeParts, ChildrenHashesAreKeptUnderTheDocumentsHash) {
  utils::memo_evict(0);
  auto none = [](int) { return std::string(); };
  auto edited = [](int c) { return c == 1 ? std::string("An edit.\n\n") : ""; };
  const lib::Value plain = eval_markup(chapters(3, 40, none));
  const lib::Value plain_again = eval_markup(chapters(3, 40, none));
  const lib::Value changed = eval_markup(chapters(3, 40, edited));
  const struct {
    const char* name;
    const lib::Value& content;
    size_t kept;  // children hash lists kept after it
  } steps[] = {{"first", plain, 1}, {"again", plain, 1}, {"as new objects", plain_again, 1},
               {"edited", changed, 2}};
  for (const auto& step : steps) {
    lib::hash128_of(step.content);
    expect_same(realize_document(step.content), realize_without_memo(step.content), step.name);
    EXPECT_EQ(utils::memo_entry_counts()["part_children_hashes"], step.kept) << step.name;
  }
  utils::memo_evict(0);
}

// The pairs of found parts point into them: the realization holds them
// after the cache has let them go.
TEST(RealizeParts, ARealizationHoldsThePartsItFound) {
  utils::memo_evict(0);
  auto none = [](int) { return std::string(); };
  const lib::Value content = eval_markup(chapters(4, 12, none));
  const Outcome made = realize_document(content);
  ASSERT_GT(stored_parts(), 0u);
  std::unique_ptr<HeldRealization> found = realize_held(content);
  utils::memo_evict(0);
  // Another document takes the memory the parts let go.
  auto other = [](int c) { return "Chapter " + std::to_string(c) + ".\n\n"; };
  realize_document(eval_markup(chapters(4, 12, other)));
  expect_same(outcome_of(*found), made, "found, then dropped from the cache");
  utils::memo_evict(0);
}

TEST(RealizeParts, ShortOrUnbrokenSequencesAreRealizedWhole) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"few children", "One.\n\n#pagebreak()\nTwo.\n\n#pagebreak()\nThree."},
      {"one page break", chapters(2, 20, [](int) { return std::string(); })},
  };
  for (const auto& c : cases) {
    utils::memo_evict(0);
    const lib::Value content = eval_markup(c.text);
    expect_same(realize_document(content), realize_without_memo(content), c.name);
    EXPECT_EQ(stored_parts(), 0u) << c.name;
  }
}

}  // namespace
}  // namespace orvel::realize::testing
