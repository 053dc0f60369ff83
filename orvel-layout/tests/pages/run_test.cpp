// Page runs and finalization: page size, margins, bleed and binding as the
// finished pages show them, the page-wide styles, and the page assembly.
#include <gtest/gtest.h>

#include <limits>

#include "orvel-layout/pages/finalize.h"
#include "orvel-layout/pages/run.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/page.h"
#include "orvel-utils/memo.h"
#include "pages_fixture.h"

namespace orvel::layout::testing {
namespace {

// The first stand-in line of a frame, in the frame's coordinates.
std::optional<Point> first_shape(const Frame& frame, Point at = {}) {
  // Searches depth first in item order and adds up the group positions on the way. A group without
  // a shape gives nullopt, and the search goes on with the next entry.
  for (const FrameEntry& e : frame.entries()) {
    Point p{at.x + e.pos.x, at.y + e.pos.y};
    if (e.item.kind() == FrameItem::Kind::Shape) return p;
    if (e.item.kind() == FrameItem::Kind::Group)
      if (auto inner = first_shape(e.item.as_group().frame, p)) return inner;
  }
  return std::nullopt;
}

constexpr double kA4W = 210 * kMm, kA4H = 297 * kMm;
constexpr double kLineWidth = 100;  // a stand-in line that does not expand

TEST(PageRunLayout, SizeMarginsAndBindingPlaceTheBody) {
  // The default margin is 2.5/21 of the shorter page side. On A4 that is 210 mm * 2.5/21 = 25 mm,
  // flipped or not; with an auto width only the height of 297 mm is left to measure, which gives
  // 35.36 mm. With both sides auto the cases expect 25 mm again.
  const double tall_auto = kA4H * 2.5 / 21;  // ≈ 35.36 mm
  // The number of entries in x is also the expected number of pages. A margin of 10% is 21 mm on a
  // width of 210 mm but 0 on an auto width, where the page is just the line plus the right margin.
  // With right binding, which Arabic text also brings, the inside of page 1 is its right side, so
  // the body starts after the outside margin of 20 mm.
  struct Case {
    const char* markup;
    double width, height;
    std::vector<double> x;  // the body's left edge, page by page
    double y;
  } cases[] = {
      {"A", kA4W, kA4H, {25 * kMm}, 25 * kMm},
      {"#set page(flipped: true)\nA", kA4H, kA4W, {25 * kMm}, 25 * kMm},
      {"#set page(width: auto)\nA", kLineWidth + 2 * tall_auto, kA4H, {tall_auto}, tall_auto},
      {"#set page(width: auto, height: auto)\nA", kLineWidth + 50 * kMm, 11 * kPt + 50 * kMm,
       {25 * kMm}, 25 * kMm},
      {"#set page(margin: (left: 10%))\nA", kA4W, kA4H, {21 * kMm}, 25 * kMm},
      {"#set page(width: auto, margin: (left: 10%))\nA", kLineWidth + tall_auto, kA4H, {0},
       tall_auto},
      // The inner setting's top wins, the outer gives the other sides, and
      // the two-sided flag is the inner's (unset): no swap on page 2.
      {"#set page(margin: (inside: 1cm, outside: 2cm, y: 3cm))\n#set page(margin: (top: 4cm))\n"
       "A #pagebreak() B",
       kA4W, kA4H, {10 * kMm, 10 * kMm}, 40 * kMm},
      {"#set page(margin: (inside: 1cm, outside: 2cm))\nA #pagebreak() B", kA4W, kA4H,
       {10 * kMm, 20 * kMm}, 25 * kMm},
      {"#set page(binding: right, margin: (inside: 1cm, outside: 2cm))\nA #pagebreak() B", kA4W,
       kA4H, {20 * kMm, 10 * kMm}, 25 * kMm},
      {"#set text(lang: \"ar\")\n#set page(margin: (inside: 1cm, outside: 2cm))\nA", kA4W, kA4H,
       {20 * kMm}, 25 * kMm},
  };
  for (const Case& c : cases) {
    PagesEnv env;
    auto doc = env.lay_out(c.markup);
    ASSERT_TRUE(doc) << c.markup << ": " << env.errors(doc);
    // Must hold before the loop below, which indexes the pages by the entries of x.
    ASSERT_EQ(doc->pages->size(), c.x.size()) << c.markup;
    for (size_t i = 0; i < c.x.size(); ++i) {
      const Page& page = (*doc->pages)[i];
      EXPECT_NEAR(page.frame.size.x, c.width, 1e-6) << c.markup;
      EXPECT_NEAR(page.frame.size.y, c.height, 1e-6) << c.markup;
      auto at = first_shape(page.frame);
      ASSERT_TRUE(at) << c.markup;
      EXPECT_NEAR(at->x, c.x[i], 1e-6) << c.markup << " page " << i + 1;
      EXPECT_NEAR(at->y, c.y, 1e-6) << c.markup;
    }
  }
}

// Unlike margins, where an outer setting still fills the sides the inner one leaves out, the 5 mm
// of the outer bleed do not show on the three sides the inner rule omits.
TEST(PageRunLayout, OnlyTheInnermostBleedCountsAndSwapsWhenTwoSided) {
  PagesEnv env;
  auto doc = env.lay_out("#set page(bleed: 5mm)\n#set page(bleed: (left: 2mm))\nA");
  ASSERT_TRUE(doc) << env.errors(doc);
  EXPECT_EQ((*doc->pages)[0].bleed, (Sides<double>{2 * kMm, 0, 0, 0}));

  // Sides are listed left, top, right, bottom. Page 1 has its inside on the left, so it bleeds 1
  // mm there and 3 mm on the right; page 2 has the two exchanged.
  auto sided = env.lay_out("#set page(bleed: (inside: 1mm, outside: 3mm))\nA #pagebreak() B");
  ASSERT_TRUE(sided) << env.errors(sided);
  EXPECT_EQ((*sided->pages)[0].bleed, (Sides<double>{1 * kMm, 0, 3 * kMm, 0}));
  EXPECT_EQ((*sided->pages)[1].bleed, (Sides<double>{3 * kMm, 0, 1 * kMm, 0}));
}

// Marks the styles as set outside any container. A list that does not pass through here, such as
// the nested one below, stands for styles set within one.
Styles top_level(Styles list) {
  mark_styles_outside(list);
  return list;
}

// Builds the width property by hand, without a set rule being evaluated, so from_set_rule keeps
// its default until a test changes it.
Style page_width(double pt) {
  Property p;
  p.element = &element_record<PageElem>();
  p.field = field_index<PageElem>("width");
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<SmartLength>>(SmartLength::of(Length::pt(pt))));
  return Style(std::move(p));
}

TEST(PageRunLayout, PageWideStylesKeepWhatTheRunSharesWithItsStart) {
  // Each layer has a width of its own, so the width that comes out at the end names the layer it
  // came from.
  Styles initial = top_level(Styles{page_width(100)});
  Styles inside = top_level(Styles{page_width(200)});
  Styles nested{page_width(300)};  // set inside a container
  Recipe rule;
  rule.transform = text_element_content(Str("x"));
  Styles rules = top_level(Styles{Style(std::move(rule))});

  StyleChain start(initial);
  StyleChain in_run = start.chain(inside);
  StyleChain deeper = in_run.chain(nested);
  StyleChain with_rule = start.chain(rules);
  Value text = text_element_content(Str("a"));
  Value tag = tag_content(Tag{});

  // Gives the kinds of the kept styles in order, then the page width they resolve to in points.
  // "property property 250" thus means that two properties were kept and that the later one, of
  // 250, wins over the start's 100.
  auto kept = [&](std::vector<ContentStylePair> pairs) {
    Styles s = page_wide_styles(pairs, start);
    std::string out;
    for (const Style& e : s) out += e.property() ? "property " : e.recipe() ? "rule " : "other ";
    return out + std::to_string(static_cast<int>(page_width_in(StyleChain(s)).custom->abs / kPt));
  };
  // Set within the run: not lifted; a rule is; tags alone keep the start.
  EXPECT_EQ(kept({{&text, in_run}}), "property 100");
  EXPECT_EQ(kept({{&text, deeper}}), "property 100");
  EXPECT_EQ(kept({{&text, with_rule}}), "property rule 100");
  EXPECT_EQ(kept({{&tag, in_run}}), "property 100");
  EXPECT_EQ(kept({}), "property 100");

  // A set rule's property that every child shares is lifted to the page;
  // one that only some children have is not in the shared trunk at all.
  Style lifted_width = page_width(250);
  // This flag alone sets the case apart from the width of 200 above, which is marked as top level
  // too and still is not lifted to the page.
  lifted_width.property_mut()->from_set_rule = true;
  Styles lifted = top_level(Styles{lifted_width});
  StyleChain set_in_run = start.chain(lifted);
  EXPECT_EQ(kept({{&text, set_in_run}}), "property property 250");
  EXPECT_EQ(kept({{&text, start}, {&text, set_in_run}}), "property 100");
}

// A page with a body of 100 by 200 and different values on opposite sides, so that an exchange of
// left and right shows in the result. The one flag makes both margins and bleed two-sided; a test
// that wants them to differ changes bleed_two_sided afterwards.
LaidOutPage laid_out(Sides<double> margin, bool two_sided, PageBinding binding) {
  LaidOutPage page;
  page.inner = Frame(Size{100, 200});
  page.margin = margin;
  page.two_sided = two_sided;
  page.bleed = {1, 0, 3, 0};
  page.bleed_two_sided = two_sided;
  page.binding = binding;
  page.supplement = empty_content();
  return page;
}

// The tag that waited from before comes first and is taken out of the pending list. The page
// measures 10 + 100 + 30 by 20 + 200 + 40, so 140 by 260. Background and foreground start at -1,
// left of the page by the left bleed of 1. The footer is 5 tall and ends at the page's bottom
// edge, so it starts at 260 - 5 = 255.
TEST(PageFinalization, PendingTagsThenBackgroundHeaderBodyFooterForeground) {
  PagesEnv env;
  PageCounter counter;
  std::vector<Tag> pending{Tag{Tag::Kind::End, true, false, {}, {}, {}}};
  LaidOutPage page = laid_out({10, 20, 30, 40}, false, PageBinding::Left);
  // Two shapes in each part rather than one, and a hard frame around them, so that each part makes
  // a single entry in the page and the entries can be compared by place.
  auto marked = [](double w, double h) {
    Frame f(Size{w, h});
    push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
    push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
    f.kind = FrameKind::Hard;  // kept as a group, so its place shows
    return f;
  };
  page.background = marked(1, 1);
  page.header = marked(2, 2);
  page.inner = marked(100, 200);
  page.footer = marked(3, 5);
  page.foreground = marked(4, 4);
  auto done = finalize_page(env.engine, counter, pending, std::move(page), kDetachedSpan);
  ASSERT_TRUE(done);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(done->frame.size, (Size{140, 260}));
  std::vector<std::pair<double, double>> at;
  for (const FrameEntry& e : done->frame.entries()) at.push_back({e.pos.x, e.pos.y});
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{
                    {0, 0}, {-1, 0}, {10, 0}, {10, 20}, {10, 255}, {-1, 0}}));
  EXPECT_EQ(done->frame.entries()[0].item.kind(), FrameItem::Kind::Tag);
  EXPECT_EQ(done->number, 1u);
  // The counter already stands on the next page once a page is finished, while the page keeps the
  // number from before the step.
  EXPECT_EQ(counter.physical, 2u);
}

TEST(PageFinalization, SidesFollowBindingAndPhysicalPage) {
  // A two-sided page exchanges left and right on even pages when bound on the left and on odd
  // pages when bound on the right. Its body then starts at 30 instead of 10 and its left bleed is
  // 3 instead of 1. A one-sided page keeps its sides whatever the binding.
  struct Case {
    PageBinding binding;
    bool two_sided;
    uint64_t physical;
    double x;
    double bleed_left;
  } cases[] = {
      {PageBinding::Left, true, 1, 10, 1},  {PageBinding::Left, true, 2, 30, 3},
      {PageBinding::Right, true, 1, 30, 3}, {PageBinding::Right, true, 2, 10, 1},
      {PageBinding::Left, false, 2, 10, 1}, {PageBinding::Right, false, 1, 10, 1},
  };
  for (const Case& c : cases) {
    PagesEnv env;
    // Starting the counter on the wanted page saves laying out the pages before it.
    PageCounter counter{c.physical, c.physical};
    std::vector<Tag> pending;
    LaidOutPage page = laid_out({10, 20, 30, 40}, c.two_sided, c.binding);
    push_frame_item(page.inner, {}, FrameItem::shape(make_rc<Shape>()));
    auto done = finalize_page(env.engine, counter, pending, std::move(page), kDetachedSpan);
    ASSERT_TRUE(done);
    // The only shape lies at the body's origin, so its place is the left margin whether the body
    // is kept as a group or its items are moved into the page.
    EXPECT_EQ(done->frame.entries()[0].pos.x, c.x) << c.physical;
    EXPECT_EQ(done->bleed.left, c.bleed_left) << c.physical;
  }
}

// A page made of the very parts (lists, sizes, places) of a page before
// takes that page's frame; another place, another list of equal items, a
// pending tag or the memo turned off assemble it afresh.
TEST(PageFinalization, PagesOfTheSamePartsShareTheirFrame) {
  auto shapes = [](Size size, int n) {
    Frame f(size);
    for (int i = 0; i < n; ++i) push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
    return f;
  };
  // With nothing before them, the body's 8 shapes and the footer's 2 land directly in the page, 10
  // entries in all. With a pending tag there are 4: the tag, the body as one group and the
  // footer's 2 shapes.
  const Frame body = shapes({100, 200}, 8), footer = shapes({100, 5}, 2);
  const struct {
    const char* name;
    uint64_t physical;
    bool own_body, pending, memo, shared;
    double body_x;
  } cases[] = {
      {"the same parts", 1, false, false, true, true, 10},
      {"the other side", 2, false, false, true, false, 30},
      {"an equal body of its own", 1, true, false, true, false, 10},
      {"a pending tag", 1, false, true, true, false, 10},
      {"the memo off", 1, false, false, false, false, 10},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that the only frame the second page can share is the one made by
    // the first.
    utils::memo_evict(0);
    PagesEnv env;
    auto finish = [&](uint64_t physical, bool own_body, bool with_tag) {
      LaidOutPage page = laid_out({10, 20, 30, 40}, true, PageBinding::Left);
      // Copies of one frame share its item list, while a body built anew has equal items in
      // another list. The memo goes by the list, so the second kind finds nothing.
      page.inner = own_body ? shapes({100, 200}, 8) : body;
      page.footer = footer;
      PageCounter counter{physical, physical};
      std::vector<Tag> pending;
      if (with_tag) pending.push_back(Tag{Tag::Kind::End, true, false, {}, {}, {}});
      return finalize_page(env.engine, counter, pending, std::move(page), kDetachedSpan);
    };
    auto first = finish(1, false, false);
    // Turned off for the second page only; the first one is always assembled with the memo on.
    utils::set_memoization_enabled(c.memo);
    auto again = finish(c.physical, c.own_body, c.pending);
    // Turned on again before the assertion, which leaves the test at once when it fails and would
    // otherwise keep the memo off for the tests that follow.
    utils::set_memoization_enabled(true);
    ASSERT_TRUE(first && again) << c.name;
    // Compares the address of the item lists, since frames assembled separately can look the same
    // without being shared.
    EXPECT_EQ(again->frame.shared_items().get() == first->frame.shared_items().get(), c.shared)
        << c.name;
    // A pending tag leaves the parent not empty, so the body stays a group.
    EXPECT_EQ(again->frame.item_count(), c.pending ? 4u : 10u) << c.name;
    EXPECT_EQ(first_shape(again->frame), (Point{c.body_x, 20})) << c.name;
    // The footer's last shape moves with the side as the body does: x is 30 on page 2, where the
    // margins are exchanged, and y stays at 260 - 5 = 255.
    EXPECT_EQ(again->frame.entries().back().pos, (Point{c.body_x, 255})) << c.name;
  }
  utils::memo_evict(0);
}

// A frame assembled ahead for the side the page lands on is the page's
// frame; one made for the other side, or while a tag waits for the page,
// is passed over for a fresh assembly. The page is the same either way.
TEST(PageFinalization, AFrameAssembledAheadIsTakenOnlyWhereItFits) {
  // What counts is the side, not the page number: a frame guessed for page 1 also fits page 3. It
  // is enough that either the margins or the bleed are two-sided for the side to matter; when
  // neither is, a frame made for page 1 fits page 2 as well.
  const struct {
    const char* name;
    bool two_sided, bleed_two_sided;
    PageBinding binding;
    uint64_t guessed, physical;
    bool pending, taken;
  } cases[] = {
      {"the side guessed", true, true, PageBinding::Left, 2, 2, false, true},
      {"the same side, another page", true, true, PageBinding::Right, 1, 3, false, true},
      {"the other side", true, true, PageBinding::Left, 1, 2, false, false},
      {"the other side, one-sided", false, false, PageBinding::Left, 1, 2, false, true},
      {"the other side, bleed two-sided", false, true, PageBinding::Left, 1, 2, false, false},
      {"the other side, margins two-sided", true, false, PageBinding::Right, 2, 3, false, false},
      {"a pending tag", true, true, PageBinding::Left, 1, 1, true, false},
  };
  for (const auto& c : cases) {
    utils::memo_evict(0);
    PagesEnv env;
    // Each call makes new shapes and new lists, so the page finished later is equal to the one
    // assembled ahead but shares no list with it. The frame is still taken, so the lists are not
    // what decides the fit, and a caller has to pair a frame with its own page.
    auto page = [&] {
      LaidOutPage p = laid_out({10, 20, 30, 40}, c.two_sided, c.binding);
      p.bleed_two_sided = c.bleed_two_sided;
      for (int i = 0; i < 3; ++i) push_frame_item(p.inner, {}, FrameItem::shape(make_rc<Shape>()));
      p.footer = Frame(Size{100, 5});
      push_frame_item(*p.footer, {}, FrameItem::shape(make_rc<Shape>()));
      return p;
    };
    auto finish = [&](AssembledAhead* ahead) {
      PageCounter counter{c.physical, c.physical};
      std::vector<Tag> pending;
      if (c.pending) pending.push_back(Tag{Tag::Kind::End, true, false, {}, {}, {}});
      return finalize_page(env.engine, counter, pending, page(), kDetachedSpan, ahead);
    };
    std::optional<AssembledAhead> ahead = assemble_page_ahead(page(), c.guessed);
    ASSERT_TRUE(ahead) << c.name;
    // Read before finishing, because a frame that fits is taken over by the finished page.
    const void* ahead_items = ahead->frame.shared_items().get();
    // Keeps the memo from handing the frame just assembled to the pages finished below, so that a
    // shared list can only come from the frame passed in.
    utils::memo_evict(0);
    // Assembled without any frame made ahead, as the measure for the page that was offered one.
    auto fresh = finish(nullptr);
    auto done = finish(&*ahead);
    ASSERT_TRUE(fresh && done) << c.name;
    EXPECT_EQ(done->frame.shared_items().get() == ahead_items, c.taken) << c.name;
    // The flag lets the caller see whether its frame was used, and it has to agree with the
    // comparison of the lists above.
    EXPECT_EQ(ahead->taken, c.taken) << c.name;
    EXPECT_EQ(dump_frame(done->frame), dump_frame(fresh->frame)) << c.name;
    EXPECT_EQ(done->bleed.left, fresh->bleed.left) << c.name;
    EXPECT_EQ(done->bleed.right, fresh->bleed.right) << c.name;
  }
  // An infinite right margin makes the page infinitely wide. No frame is made ahead for it, and
  // the error is left to finalize_page, as the next test shows.
  LaidOutPage huge = laid_out({1, 1, std::numeric_limits<double>::infinity(), 1}, false,
                              PageBinding::Left);
  EXPECT_FALSE(assemble_page_ahead(huge, 1));
  utils::memo_evict(0);
}

TEST(PageFinalization, CountersSaturateAndInfinitePagesFail) {
  PagesEnv env;
  std::vector<Tag> pending;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Both counts start at the largest value, so stepping to the next page would overflow either of
  // them.
  PageCounter counter{kMax, kMax};
  auto done = finalize_page(env.engine, counter, pending,
                            laid_out({1, 1, 1, 1}, false, PageBinding::Left), kDetachedSpan);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->number, kMax);
  EXPECT_EQ(counter.logical, kMax);  // not wrapped round to 0
  EXPECT_EQ(counter.physical, kMax);

  PageCounter fresh;
  LaidOutPage huge = laid_out({1, 1, std::numeric_limits<double>::infinity(), 1}, false,
                              PageBinding::Left);
  // The span 77 has no meaning of its own; it only has to come back in the error, which shows that
  // the caller's span is reported.
  auto failed = finalize_page(env.engine, fresh, pending, std::move(huge), 77);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().front().message.view(), "page size must be finite");
  EXPECT_EQ(failed.error().front().span, 77u);
}

// Whether a page holds updates of the page counter is found where it is
// laid out, and finalization walks the parts only of pages that do: an
// update in any part, the body read from its index or walked, is found.
TEST(PageFinalization, PagesTellWhetherAnyPartUpdatesThePageCounter) {
  enum class Part { None, IndexedBody, WalkedBody, Header, Footer, Background, Foreground };
  // Puts one update that sets the page counter to 10 into a single part at a time, and into none
  // for the first case.
  for (Part part : {Part::None, Part::IndexedBody, Part::WalkedBody, Part::Header, Part::Footer,
                    Part::Background, Part::Foreground}) {
    const int name = static_cast<int>(part);
    PagesEnv env;
    LaidOutPage page = laid_out({1, 1, 1, 1}, false, PageBinding::Left);
    push_frame_item(page.inner, {}, FrameItem::shape(make_rc<Shape>()));
    // Every marginal is present and has a shape, so the update is neither the only item of its
    // part nor in the only part there is.
    for (auto* marginal : {&page.header, &page.footer, &page.background, &page.foreground}) {
      *marginal = Frame(Size{1, 1});
      push_frame_item(**marginal, {}, FrameItem::shape(make_rc<Shape>()));
    }
    Frame* holder = part == Part::IndexedBody || part == Part::WalkedBody ? &page.inner
                    : part == Part::Header                               ? &*page.header
                    : part == Part::Footer                               ? &*page.footer
                    : part == Part::Background                           ? &*page.background
                    : part == Part::Foreground                           ? &*page.foreground
                                                                         : nullptr;
    if (holder) {
      Tag start{Tag::Kind::Start, true, false,
                counter_update_content(CounterKey::page(), CounterUpdate::of_set(CounterState{10}),
                                       kDetachedSpan),
                {}, {}};
      // The tag follows the shape already there, so a walk that looked only at a part's first item
      // would miss it.
      push_frame_item(*holder, {}, FrameItem::tag(make_rc<TagItem>(std::move(start))));
    }
    // Indexed after the tag is in, because a later write would give the body another list than the
    // one the index describes. Without an index the body has to be walked.
    if (part != Part::WalkedBody) page.inner_tags = index_frame_tags(page.inner);
    // Worked out last, from the finished parts and the index, since finalization goes by this
    // flag.
    page.page_updates = has_page_counter_updates(page);
    EXPECT_EQ(page.page_updates, part != Part::None) << name;
    PageCounter counter;
    std::vector<Tag> pending;
    auto done = finalize_page(env.engine, counter, pending, std::move(page), kDetachedSpan);
    ASSERT_TRUE(done) << name;
    // An update to 10 already counts for the page that holds it; without one the first page is
    // number 1.
    EXPECT_EQ(done->number, part == Part::None ? 1u : 10u) << name;
  }
}

// Takes a frame apart from the outside in, so that dropping a deeply
// nested one does not recurse once per level.
void drop_flat(Frame frame) {
  // Each round moves the nested frame out before its parent is dropped, so the parent dies with an
  // empty group. Of several groups in one frame only the last is followed and the others are
  // dropped as they are, which suits the single chains built here. A frame without groups leaves
  // inner empty and ends the loop.
  while (!frame.empty()) {
    Frame inner;
    for (FrameEntry& e : frame.items_mut())
      if (e.item.kind() == FrameItem::Kind::Group) inner = std::move(e.item.group_mut().frame);
    frame = std::move(inner);
  }
}

TEST(PageFinalization, CounterUpdatesAreFoundInGroupsNestedAnyDepth) {
  // Found by walking the body, from the body's own index, and by walking
  // again when the index describes another list.
  enum class Body { Walked, Indexed, OtherIndex };
  for (Body body : {Body::Walked, Body::Indexed, Body::OtherIndex}) {
    PagesEnv env;
    Frame nested(Size{1, 1});
    Tag start{Tag::Kind::Start, true, false,
              counter_update_content(CounterKey::page(), CounterUpdate::of_set(CounterState{10}),
                                     kDetachedSpan),
              {}, {}};
    push_frame_item(nested, {}, FrameItem::tag(make_rc<TagItem>(std::move(start))));
    // Wraps the tag in 100,000 groups, one inside the other, so a search that called itself once
    // per level would risk running out of stack.
    for (int depth = 0; depth < 100'000; ++depth) {
      Frame outer(Size{1, 1});
      push_frame_item(outer, {}, FrameItem::group(GroupItem(std::move(nested))));
      nested = std::move(outer);
    }
    LaidOutPage page = laid_out({1, 1, 1, 1}, false, PageBinding::Left);
    page.inner = std::move(nested);
    page.inner.kind = FrameKind::Hard;  // kept as a group, as a page's body is
    if (body == Body::Indexed) page.inner_tags = index_frame_tags(page.inner);
    if (body == Body::OtherIndex) {
      // The index of a frame without tags. If it were believed for this body the update would be
      // missed and the page would be number 1, so the 10 below shows that the body itself was
      // walked.
      Frame other(Size{1, 1});
      push_frame_item(other, {}, FrameItem::shape(make_rc<Shape>()));
      page.inner_tags = index_frame_tags(other);
    }
    PageCounter counter;
    std::vector<Tag> pending;
    auto done = finalize_page(env.engine, counter, pending, std::move(page), kDetachedSpan);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->number, 10u) << static_cast<int>(body);
    // The update sets the count to 10 for this page, and the step to the next page makes it 11.
    EXPECT_EQ(counter.logical, 11u) << static_cast<int>(body);
    // The finished page still holds the whole chain, so it must not be left to the ordinary
    // destructor.
    drop_flat(std::move(done->frame));
  }
}

}  // namespace
}  // namespace orvel::layout::testing
