// Region layout end to end through the test routine table: the request
// checks, the depth limit, fragment kinds, single frames, collection's
// reading of spacing and paragraphs, warnings and the memo.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/frame_hash.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"

namespace orvel::layout {
namespace {

using namespace testing;

ContentValue region_cv(Value v) { return ContentValue{std::move(v)}; }

Regions flow_regions(Size size, Axes<bool> expand = {}) {
  return Regions{size, {}, std::nullopt, size.y, expand};
}

std::string region_first_error(const DiagList& d) {
  std::string out = d[0].message.str();
  for (const auto& h : d[0].hints) out += " | " + h.text.str();
  return out;
}

TEST(RegionLayout, RequestChecksComeInOrder) {
  FlowEnv env;
  Value content = with_span(par("a b"), 42);
  struct Case {
    Size size;
    Axes<bool> expand;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {{INFINITY, INFINITY}, {true, true}, "cannot expand into infinite width"},
      {{INFINITY, 100}, {true, false}, "cannot expand into infinite width"},
      {{INFINITY, 100}, {false, false}, nullptr},
      {{100, INFINITY}, {false, true}, "cannot expand into infinite height"},
      {{100, INFINITY}, {true, false}, nullptr},
  };
  for (const Case& c : cases) {
    auto r = lay_out_into_regions_entry(env.engine, region_cv(content), Locator{}, StyleChain(),
                                        flow_regions(c.size, c.expand));
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.size.x << "x" << c.size.y;
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(region_first_error(r.error()), c.error);
    EXPECT_EQ(r.error()[0].span, 42u);
  }
}

// A layout's later children, whose route was already found within the
// depth, are refused as its first one would be.
TEST(RegionLayout, LaterChildrenAreCheckedLikeTheFirst) {
  FlowEnv env;
  Value content = with_span(par("a b"), 42);
  struct Case {
    Regions regions;
    const char* error;  // null: accepted
  };
  Regions endless_later = flow_regions({100, 50}, {false, true});
  endless_later.backlog = {INFINITY};
  const Case cases[] = {
      {flow_regions({INFINITY, 100}, {true, false}), "cannot expand into infinite width"},
      {flow_regions({INFINITY, 100}, {false, false}), nullptr},
      {flow_regions({100, INFINITY}, {false, true}), "cannot expand into infinite height"},
      {endless_later, "cannot expand into infinite height"},
      {flow_regions({100, INFINITY}, {true, false}), nullptr},
  };
  const StyleChain chain;
  SplitLocator split(Locator{});
  RegionChildren children(env.engine, chain);
  ASSERT_TRUE(children
                  .lay_out(region_cv(content), locator_next_child(split, Hash128{5, 0}),
                           flow_regions({100, 100}, {false, false}))
                  .ok());
  for (const Case& c : cases) {
    auto r = children.lay_out(region_cv(content), locator_next_child(split, Hash128{5, 0}),
                              c.regions);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << c.regions.size.x << "x" << c.regions.size.y;
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(region_first_error(r.error()), c.error);
    EXPECT_EQ(r.error()[0].span, 42u);
  }
}

// An expanding flow gives every region it reaches a frame of that region's
// height: an endless later region is refused like an endless first one.
TEST(RegionLayout, AnEndlessLaterRegionRefusesVerticalExpansion) {
  FlowEnv env;
  Value content = with_span(par("a b"), 42);
  struct Case {
    std::vector<double> backlog;
    std::optional<double> last;
    bool expand_y;
    bool refused;
  };
  const Case cases[] = {
      {{INFINITY}, std::nullopt, true, true},
      {{300}, INFINITY, true, true},
      {{300}, 200, true, false},
      {{INFINITY}, INFINITY, false, false},
  };
  for (const Case& c : cases) {
    Regions r = flow_regions({100, 50}, {false, c.expand_y});
    r.backlog = c.backlog;
    r.last = c.last;
    auto frames = lay_out_into_regions_entry(env.engine, region_cv(content), Locator{}, StyleChain(), r);
    if (!c.refused) {
      ASSERT_TRUE(frames.ok());
      for (const Frame& f : *frames) EXPECT_TRUE(size_is_finite(f.size));
      continue;
    }
    ASSERT_FALSE(frames.ok());
    EXPECT_EQ(region_first_error(frames.error()), "cannot expand into infinite height");
    EXPECT_EQ(frames.error()[0].span, 42u);
  }
}

TEST(RegionLayout, DepthLimit) {
  for (uint64_t outer_steps : {71u, 72u}) {
    FlowEnv env;
    NestingRoute deep(&env.tracked_route, std::nullopt, outer_steps);
    utils::Tracked<NestingRoute> handle(deep);
    env.engine.route = &handle;
    auto r = lay_out_single_frame(env.engine, region_cv(with_span(par("a"), 7)), Locator{}, StyleChain(),
                                  LayoutRegion{{100, 100}, {}});
    if (outer_steps == 71) {
      EXPECT_TRUE(r.ok());  // the 72nd level
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(region_first_error(r.error()),
                "maximum layout depth exceeded | try to reduce the amount of nesting in your layout");
      EXPECT_EQ(r.error()[0].span, 7u);
    }
  }
}

TEST(RegionLayout, InlineFragmentsRunAsOneParagraphRun) {
  FlowEnv env;
  auto r = lay_out_single_frame(env.engine, region_cv(text("one two three four five")), Locator{},
                                StyleChain(), LayoutRegion{{200 * 127, 500 * 127}, {}});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(stand_in_log().positions.size(), 1u);
  EXPECT_EQ(stand_in_log().positions[0], ParagraphPosition::None);
  // Two lines and the default leading of 0.65em at 11pt, no paragraph
  // spacing around them.
  EXPECT_DOUBLE_EQ(r->size.y, 2 * kLine + 0.65 * 11 * 127);
}

// Paragraphs under different chains, laid out in turn, each take their own
// chain's leading and spacing, and a paragraph's own leading wins over its
// chain's, whichever chain was read before.
TEST(RegionLayout, ParagraphsTakeTheirOwnChainsLeadingAndSpacing) {
  FlowEnv env;
  auto par_length = [](const char* field, double pt) {
    Styles s;
    s.push_back(make_property(element_record<ParElem>(), field_index<ParElem>(field),
                              Length::pt(pt), kDetachedSpan));
    return s;
  };
  const Styles leading2 = par_length("leading", 2), spacing7 = par_length("spacing", 7);
  const StyleChain plain, led(leading2), spaced(spacing7);
  auto two_lines = [](const std::string& first, std::optional<double> own_leading) {
    ParElem p;
    p.body = ContentValue{text(first + " b c d e")};
    if (own_leading) p.leading = Length::pt(*own_leading);
    return make_content(std::move(p));
  };
  auto two_pars = [](const std::string& first) { return seq({par(first), par("b")}); };
  enum class Body { TwoLines, TwoLinesLed4, TwoParagraphs };
  struct Case {
    const char* name;
    Body body;
    const StyleChain* chain;
    double height;
  };
  const double em = 11 * 127;
  const Case cases[] = {
      {"default leading", Body::TwoLines, &plain, 2 * kLine + 0.65 * em},
      {"the chain's leading", Body::TwoLines, &led, 2 * kLine + 2 * 127},
      {"its own leading over the chain's", Body::TwoLinesLed4, &led, 2 * kLine + 4 * 127},
      {"default spacing", Body::TwoParagraphs, &plain, 2 * kLine + 1.2 * em},
      {"the chain's spacing", Body::TwoParagraphs, &spaced, 2 * kLine + 7 * 127},
      {"the chain's leading again", Body::TwoLines, &led, 2 * kLine + 2 * 127},
  };
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      // New words every time: no stored layout answers.
      const std::string first = "p" + std::to_string(pass) + "c" + std::to_string(i);
      const Value body = c.body == Body::TwoParagraphs ? two_pars(first)
                         : c.body == Body::TwoLinesLed4 ? two_lines(first, 4)
                                                        : two_lines(first, std::nullopt);
      auto r = lay_out_single_frame(env.engine, region_cv(body), Locator{}, *c.chain,
                                    LayoutRegion{{200 * 127, 500 * 127}, {}});
      ASSERT_TRUE(r.ok()) << c.name;
      EXPECT_DOUBLE_EQ(r->size.y, c.height) << c.name << " in pass " << pass;
    }
}

TEST(RegionLayout, ParagraphsAreToldWhereTheyStand) {
  FlowEnv env;
  Value body = seq({par("a"), par("b"), v_spacing(Spacing::of_rel(Rel{Length::pt(5), {}})),
                    par("c")});
  auto r = lay_out_single_frame(env.engine, region_cv(body), Locator{}, StyleChain(),
                                LayoutRegion{{200 * 127, 500 * 127}, {}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(stand_in_log().positions,
            (std::vector<ParagraphPosition>{ParagraphPosition::FirstInFlow,
                                            ParagraphPosition::AfterParagraph,
                                            ParagraphPosition::AfterParagraph}));
}

TEST(RegionLayout, SingleFramesForEmptyAndOverflowingContent) {
  FlowEnv env;
  auto empty = lay_out_single_frame(env.engine, region_cv(empty_content()), Locator{}, StyleChain(),
                                    LayoutRegion{{100, 20}, {}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->size.y, 0);
  std::vector<Value> many;
  for (int i = 0; i < 10; ++i) many.push_back(par("x y z"));
  auto tall = lay_out_single_frame(env.engine, region_cv(seq(many)), Locator{}, StyleChain(),
                                   LayoutRegion{{100, 20 * 127}, {false, true}});
  ASSERT_TRUE(tall.ok());
  EXPECT_EQ(tall->size.y, 20 * 127);
  // The routine table reaches the same entry.
  auto slot = env.engine.routines->layout_frame(env.engine, region_cv(empty_content()), Locator{},
                                                StyleChain(), LayoutRegion{{100, 20}, {}});
  EXPECT_TRUE(slot.ok());
}

TEST(RegionLayout, WeakSpacingAtTheStartCollapsesAndFirmStays) {
  FlowEnv env;
  Spacing ten = Spacing::of_rel(Rel{Length::pt(10), {}});
  auto weak = lay_out_single_frame(env.engine, region_cv(seq({v_spacing(ten, true), par("a")})),
                                   Locator{}, StyleChain(), LayoutRegion{{100 * 127, 500 * 127}, {}});
  auto firm = lay_out_single_frame(env.engine, region_cv(seq({v_spacing(ten), par("a")})), Locator{},
                                   StyleChain(), LayoutRegion{{100 * 127, 500 * 127}, {}});
  ASSERT_TRUE(weak.ok());
  ASSERT_TRUE(firm.ok());
  EXPECT_DOUBLE_EQ(weak->size.y, kLine);
  // The firm spacing stays; the weak paragraph spacing after it finds
  // nothing but firm spacing before it and collapses.
  EXPECT_DOUBLE_EQ(firm->size.y, 10 * 127 + kLine);
}

TEST(RegionLayout, UnknownElementsAreIgnoredWithAWarning) {
  FlowEnv env;
  StrongElem strong;
  strong.body = ContentValue{text("x")};
  auto r = lay_out_single_frame(env.engine, region_cv(with_span(make_content(std::move(strong)), 9)),
                                Locator{}, StyleChain(), LayoutRegion{{100, 100}, {}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(env.warnings(), (std::vector<std::string>{"strong was ignored during paged export"}));
}

TEST(RegionLayout, MemoizedLayoutsComputeOnceAndRepeatTheirWarnings) {
  FlowEnv env;
  StrongElem strong;
  strong.body = ContentValue{text("x")};
  Value content = seq({par("a b c"), with_span(make_content(std::move(strong)), 9)});
  auto first = lay_out_single_frame(env.engine, region_cv(content), Locator{}, StyleChain(),
                                    LayoutRegion{{100, 100}, {}});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(stand_in_log().paragraphs, 1);
  env.new_sink();
  auto second = lay_out_single_frame(env.engine, region_cv(content), Locator{}, StyleChain(),
                                     LayoutRegion{{100, 100}, {}});
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(stand_in_log().paragraphs, 1);
  EXPECT_EQ(second->size, first->size);
  EXPECT_EQ(env.warnings().size(), 1u);
  // Another region is another layout; the paragraph in it is the same.
  auto wider = lay_out_single_frame(env.engine, region_cv(content), Locator{}, StyleChain(),
                                    LayoutRegion{{100, 100}, {false, true}});
  ASSERT_TRUE(wider.ok());
  EXPECT_EQ(stand_in_log().paragraphs, 1);
}

// A stored layout depends on the world's library as a new one does: a
// caller recording the world sees that question on a miss and on a hit,
// at a locator and as a child at its place.
TEST(RegionLayout, AnOuterRecorderSeesTheLibraryQuestionOnMissAndHit) {
  FlowEnv env;
  const Value content = par("a b c");
  const utils::Hash128 library_call = utils::Tracked<World>::call_hash(
      library::WorldCall{library::WorldCall::Op::Library, 0, std::nullopt});
  auto asked_library = [&](auto lay_out) {
    utils::Tracked<World>::Recorder recorder(nullptr);
    const utils::Tracked<World> recorded = env.tracked_world.chained(recorder);
    EngineContext engine = env.engine;
    engine.world = &recorded;
    EXPECT_TRUE(lay_out(engine));
    const auto queries = recorder.take();
    return std::any_of(queries.begin(), queries.end(),
                       [&](const auto& q) { return q.call_hash == library_call; });
  };
  auto at_locator = [&](EngineContext& engine) {
    return lay_out_into_regions_entry(engine, region_cv(content), Locator{}, StyleChain(),
                                      flow_regions({100, 100}))
        .ok();
  };
  auto as_child = [&](EngineContext& engine) {
    library::SplitLocator split(Locator{});
    const library::LocatorChild child = library::locator_next_child(split, utils::Hash128{5, 6});
    StyleChain chain;
    RegionChildren children(engine, chain);
    return children.lay_out(region_cv(content), child, flow_regions({100, 100})).ok();
  };
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(asked_library(at_locator)) << round;
    EXPECT_TRUE(asked_library(as_child)) << round;
  }
}

// A layout's place is its locator's local key and what the locator's link
// resolves to: each field of either makes another layout of the same
// content, and a link copied from another stands for the same place.
TEST(RegionLayout, EachPlaceOfTheSameContentIsItsOwnLayout) {
  FlowEnv env;
  const Hash128 a{1, 2};
  const LocatorLink plain(Locator{Hash128{3, 4}, nullptr});
  const LocatorLink other_plain(Locator{Hash128{3, 5}, nullptr});
  const LocatorLink measured = LocatorLink::measure(5, Hash128{7, 8});
  const LocatorLink other_span = LocatorLink::measure(6, Hash128{7, 8});
  const LocatorLink other_base = LocatorLink::measure(5, Hash128{7, 9});
  const std::vector<Locator> places = {
      {a, nullptr},       {Hash128{1, 3}, nullptr}, {a, &plain},      {a, &other_plain},
      {a, &measured},     {a, &other_span},         {a, &other_base},
  };
  for (size_t i = 0; i < places.size(); ++i)
    for (size_t j = i + 1; j < places.size(); ++j)
      EXPECT_NE(locator_resolution_hash(places[i]), locator_resolution_hash(places[j]))
          << i << " and " << j;
  const LocatorLink copied(plain);
  EXPECT_EQ(locator_resolution_hash(Locator{a, &copied}), locator_resolution_hash(places[2]));
  EXPECT_EQ(locator_resolution_hash(Locator{a, nullptr}), locator_resolution_hash(places[0]));

  Value content = par("a b c");
  auto lay_out_at = [&](const Locator& place) {
    return lay_out_single_frame(env.engine, region_cv(content), place, StyleChain(),
                                LayoutRegion{{100, 100}, {}})
        .ok();
  };
  for (const Locator& place : places) ASSERT_TRUE(lay_out_at(place));
  const int laid_out = stand_in_log().paragraphs;
  EXPECT_EQ(laid_out, static_cast<int>(places.size()));
  for (const Locator& place : places) ASSERT_TRUE(lay_out_at(place));
  ASSERT_TRUE(lay_out_at(Locator{a, &copied}));
  EXPECT_EQ(stand_in_log().paragraphs, laid_out);
}

// Each input of a region layout's key, changed on its own, makes another
// layout of the same content; the same inputs again, the content built
// anew, find what was stored.
TEST(RegionLayout, EveryKeyedInputIsItsOwnLayout) {
  FlowEnv env;
  Styles spaced;
  spaced.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("spacing"),
                                 Length::pt(3), kDetachedSpan));
  const StyleChain plain, styled(spaced);
  struct Call {
    Value content = par("a b c");
    const StyleChain* styles = nullptr;
    Regions regions{{100 * 127, 100 * 127}, {}, std::nullopt, 100 * 127, {}};
    size_t columns = 1;
    Rel gutter;
    std::optional<SpanBits> traced;
  };
  std::vector<Call> calls(22);
  calls[1].content = par("a b d");
  calls[2].content = with_span(par("a b c"), 9);
  calls[3].styles = &styled;
  calls[4].regions.size.x += 1;
  calls[5].regions.size.y += 1;
  calls[6].regions.expand.x = true;
  calls[7].regions.expand.y = true;
  calls[8].regions.full += 1;
  calls[9].regions.backlog = {50 * 127};
  calls[10].regions.backlog = {60 * 127};
  calls[11].regions.backlog = {50 * 127, 50 * 127};
  calls[12].regions.last = 40 * 127;
  calls[13].columns = 2;
  calls[14].gutter.ratio.v = 0.1;
  calls[15].gutter.len.abs = 5;
  calls[16].gutter.len.em = 1;
  calls[17].traced = 7;
  calls[18].content = labelled_par();
  calls[19].content = located_par();
  calls[20].regions.last = 50 * 127;  // not the backlog of call 9
  calls[21].regions.last = 100 * 127;  // as tall as the full height: not none
  auto lay_out = [&](const Call& c) {
    env.engine.traced = c.traced;
    auto r = lay_out_into_regions(env.engine, region_cv(c.content), Locator{},
                                  c.styles ? *c.styles : plain, c.regions, c.columns, c.gutter);
    env.engine.traced.reset();
    return r.ok();
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    const size_t before = utils::memo_entry_count();
    ASSERT_TRUE(lay_out(calls[i])) << i;
    EXPECT_GT(utils::memo_entry_count(), before) << i;
  }
  const size_t stored = utils::memo_entry_count();
  for (size_t i = 0; i < calls.size(); ++i) {
    Call again = calls[i];
    if (i == 18) again.content = labelled_par();
    else if (i == 19) again.content = located_par();
    else if (i != 2) again.content = i == 1 ? par("a b d") : par("a b c");
    ASSERT_TRUE(lay_out(again)) << i;
  }
  EXPECT_EQ(utils::memo_entry_count(), stored);
}

// Knows nothing but its page count.
class PageCount final : public EmptyIntrospector {
 public:
  explicit PageCount(uint64_t pages) : pages_(pages) {}
  uint64_t pages() const override { return pages_; }

 private:
  uint64_t pages_;
};

std::vector<std::string>& laid_out_texts() {
  static std::vector<std::string> texts;
  return texts;
}

// The stand-in lines, logging each paragraph's text; a paragraph whose
// text starts with "ask" asks the page count first, one starting with
// "warn" writes a warning.
SourceResult<std::vector<Frame>> asking_lines(EngineContext& engine,
                                              std::span<const ContentStylePair> children,
                                              const Locator& locator, const StyleChain& styles,
                                              Size region, bool expand, ParagraphPosition position,
                                              const ParagraphSettings& settings) {
  const std::string words = paragraph_text(children);
  laid_out_texts().push_back(words);
  if (words.rfind("ask", 0) == 0) (void)introspector_pages_tracked(engine_introspector(engine));
  if (words.rfind("warn", 0) == 0) {
    Diagnostic warning;
    warning.severity = Severity::Warning;
    warning.message = Str("lines warned");
    sink_warn_tracked(engine, std::move(warning));
  }
  return word_lines(engine, children, locator, styles, region, expand, position, settings);
}

Value region_block_of(Value body) {
  BlockElem b;
  b.body = BlockBody(BlockContents(ContentValue{std::move(body)}));
  return make_content(std::move(b));
}

TEST(RegionLayout, AChangedIntrospectorAnswerRelaysOnlyTheLayoutsThatAsked) {
  FlowEnv env;  // restores the stand-in layouter it found when it goes
  set_paragraph_layouter(&asking_lines);
  laid_out_texts().clear();
  Value content = seq({region_block_of(par("ask a")), region_block_of(par("b c"))});
  auto lay_out_with = [&](uint64_t pages) {
    PageCount introspector(pages);
    utils::Tracked<Introspector> tracked(introspector);
    env.engine.introspector = &tracked;
    auto r = lay_out_single_frame(env.engine, region_cv(content), Locator{}, StyleChain(),
                                  LayoutRegion{{100 * 127, 500 * 127}, {}});
    env.engine.introspector = nullptr;
    return r.ok();
  };
  using Texts = std::vector<std::string>;
  ASSERT_TRUE(lay_out_with(1));
  EXPECT_EQ(laid_out_texts(), (Texts{"ask a", "b c"}));
  // Another answer: the asking block is laid out again, the other one
  // comes from the memo.
  ASSERT_TRUE(lay_out_with(2));
  EXPECT_EQ(laid_out_texts(), (Texts{"ask a", "b c", "ask a"}));
  // Another introspector with the same answer: nothing is laid out again.
  ASSERT_TRUE(lay_out_with(2));
  EXPECT_EQ(laid_out_texts().size(), 3u);
}

// A flow of one paragraph keeps its lines in the region's entry: a layout
// of it at the same place into a region of another height takes them,
// unless what the first layout asked answers otherwise now or it wrote.
TEST(RegionLayout, ALoneParagraphAtItsPlaceIsLaidOutOnceForEveryHeight) {
  FlowEnv env;
  set_paragraph_layouter(&asking_lines);
  struct Case {
    const char* text;
    uint64_t pages_later;
    bool laid_out_again;
  };
  const Case cases[] = {
      {"b c", 1, false},
      {"ask a", 1, false},
      {"ask a", 2, true},
      {"warn w", 1, true},
  };
  uint64_t place = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ", pages " + std::to_string(c.pages_later));
    laid_out_texts().clear();
    const Value content = par(c.text);
    const Locator locator{Hash128{++place, 0}, nullptr};
    auto lay_out = [&](uint64_t pages, double height) {
      PageCount introspector(pages);
      utils::Tracked<Introspector> tracked(introspector);
      env.engine.introspector = &tracked;
      env.new_sink();
      // The full height stays: the lines are made for it.
      auto r = lay_out_into_regions_entry(env.engine, region_cv(content), locator, StyleChain(),
                                          Regions{{100 * 127, height}, {}, std::nullopt,
                                                  600 * 127, {}});
      env.engine.introspector = nullptr;
      return r;
    };
    auto first = lay_out(1, 500 * 127);
    ASSERT_TRUE(first.ok());
    auto later = lay_out(c.pages_later, 400 * 127);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(laid_out_texts().size(), c.laid_out_again ? 2u : 1u);
    ASSERT_EQ(later->size(), 1u);
    EXPECT_EQ(later->front().size, first->front().size);
    EXPECT_EQ(later->front().item_count(), first->front().item_count());
    // Its writes are made again with the lines.
    EXPECT_EQ(env.warnings().size(), c.text[0] == 'w' ? 1u : 0u);
  }
}

TEST(RegionLayout, ErrorsAreStoredLikeFrames) {
  FlowEnv env;
  NestingRoute deep(&env.tracked_route, std::nullopt, 80);
  utils::Tracked<NestingRoute> handle(deep);
  env.engine.route = &handle;
  for (int i = 0; i < 2; ++i) {
    auto r = lay_out_single_frame(env.engine, region_cv(par("a")), Locator{}, StyleChain(),
                                  LayoutRegion{{100, 100}, {}});
    EXPECT_FALSE(r.ok());
  }
  EXPECT_EQ(stand_in_log().paragraphs, 0);
}

// A layout whose nested block goes past the depth limit fails as its own
// result, which is stored: asked again at that depth it is a hit. One level
// shallower, where the block fits, the stored failure does not answer.
TEST(RegionLayout, AnErrorFromNestedContentIsStored) {
  FlowEnv env;
  BlockElem block;
  block.body = BlockBody(BlockContents(ContentValue{par("b")}));
  const Value content = seq({par("a"), make_content(std::move(block))});
  for (uint64_t outer_steps : {70u, 69u}) {
    SCOPED_TRACE(outer_steps);
    NestingRoute deep(&env.tracked_route, std::nullopt, outer_steps);
    utils::Tracked<NestingRoute> handle(deep);
    env.engine.route = &handle;
    auto lay_out = [&] {
      return lay_out_into_regions_entry(env.engine, region_cv(content), Locator{}, StyleChain(),
                                        flow_regions({100, 100}));
    };
    const bool fits = outer_steps == 69u;
    EXPECT_EQ(lay_out().ok(), fits);
    const size_t stored = utils::memo_entry_count();
    EXPECT_EQ(lay_out().ok(), fits);
    EXPECT_EQ(utils::memo_entry_count(), stored);
  }
}

// What the link of each paragraph's locator resolves to: the place its
// region layout was given, as paragraphs see it.
std::vector<Hash128>& region_child_links() {
  static std::vector<Hash128> links;
  return links;
}

SourceResult<std::vector<Frame>> lines_noting_place(EngineContext& engine,
                                                    std::span<const ContentStylePair> children,
                                                    const Locator& locator,
                                                    const StyleChain& styles, Size region,
                                                    bool expand, ParagraphPosition position,
                                                    const ParagraphSettings& settings) {
  region_child_links().push_back(locator.outer ? locator.outer->resolve().hash : Hash128{});
  return word_lines(engine, children, locator, styles, region, expand, position, settings);
}

// Children laid out at their places in one sequence: each place is a layout
// of its own, laid out at the locator that deriving it would have given,
// and the same places of a fresh sequence find every one stored.
TEST(RegionLayout, ChildrenAtTheirPlacesAreLaidOutAtTheirLocators) {
  FlowEnv env;
  const ParagraphLayouter before = set_paragraph_layouter(&lines_noting_place);
  region_child_links().clear();
  const LocatorLink top(Locator{Hash128{3, 4}, nullptr});
  const Locator parent{Hash128{1, 2}, &top};
  const Hash128 keys[] = {Hash128{5, 0}, Hash128{5, 0}, Hash128{6, 0}};
  const Value content = par("a b c");
  const StyleChain chain;
  auto lay_out_all = [&] {
    SplitLocator split(parent);
    RegionChildren children(env.engine, chain);
    for (const Hash128& key : keys)
      ASSERT_TRUE(children
                      .lay_out_single(region_cv(content), locator_next_child(split, key),
                                      LayoutRegion{{100, 100}, {}})
                      .ok());
  };
  lay_out_all();
  lay_out_all();
  EXPECT_EQ(stand_in_log().paragraphs, 3);
  // The same content at the derived locators: region keys of another form,
  // so laid out again, but every paragraph in them is found stored under
  // its own locator, which is the one it had.
  SplitLocator derived(parent);
  for (const Hash128& key : keys)
    ASSERT_TRUE(lay_out_single_frame(env.engine, region_cv(content), locator_next_key(derived, key),
                                     chain, LayoutRegion{{100, 100}, {}})
                    .ok());
  set_paragraph_layouter(before);
  EXPECT_EQ(stand_in_log().paragraphs, 3);
  const std::vector<Hash128>& links = region_child_links();
  ASSERT_EQ(links.size(), 3u);
  EXPECT_NE(links[0], links[1]);
  EXPECT_NE(links[1], links[2]);
  EXPECT_NE(links[0], links[2]);
}

// A child's frames read where they are stored: the same frames as a copy,
// made once, the stored layout's warnings repeated on every reuse, and a
// stored error handed back.
TEST(RegionLayout, ChildFramesReadInPlaceMatchTheCopyAndRepeatWarnings) {
  FlowEnv env;
  StrongElem strong;
  strong.body = ContentValue{text("x")};
  const Value content = seq({par("a b c"), with_span(make_content(std::move(strong)), 9)});
  const StyleChain chain;
  const Regions regions = flow_regions({100, 100});
  auto place = [] {
    static const Locator parent{Hash128{7, 8}, nullptr};
    SplitLocator split(parent);
    return locator_next_child(split, Hash128{9, 0});
  };
  std::vector<std::vector<Size>> sizes;
  for (int pass = 0; pass < 2; ++pass) {
    env.new_sink();
    RegionChildren children(env.engine, chain);
    auto shared = children.lay_out_shared(region_cv(content), place(), regions);
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(env.warnings().size(), 1u) << "pass " << pass;
    auto copied = children.lay_out(region_cv(content), place(), regions);
    ASSERT_TRUE(copied.ok());
    ASSERT_EQ(shared->frames().size(), copied->size());
    std::vector<Size> pass_sizes;
    for (size_t i = 0; i < copied->size(); ++i) {
      EXPECT_EQ(shared->frames()[i].size, (*copied)[i].size);
      EXPECT_EQ(shared->frames()[i].item_count(), (*copied)[i].item_count());
      pass_sizes.push_back((*copied)[i].size);
    }
    sizes.push_back(pass_sizes);
  }
  EXPECT_EQ(stand_in_log().paragraphs, 1);
  EXPECT_EQ(sizes[0], sizes[1]);

  NestingRoute deep(&env.tracked_route, std::nullopt, 80);
  utils::Tracked<NestingRoute> handle(deep);
  env.engine.route = &handle;
  for (int pass = 0; pass < 2; ++pass) {
    RegionChildren children(env.engine, chain);
    auto r = children.lay_out_shared(region_cv(par("a")), place(), regions);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(region_first_error(r.error()).rfind("maximum layout depth exceeded", 0), 0u);
  }
}

// Two contents are one layout when every field the key reads is equal:
// separately made equal paragraphs are, and each field alone parts them.
TEST(RegionLayout, ContentsAreOneLayoutWhenEveryKeyedFieldIsEqual) {
  FlowEnv env;
  const StyleChain chain;
  const RegionChildren children(env.engine, chain);
  const Value base = par("a b c");
  struct Case {
    const char* name;
    Value other;
    bool same;
  };
  const Case cases[] = {
      {"the content itself", base, true},
      {"an equal paragraph made apart", par("a b c"), true},
      {"other words", par("a b d"), false},
      {"another span", with_span(par("a b c"), 5), false},
      {"a label", labelled_par(), false},
      {"a location", located_par(), false},
      {"another element", text("a b c"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(children.same_identity(region_cv(base), region_cv(c.other)), c.same) << c.name;
    EXPECT_EQ(children.same_identity(region_cv(c.other), region_cv(base)), c.same) << c.name;
  }
}

// One layout's children from several splits and links: each split and
// each link is its own place, whichever was laid out before it.
TEST(RegionLayout, ChildrenOfAnotherSplitOrLinkAreOtherPlaces) {
  FlowEnv env;
  const StyleChain chain;
  const LocatorLink first_link(Locator{Hash128{3, 4}, nullptr});
  const LocatorLink second_link(Locator{Hash128{5, 6}, nullptr});
  const Locator parents[] = {Locator{Hash128{1, 2}, &first_link},
                             Locator{Hash128{1, 3}, &first_link},
                             Locator{Hash128{1, 2}, &second_link}};
  const Value content = par("a b c");
  RegionChildren children(env.engine, chain);
  auto lay_out_at = [&](const Locator& parent) {
    SplitLocator split(parent);
    ASSERT_TRUE(children
                    .lay_out_single(region_cv(content), locator_next_child(split, Hash128{5, 0}),
                                    LayoutRegion{{100, 100}, {}})
                    .ok());
  };
  for (int round = 0; round < 2; ++round)
    for (const Locator& parent : parents) lay_out_at(parent);
  EXPECT_EQ(stand_in_log().paragraphs, 3);
}

Hash128 entries_hash(const Frame& frame) {
  Hasher h;
  for (const FrameEntry& e : frame.entries()) {
    h.write_f64(e.pos.x);
    h.write_f64(e.pos.y);
    hash_frame_item(h, e.item);
  }
  return h.finish();
}

// How a layout's frame holds for other heights of its region: a frame that
// holds for its own height is that frame again in one region of the frame's
// height that expands vertically (same width and full height), one whose
// content sits at the top is that frame in a taller region too, made as
// tall; anything that reads the height, breaks, expands or writes to the
// sink holds for no other height.
TEST(RegionLayout, AFrameHoldsForTheHeightsItsLayoutTells) {
  FlowEnv env;
  const double pt = 127;
  StrongElem strong;
  strong.body = ContentValue{text("x")};
  const Value warns = with_span(make_content(std::move(strong)), 9);
  const Spacing tenth = Spacing::of_rel(Rel{Length::pt(2), Ratio{0.1}});
  const Spacing one_fr = Spacing::of_fr(Fr{1});
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  auto aligned = [](Alignment a) {
    Styles styles;
    styles.push_back(make_property(element_record<AlignElem>(), 0, a, kDetachedSpan));
    return styles;
  };
  const Styles bottom = aligned(Alignment::both(H::Start, V::Bottom));
  const Styles centred = aligned(Alignment::both(H::Center, V::Top));
  struct Case {
    const char* name;
    Value content;
    double height_pt;
    std::vector<double> backlog_pt;
    bool expand_y;
    HeightUse use;
    const Styles* styles = nullptr;
  };
  const Case cases[] = {
      {"lines", par("a b c d e f g h i"), 500, {500}, false, HeightUse::None},
      {"relative spacing", seq({par("a b"), v_spacing(tenth), par("c d")}), 500, {}, false,
       HeightUse::None},
      {"weak spacing at the end", seq({par("a b"), v_spacing(tenth, true)}), 500, {}, false,
       HeightUse::None},
      {"overflowing the last region", par("a b c d e f g h i j k l"), 20, {}, false,
       HeightUse::None},
      {"empty", empty_content(), 500, {500}, false, HeightUse::None},
      {"centred across", par("a b c d e"), 500, {}, false, HeightUse::None, &centred},
      {"at the bottom", par("a b c d e"), 500, {}, false, HeightUse::OwnHeight, &bottom},
      {"at the bottom, overflowing", par("a b c d e f g h i"), 20, {}, false,
       HeightUse::OwnHeight, &bottom},
      {"fractional spacing", seq({par("a b"), v_spacing(one_fr), par("c d")}), 500, {}, false,
       HeightUse::Read},
      {"a block", seq({par("a b"), filled(20)}), 500, {}, false, HeightUse::Read},
      {"broken over two regions", par("a b c d e f g h i j k l"), 20, {500}, false,
       HeightUse::Read},
      {"expanding", par("a b"), 500, {}, true, HeightUse::Read},
      {"a warning", seq({par("a b"), warns}), 500, {}, false, HeightUse::Read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleChain chain = c.styles ? StyleChain(*c.styles) : StyleChain();
    Regions measure{{100 * pt, c.height_pt * pt}, {}, std::nullopt, 600 * pt, {true, c.expand_y}};
    for (double h : c.backlog_pt) measure.backlog.push_back(h * pt);
    HeightUse use = HeightUse::Read;
    auto measured = lay_out_into_regions_noting(env.engine, region_cv(c.content), Locator{},
                                                chain, measure, use);
    ASSERT_TRUE(measured.ok());
    EXPECT_EQ(use, c.use);
    if (use == HeightUse::Read) continue;
    ASSERT_EQ(measured->size(), 1u);
    std::vector<double> heights{measured->front().size.y};
    if (use == HeightUse::None) heights.push_back(measured->front().size.y + 30 * pt);
    for (double h : heights) {
      Regions row{{100 * pt, h}, {}, std::nullopt, measure.full, {true, true}};
      auto laid = lay_out_into_regions_entry(env.engine, region_cv(c.content), Locator{}, chain,
                                             row);
      ASSERT_TRUE(laid.ok());
      ASSERT_EQ(laid->size(), 1u);
      const Frame& frame = measured->front();
      EXPECT_EQ(laid->front().size, (Size{frame.size.x, h}));
      EXPECT_EQ(laid->front().baseline, frame.baseline);
      EXPECT_EQ(laid->front().kind, frame.kind);
      // The entries alone: a list shared by frames of two sizes keeps the
      // hash of one.
      EXPECT_EQ(entries_hash(laid->front()), entries_hash(frame));
    }
  }
  // A stored layout tells the same as the one that made it.
  HeightUse use = HeightUse::Read;
  ASSERT_TRUE(lay_out_into_regions_noting(env.engine, region_cv(par("a b c d e f g h i")),
                                          Locator{}, StyleChain(),
                                          Regions{{100 * pt, 500 * pt}, {500 * pt}, std::nullopt,
                                                  600 * pt, {true, false}},
                                          use)
                  .ok());
  EXPECT_EQ(use, HeightUse::None);
}

}  // namespace
}  // namespace orvel::layout
