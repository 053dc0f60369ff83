// Equation layout through the real engine: math source evaluated on the
// standard library, shown with the equation's show styles, and handed to
// the two entry points; the frames are read back as geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-eval/eval.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/math/equation.h"
#include "orvel-layout/math/finite.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/math/equation.h"
#include "orvel-utils/memo.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"
#include "support/test_paths.h"
#include "test_world.h"

namespace orvel {
namespace {

namespace lib = library;
using lib::Frame;
using lib::Size;

constexpr double kPt = 127;

tool::TestWorldOptions world_options() {
  tool::TestWorldOptions o;
  o.library = &standard_library();
  // Math is set in the fixture fonts and the layout tests' fixture math font.
  o.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
  o.font_dirs.push_back(
      support::source_dir("/orvel-library/tests/fixtures/fonts/latin-modern-math"));
  o.font_dirs.push_back(support::source_dir("/orvel-layout/tests/fixtures/fonts/math"));
  return o;
}

// One engine over the fixture fonts; each test starts with an empty sink.
class MathLayout : public ::testing::Test {
 protected:
  MathLayout() : world_(world_options(), syntax::FileId{}) {
    engine_.routines = &engine_routines();
    engine_.world = &tracked_world_;
    engine_.sink = &tracked_sink_;
    engine_.route = &tracked_route_;
    utils::memo_evict(0);
  }

  lib::Value eval(std::string_view source, eval::EvalMode mode) {
    lib::CallContext context;
    auto out = eval::evaluate_text_source(tracked_world_, standard_library(), tracked_sink_,
                                          tracked_route_, context, source,
                                          eval::StringSpans::fixed(lib::kDetachedSpan), mode,
                                          lib::Scope());
    if (!out) {
      ADD_FAILURE() << "evaluation failed: " << out.error().front().message.view();
      return lib::empty_content();
    }
    return *out;
  }

  // The styles of a `#set` rule (empty markup: none).
  lib::Styles set(std::string_view markup) {
    if (markup.empty()) return {};
    lib::Value v = eval(markup, eval::EvalMode::Markup);
    lib::ContentRef c = v.as_content();
    if (c.elem != &lib::element_record<lib::StyledElem>()) {
      ADD_FAILURE() << "not a set rule: " << markup;
      return {};
    }
    return static_cast<const lib::StyledElem&>(*c.header).styles.v.as_styles();
  }

  lib::EquationElem equation(std::string_view body, bool block) {
    lib::EquationElem eq;
    eq.body = lib::ContentValue{eval(body, eval::EvalMode::Math)};
    eq.block = block;
    eq.location = lib::Location{utils::Hash128{97, 1}};
    return eq;
  }

  // Runs `f` with the chain of the set rules and the show styles.
  template <class F>
  auto with_chain(const lib::EquationElem& eq, std::string_view rules, F&& f) {
    const lib::Styles base = set("#set text(size: 10pt)");
    const lib::StyleChain outer(base);
    lib::Value content = lib::make_content(eq);
    const lib::Styles shown = lib::EquationElem::show_styles(content.as_content(), outer);
    const lib::StyleChain styled = outer.chain(shown);
    // The rules apply inside the show styles, as a show-set rule would.
    const lib::Styles extra = set(rules);
    const lib::StyleChain chain = styled.chain(extra);
    return f(chain);
  }


  // Lays `body` out inline under the set rules (10pt Latin Modern Math by
  // default) and the equation's show styles.
  lib::SourceResult<lib::InlineItems> inline_items(std::string_view body,
                                                    std::string_view rules = "") {
    lib::EquationElem eq = equation(body, false);
    return with_chain(eq, rules, [&](const lib::StyleChain& chain) {
      return layout::math::layout_equation_inline(eq, lib::kDetachedSpan, engine_, lib::Locator{},
                                                  chain, Size{500 * kPt, 500 * kPt});
    });
  }

  lib::SourceResult<std::vector<Frame>> block_frames(std::string_view body,
                                                     const lib::Regions& regions,
                                                     std::string_view rules = "") {
    lib::EquationElem eq = equation(body, true);
    return with_chain(eq, rules, [&](const lib::StyleChain& chain) {
      return layout::math::layout_equation_block(eq, lib::kDetachedSpan, engine_, lib::Locator{},
                                                 chain, regions);
    });
  }

  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const lib::Diagnostic& d : sink_.warnings()) out.emplace_back(d.message.view());
    return out;
  }

 private:
  tool::TestWorld world_;
  utils::Tracked<lib::World> tracked_world_{world_};
  lib::DiagnosticSink sink_;
  utils::TrackedMut<lib::DiagnosticSink> tracked_sink_{sink_};
  lib::NestingRoute route_;
  utils::Tracked<lib::NestingRoute> tracked_route_{route_};

 protected:
  lib::EngineContext engine_;
};

template <class R>
std::string first_error(const R& r) {
  return r.ok() ? std::string() : std::string(r.error().front().message.view());
}

// "F" for a frame, "s" for a zero weak space, "S" for a wider weak one.
std::string shape_of(const lib::InlineItems& items) {
  std::string out;
  for (const auto& p : items.pieces) out += p.is_frame ? "F" : (p.amount == 0 ? "s" : "S");
  return out;
}

struct TextRun {
  lib::Point at;  // the run's origin on its baseline
  std::string text;
};

// The text of every glyph run in the frame, left to right as placed.
void collect_text(const Frame& frame, lib::Point at, std::vector<TextRun>& out) {
  for (const lib::FrameEntry& e : frame.entries()) {
    const lib::Point p{at.x + e.pos.x, at.y + e.pos.y};
    if (e.item.kind() == lib::FrameItem::Kind::Group)
      collect_text(e.item.as_group().frame, p, out);
    else if (e.item.kind() == lib::FrameItem::Kind::Text)
      out.push_back(TextRun{p, std::string(e.item.as_text().text.view())});
  }
}

std::string text_of(const Frame& frame) {
  std::vector<TextRun> runs;
  collect_text(frame, {}, runs);
  std::string out;
  for (auto& r : runs) out += r.text;
  return out;
}

// The positions at which the glyph runs with this text start.
std::vector<lib::Point> at_of(const Frame& frame, std::string_view text) {
  std::vector<TextRun> runs;
  collect_text(frame, {}, runs);
  std::vector<lib::Point> out;
  for (auto& r : runs)
    if (r.text == text) out.push_back(r.at);
  return out;
}

std::vector<double> x_of(const Frame& frame, std::string_view text) {
  std::vector<double> out;
  for (lib::Point p : at_of(frame, text)) out.push_back(p.x);
  return out;
}

// The baseline of the one run with this text (NaN when not exactly one).
double baseline_of(const Frame& frame, std::string_view text) {
  const std::vector<lib::Point> at = at_of(frame, text);
  return at.size() == 1 ? at[0].y : NAN;
}

bool has_tag(const Frame& frame) {
  for (const lib::FrameEntry& e : frame.entries()) {
    if (e.item.kind() == lib::FrameItem::Kind::Tag) return true;
    if (e.item.kind() == lib::FrameItem::Kind::Group && has_tag(e.item.as_group().frame))
      return true;
  }
  return false;
}

bool finite_frame(const Frame& frame) {
  if (!std::isfinite(frame.size.x) || !std::isfinite(frame.size.y)) return false;
  for (const lib::FrameEntry& e : frame.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) return false;
    if (e.item.kind() == lib::FrameItem::Kind::Group && !finite_frame(e.item.as_group().frame))
      return false;
  }
  return true;
}

TEST_F(MathLayout, InlineCutsAfterBinariesAndRelations) {
  struct Case {
    std::string_view body;
    std::string shape;
    std::string first_text;  // the text of the first piece
  };
  const Case cases[] = {
      {"a + b = c", "FSFSF", "𝑎+"},
      {"a+b", "FSF", "𝑎+"},
      {"a <= = b", "FSF", "𝑎≤="},
      {"(a +)", "F", ""},  // the group is one construct
      {"a +", "F", "𝑎+"},
      {"a \\ b", "F", "𝑎𝑏"},
  };
  for (const Case& c : cases) {
    auto items = inline_items(c.body);
    ASSERT_TRUE(items.ok()) << first_error(items) << c.body;
    EXPECT_EQ(shape_of(*items), c.shape) << c.body;
    if (!c.first_text.empty()) {
      EXPECT_EQ(text_of(items->pieces.front().frame), c.first_text) << c.body;
    }
  }
}

TEST_F(MathLayout, EmptyInlineEquationIsOneZeroWidthFrameAtTheTextEdges) {
  auto items = inline_items("");
  ASSERT_TRUE(items.ok()) << first_error(items);
  ASSERT_EQ(shape_of(*items), "F");
  const Frame& f = items->pieces[0].frame;
  EXPECT_EQ(f.size.x, 0);
  ASSERT_TRUE(f.baseline.has_value());
  // Cap height above the baseline, nothing below (the default edges).
  EXPECT_GT(*f.baseline, 0);
  EXPECT_DOUBLE_EQ(f.size.y, *f.baseline);
}

TEST_F(MathLayout, HugeSpacingStaysFinite) {
  auto items = inline_items("#h(1e306pt) #h(1e306pt) x #h(1e306pt)");
  ASSERT_TRUE(items.ok()) << first_error(items);
  for (const auto& p : items->pieces) {
    EXPECT_TRUE(std::isfinite(p.amount));
    if (p.is_frame) {
      EXPECT_TRUE(finite_frame(p.frame));
    }
  }
  lib::Regions regions;
  regions.size = Size{300 * kPt, 300 * kPt};
  regions.full = regions.size.y;
  auto frames = block_frames("#h(1e306pt) #h(1e306pt) x \\ #h(1e306pt) y", regions);
  ASSERT_TRUE(frames.ok()) << first_error(frames);
  for (const Frame& f : *frames) EXPECT_TRUE(finite_frame(f));
}

TEST_F(MathLayout, FontChoiceAndWarnings) {
  // Liberation Serif has no MATH table: one warning for the equation.
  auto plain = inline_items("x + y", "#set text(font: \"Liberation Serif\")");
  ASSERT_TRUE(plain.ok()) << first_error(plain);
  EXPECT_EQ(warnings(), std::vector<std::string>{"current font is not designed for math"});

  // No family at all.
  auto none = inline_items("x", "#set text(font: \"No Such Family\", fallback: false)");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().front().message.view(), "no font could be found");
}

TEST_F(MathLayout, CoverageRestrictedFamiliesAreNeverTheMathFont) {
  // A family restricted to a coverage is skipped even when it alone has
  // the table.
  auto covered = inline_items(
      "x", "#set text(font: ((name: \"Latin Modern Math\", covers: \"latin-in-cjk\"), "
           "\"Liberation Serif\"))");
  ASSERT_TRUE(covered.ok()) << first_error(covered);
  EXPECT_EQ(warnings(), std::vector<std::string>{"current font is not designed for math"});

}

TEST_F(MathLayout, FontSwitchInsideTheEquationWarnsNoMore) {
  auto items = inline_items("x + #text(font: \"Fixture Math Layout\")[$y^2$]");
  ASSERT_TRUE(items.ok()) << first_error(items);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(MathLayout, AlignedRowsMeetAtTheAlignmentPoint) {
  lib::Regions regions;
  regions.size = Size{300 * kPt, 300 * kPt};
  regions.full = regions.size.y;
  auto frames = block_frames("x &= y + 1 \\ &= z", regions);
  ASSERT_TRUE(frames.ok()) << first_error(frames);
  ASSERT_EQ(frames->size(), 1u);
  const std::vector<double> equals = x_of((*frames)[0], "=");
  ASSERT_EQ(equals.size(), 2u);
  EXPECT_NEAR(equals[0], equals[1], 1e-6);
}

TEST_F(MathLayout, NumberTextIsOneTextLikeFragment) {
  auto items = inline_items("12.5");
  ASSERT_TRUE(items.ok()) << first_error(items);
  ASSERT_EQ(shape_of(*items), "F");
  EXPECT_EQ(text_of(items->pieces[0].frame), "12.5");
}

TEST_F(MathLayout, TextInMathIsOneParagraphLine) {
  auto items = inline_items(
      "#text(font: \"Liberation Serif\")[fifty fine fish find fifty fine figs for five fig "
      "fans]");
  ASSERT_TRUE(items.ok()) << first_error(items);
  ASSERT_EQ(shape_of(*items), "F");
  const Frame& f = items->pieces[0].frame;
  // One line however long: far wider than a 500pt region's single line
  // would allow only if it never broke; its height is one line's.
  EXPECT_LT(f.size.y, 20 * kPt);
  EXPECT_GT(f.size.x, 150 * kPt);
}

TEST_F(MathLayout, BlockEquationsOverRegionsAndNumbers) {
  const std::string_view numbered = "#set math.equation(numbering: \"(1)\")";
  // An empty numbered equation still gets its number.
  lib::Regions wide;
  wide.size = Size{300 * kPt, 300 * kPt};
  wide.full = wide.size.y;
  auto empty = block_frames("", wide, numbered);
  ASSERT_TRUE(empty.ok()) << first_error(empty);
  ASSERT_EQ(empty->size(), 1u);
  // Outside a document the counter has not stepped: the number reads 0.
  EXPECT_EQ(text_of((*empty)[0]), "(0)");
  EXPECT_EQ((*empty)[0].size.x, 300 * kPt);

  // Breakable: one line in a region of one line, then two.
  lib::Regions tight;
  tight.size = Size{300 * kPt, 14 * kPt};
  tight.full = tight.size.y;
  tight.backlog = {300 * kPt};
  const std::string rules = std::string(numbered) + "\n#set block(breakable: true)";
  auto broken = block_frames("a \\ b \\ c", tight, rules);
  ASSERT_TRUE(broken.ok()) << first_error(broken);
  ASSERT_EQ(broken->size(), 2u);
  EXPECT_EQ(text_of((*broken)[0]), "𝑎(0)");
  EXPECT_EQ(text_of((*broken)[1]), "𝑏𝑐(0)");

  // Unbreakable (the default): one frame, however tall.
  auto whole = block_frames("a \\ b \\ c", tight, numbered);
  ASSERT_TRUE(whole.ok()) << first_error(whole);
  EXPECT_EQ(whole->size(), 1u);

  // An infinitely wide region: the equation plus twice the number and gap.
  lib::Regions endless;
  endless.size = Size{INFINITY, 300 * kPt};
  endless.full = endless.size.y;
  auto bare = block_frames("x", endless);
  auto with_number = block_frames("x", endless, numbered);
  ASSERT_TRUE(bare.ok()) << first_error(bare);
  ASSERT_TRUE(with_number.ok()) << first_error(with_number);
  const double number_width = x_of((*with_number)[0], "(0)").empty() ? 0 : 1;
  EXPECT_EQ(number_width, 1);
  EXPECT_GT((*with_number)[0].size.x, (*bare)[0].size.x + 10 * kPt);
}

TEST_F(MathLayout, RowGaps) {
  // A row with nothing to measure adds its gap and no height, so the
  // baselines of a and b move apart by exactly one gap: the leading in
  // text sizes, 0.25 em of the script size (Latin Modern Math scripts at
  // 70 %, so 0.25 * 7pt) in script sizes.
  struct Case {
    const char* rules;
    const char* two_rows;
    const char* three_rows;
    double gap_pt;
  } cases[] = {
      {"", "a \\ b", "a \\ \\ b", 6.5},  // the default leading, 0.65 em
      {"#set par(leading: 3pt)", "a \\ b", "a \\ \\ b", 3},
      {"#set par(leading: 3pt)", "x^(a \\ b)", "x^(a \\ \\ b)", 1.75},
      {"", "a \\ b", "a \\ #metadata(1) \\ b", 6.5},  // a tag-only row
  };
  lib::Regions wide;
  wide.size = Size{300 * kPt, 300 * kPt};
  wide.full = wide.size.y;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.three_rows);
    auto two = block_frames(c.two_rows, wide, c.rules);
    auto three = block_frames(c.three_rows, wide, c.rules);
    ASSERT_TRUE(two.ok()) << first_error(two);
    ASSERT_TRUE(three.ok()) << first_error(three);
    const auto apart = [](const Frame& f) { return baseline_of(f, "𝑏") - baseline_of(f, "𝑎"); };
    EXPECT_NEAR(apart((*three)[0]) - apart((*two)[0]), c.gap_pt * kPt, 1e-6);
  }
  auto tagged = block_frames("a \\ #metadata(1) \\ b", wide);
  ASSERT_TRUE(tagged.ok()) << first_error(tagged);
  EXPECT_TRUE(has_tag((*tagged)[0]));
}

TEST_F(MathLayout, NumberPlacement) {
  lib::Regions wide;
  wide.size = Size{300 * kPt, 300 * kPt};
  wide.full = wide.size.y;
  // Vertical alignment of the number over two rows: at the end side, on the
  // baseline of the row it names.
  struct Case {
    const char* align;
    const char* row;
  } cases[] = {{"bottom", "𝑏"}, {"top", "𝑎"}, {"end + bottom", "𝑏"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const std::string rules = std::string("#set math.equation(numbering: \"(1)\", number-align: ") +
                              c.align + ")";
    auto frames = block_frames("a \\ b", wide, rules);
    ASSERT_TRUE(frames.ok()) << first_error(frames);
    const Frame& f = (*frames)[0];
    EXPECT_NEAR(baseline_of(f, "(0)"), baseline_of(f, c.row), 1e-6);
    EXPECT_GT(x_of(f, "(0)").at(0), x_of(f, "𝑏").at(0));
  }

  // A number taller than its one row grows the frame upward: the row moves
  // down to keep the number on its baseline.
  auto bare = block_frames("x", wide);
  auto tall = block_frames(
      "x", wide, "#set math.equation(numbering: n => text(size: 40pt)[(#n)])");
  ASSERT_TRUE(bare.ok()) << first_error(bare);
  ASSERT_TRUE(tall.ok()) << first_error(tall);
  const Frame& f = (*tall)[0];
  EXPECT_NEAR(baseline_of(f, "(0)"), baseline_of(f, "𝑥"), 1e-6);
  EXPECT_GT(baseline_of(f, "𝑥"), baseline_of((*bare)[0], "𝑥") + 10 * kPt);
  EXPECT_GT(f.size.y, (*bare)[0].size.y + 20 * kPt);
}

}  // namespace
}  // namespace orvel
