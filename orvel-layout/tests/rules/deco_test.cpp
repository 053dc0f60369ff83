// The decoration rules: markup evaluated, the element's rule applied under
// the set rules around it, and the decoration it leaves on the body read
// back through the chain.
#include "orvel-layout/rules/deco.h"

#include <gtest/gtest.h>

#include <deque>

#include "../support/markup_eval.h"
#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/underline.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace library;

Value deco_eval_markup(std::string_view markup) { return testing::eval_markup_in(markup); }

using Rule = SourceResult<Value> (*)(const Value&, EngineContext&, StyleChain);

// Elements are told apart by the address of their record. A null result tells Walk that the
// element is not a decoration and has no rule to apply.
Rule deco_rule_of(const ElementRecord* r) {
  if (r == &element_record<UnderlineElem>()) return underline_rule;
  if (r == &element_record<OverlineElem>()) return overline_rule;
  if (r == &element_record<StrikeElem>()) return strike_rule;
  if (r == &element_record<HighlightElem>()) return highlight_rule;
  return nullptr;
}

// Walks content as realization would: styled elements extend the chain,
// sequences are entered child by child, decoration elements are shown by
// their rule. The decorations of the first text reached are kept.
class Walk {
 public:
  // The whole walk runs in the constructor body, when all members are already initialized, so the
  // decorations can be read as soon as the object exists.
  explicit Walk(std::string_view markup) : root_(deco_eval_markup(markup)) {
    visit(root_, StyleChain());
  }
  const Decorations& decorations() const { return found_; }
  // Needs markup that leaves at least one decoration. The count is checked with EXPECT_EQ because
  // the ASSERT macros return without a value and cannot be used in a function that returns a
  // reference.
  const Decoration& only() const {
    EXPECT_EQ(found_.size(), 1u);
    return found_[0];
  }

 private:
  // Once a text has been reached, done_ makes every later call return at once, so later siblings
  // cannot replace the result. Elements that match no branch, such as the space after a set rule,
  // are passed over without looking inside them.
  void visit(const Value& v, const StyleChain& chain) {
    if (done_ || !v.is(ValueKind::Content)) return;
    ContentRef c = v.as_content();
    if (c.elem == &element_record<StyledElem>()) {
      const auto& s = static_cast<const StyledElem&>(*c.header);
      lists_.push_back(s.styles.v.as_styles());
      chains_.push_back(chain.chain(lists_.back()));
      visit(s.child.v, chains_.back());
    } else if (c.elem == &element_record<SequenceElem>()) {
      for (const Value& child : static_cast<const SequenceElem&>(*c.header).children.items)
        visit(child, chain);
    } else if (Rule rule = deco_rule_of(c.elem)) {
      EngineContext engine;
      // The rule sees the chain in force at the element, so set rules around it take part. Its
      // result is stored before it is visited because the recursion keeps references into it. That
      // result carries the decoration as a style, which the first branch then adds to the chain.
      shown_.push_back(*rule(v, engine, chain));
      visit(shown_.back(), chain);
    } else if (c.elem == &element_record<TextElem>()) {
      found_ = text_decorations_in(chain);
      done_ = true;
    }
  }

  Value root_;
  // These are deques because push_back on a deque leaves references to existing items valid. Outer
  // calls of visit still hold references to a chain or a value while inner calls append more; a
  // vector could move them when it grows.
  std::deque<Styles> lists_;
  std::deque<StyleChain> chains_;
  std::deque<Value> shown_;
  Decorations found_;
  bool done_ = false;
};

using orvel::layout::testing::kPt;

// An unset paint and a paint that is not a plain color both count as not red. For ff4136 the
// components are 1, about 0.255 and about 0.212, so the limits of 0.3 leave room for rounding.
bool is_red(const Smart<Paint>& p) {
  if (!p.custom) return false;
  const auto* c = p.custom->color();
  // The language's red is a slightly softened one (ff4136).
  return c && c->process.space == ColorSpace::Rgb && c->process.c[0] == 1 &&
         c->process.c[1] < 0.3f && c->process.c[2] < 0.3f;
}

// Gives the stroke of an underline, overline or strikethrough, which has to be set. The result
// refers into the decoration, so that must outlive it.
const LengthStroke& line_stroke(const Decoration& d) {
  return std::visit(
      [](const auto& l) -> const LengthStroke& {
        // Chosen at compile time by the shape of the line type. A highlight has a stroke for each
        // side and no inner stroke member, so it takes the other branch, where the empty stroke is
        // static because a reference to it is returned.
        if constexpr (requires { l.stroke.stroke; }) {
          support::expect(l.stroke.stroke.has_value(), "a set stroke");
          return *l.stroke.stroke;
        } else {
          static const LengthStroke none;
          return none;
        }
      },
      d.line.v);
}

bool all_unset(const LengthStroke& s) {
  return !s.paint.custom && !s.thickness.custom && !s.cap.custom && !s.join.custom &&
         !s.dash.custom && !s.miter_limit.custom;
}

// A stroke on the element is folded with the one from the set rule part by part: 2pt on the call
// and red from the set rule give a red stroke of 2pt. Lengths are resolved against the text size,
// so 0.1em at 10pt becomes 1pt.
TEST(DecorationRules, LineStrokesFoldAndResolve) {
  struct Case {
    const char* markup;
    bool red;
    std::optional<double> thickness;  // absolute units; none: unset
  };
  const Case cases[] = {
      {"#underline(stroke: 1.5pt + red)[x]", true, 1.5 * kPt},
      {"#set underline(stroke: red)\n#underline(stroke: 2pt)[x]", true, 2 * kPt},
      {"#set text(size: 10pt)\n#overline(stroke: 0.1em)[x]", false, 1 * kPt},
      {"#set strike(stroke: red)\n#strike(stroke: 2pt)[x]", true, 2 * kPt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Walk w(c.markup);
    const LengthStroke& s = line_stroke(w.only());
    EXPECT_EQ(is_red(s.paint), c.red);
    ASSERT_TRUE(s.thickness.custom);
    EXPECT_DOUBLE_EQ(s.thickness.custom->abs, *c.thickness);
    // The em part has to be gone after resolving, or the thickness would change again with a later
    // text size.
    EXPECT_EQ(s.thickness.custom->em, 0);
    // Parts that neither the call nor the set rule names stay unset, so that the drawing can still
    // choose them.
    EXPECT_FALSE(s.cap.custom || s.join.custom || s.dash.custom || s.miter_limit.custom);
  }
  // Auto anywhere, and no setting at all, leave every part to the drawing.
  for (const char* markup : {"#underline[x]", "#set underline(stroke: red)\n#underline(stroke: auto)[x]"}) {
    SCOPED_TRACE(markup);
    Walk w(markup);
    const auto& u = std::get<DecorationLine::Underline>(w.only().line.v);
    // In the second markup auto replaces the red of the set rule instead of being folded with it,
    // so the paint is unset too.
    EXPECT_TRUE(all_unset(line_stroke(w.only())));
    EXPECT_FALSE(u.offset);
    EXPECT_TRUE(u.evade);
    EXPECT_FALSE(u.background);
    EXPECT_EQ(w.only().extent, 0);
  }
}

TEST(DecorationRules, OffsetsExtentsAndFlags) {
  Walk strike("#strike(offset: -3.5pt)[x]");
  EXPECT_EQ(std::get<DecorationLine::Strikethrough>(strike.only().line.v).offset, -3.5 * kPt);
  Walk strike_auto("#strike(offset: auto)[x]");
  EXPECT_FALSE(std::get<DecorationLine::Strikethrough>(strike_auto.only().line.v).offset);
  // At a text size of 20pt the extent of 0.5em is 10pt, and the offset is 1pt + 2pt = 3pt. The
  // call does not mention evade, so the value from the set rule stays in force.
  Walk over("#set text(size: 20pt)\n#set overline(evade: false)\n#overline(extent: 0.5em, "
            "background: true, offset: 1pt + 0.1em)[x]");
  const auto& o = std::get<DecorationLine::Overline>(over.only().line.v);
  EXPECT_FALSE(o.evade);
  EXPECT_TRUE(o.background);
  EXPECT_DOUBLE_EQ(*o.offset, 3 * kPt);
  EXPECT_DOUBLE_EQ(over.only().extent, 10 * kPt);
}

TEST(DecorationRules, HighlightDefaultsStrokesAndRadius) {
  Walk plain("#highlight[x]");
  const auto& h = std::get<DecorationLine::Highlight>(plain.only().line.v);
  ASSERT_TRUE(h.fill);
  EXPECT_TRUE(paint_eq(*h.fill, default_highlight_fill()));
  const Color& fill = *h.fill->color();
  EXPECT_EQ(fill.process.space, ColorSpace::Rgb);
  // The fourth component is compared as a float because 161/255 has no exact binary form.
  EXPECT_FLOAT_EQ(fill.process.c[3], 161.0f / 255.0f);
  EXPECT_FALSE(h.stroke.left || h.stroke.top || h.stroke.right || h.stroke.bottom);
  EXPECT_TRUE(FieldType<TopEdge>::eq(h.top_edge, TopEdge(TopEdgeMetric::Ascender)));
  EXPECT_TRUE(FieldType<BottomEdge>::eq(h.bottom_edge, BottomEdge(BottomEdgeMetric::Descender)));
  EXPECT_EQ(plain.only().extent, 0);
  EXPECT_EQ(h.radius, Corners<library::AbsRel>{});

  // One stroke value is spread over all four sides. Unlike the line decorations, a highlight gets
  // a complete stroke here, with the thickness filled in as 1pt and the miter limit as 4.
  Walk red("#highlight(stroke: red)[x]");
  const auto& r = std::get<DecorationLine::Highlight>(red.only().line.v);
  for (const auto* side : {&r.stroke.left, &r.stroke.top, &r.stroke.right, &r.stroke.bottom}) {
    ASSERT_TRUE(*side);
    EXPECT_TRUE(is_red(Smart<Paint>::of((*side)->paint)));
    EXPECT_EQ((*side)->thickness, kPt);
    EXPECT_EQ((*side)->miter_limit, 4);
  }

  // An explicit none has to stay none: the default fill seen in the first case must not come back.
  Walk none("#highlight(fill: none, stroke: none)[x]");
  const auto& n = std::get<DecorationLine::Highlight>(none.only().line.v);
  EXPECT_FALSE(n.fill);
  EXPECT_FALSE(n.stroke.left || n.stroke.top || n.stroke.right || n.stroke.bottom);

  // The radius is folded corner by corner. The call sets only the top left one, where 1em at 10pt
  // gives 10pt beside the ratio 0.5, and the bottom right one keeps 2pt from the set rule.
  Walk round("#set text(size: 10pt)\n#set highlight(radius: 2pt)\n"
             "#highlight(radius: (top-left: 50% + 1em), extent: 1pt, top-edge: \"bounds\")[x]");
  const Decoration& d = round.only();
  const auto& rr = std::get<DecorationLine::Highlight>(d.line.v);
  EXPECT_EQ(rr.radius.top_left, (library::AbsRel{10 * kPt, 0.5}));
  EXPECT_EQ(rr.radius.bottom_right, (library::AbsRel{2 * kPt, 0}));
  EXPECT_TRUE(FieldType<TopEdge>::eq(rr.top_edge, TopEdge(TopEdgeMetric::Bounds)));
  EXPECT_EQ(d.extent, kPt);
}

TEST(DecorationRules, NestedDecorationsAddUpOutermostFirst) {
  // Walk applies the three rules from the outside in before it reaches the text, so index 0 is the
  // outermost decoration.
  Walk w("#underline(overline(highlight[x]))");
  ASSERT_EQ(w.decorations().size(), 3u);
  EXPECT_TRUE(std::holds_alternative<DecorationLine::Underline>(w.decorations()[0].line.v));
  EXPECT_TRUE(std::holds_alternative<DecorationLine::Overline>(w.decorations()[1].line.v));
  EXPECT_TRUE(std::holds_alternative<DecorationLine::Highlight>(w.decorations()[2].line.v));
}

TEST(DecorationRules, TheListPrintsAndHashesEveryField) {
  Walk w("#underline(highlight(stroke: red, radius: 2pt, extent: 1pt)[x])");
  const std::string text = FieldType<Decorations>::debug(w.decorations());
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix
  // without scanning the whole text.
  EXPECT_EQ(text.rfind("[Decoration { line: Underline { stroke: Custom(", 0), 0u) << text;
  EXPECT_NE(text.find("offset: None, evade: true, background: false }, extent: 0pt }, "
                      "Decoration { line: Highlight { fill: Some("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("stroke: Sides::splat(Some("), std::string::npos) << text;
  EXPECT_NE(text.find("top_edge: Metric(Ascender), bottom_edge: Metric(Descender), "
                      "radius: Corners::splat(2pt) }, extent: 1pt }]"),
            std::string::npos)
      << text;

  // Each call evaluates its markup afresh. Equal hashes for equal markup therefore show that the
  // hash depends on the field values and not on where the objects lie in memory.
  auto hash_of = [](const char* markup) {
    Walk walk(markup);
    utils::Hasher h;
    FieldType<Decorations>::hash(h, walk.decorations());
    return h.finish();
  };
  EXPECT_EQ(hash_of("#highlight(radius: 2pt)[x]"), hash_of("#highlight(radius: 2pt)[x]"));
  EXPECT_NE(hash_of("#highlight(radius: 2pt)[x]"), hash_of("#highlight(radius: 3pt)[x]"));
  EXPECT_NE(hash_of("#underline(offset: 1pt)[x]"), hash_of("#underline[x]"));
}

TEST(DecorationRules, AStyledBodyGetsOneEntryMoreInsteadOfANewLevel) {
  Value styled = deco_eval_markup("#text(size: 12pt)[x]");
  ASSERT_EQ(styled.as_content().elem, &element_record<StyledElem>());
  const auto& before = static_cast<const StyledElem&>(*styled.as_content().header);
  // Taken before the rule runs, as the base for both the count in the new element and the check
  // that the old one is unchanged.
  const size_t entries = before.styles.v.as_styles().size();
  Value kept = styled;  // a second owner: the rule must copy, not change it
  Value out = style_with_decoration(styled, Decorations(Decoration{{DecorationLine::Underline{}}, 0}));
  ASSERT_EQ(out.as_content().elem, &element_record<StyledElem>());
  const auto& after = static_cast<const StyledElem&>(*out.as_content().header);
  ASSERT_EQ(after.styles.v.as_styles().size(), entries + 1);
  // The decoration goes to the front of the list, ahead of the styles the body already had.
  EXPECT_EQ(after.styles.v.as_styles()[0].property()->field, text_field::kDecorations);
  // The child is still the text itself, so no second styled element was put between them.
  EXPECT_EQ(after.child.v.as_content().elem, &element_record<TextElem>());
  EXPECT_EQ(static_cast<const StyledElem&>(*kept.as_content().header).styles.v.as_styles().size(),
            entries);

  // A body without styles has no list to extend, so it is wrapped in a new styled element holding
  // this single entry.
  Value plain = style_with_decoration(text_element_content(Str("x")), Decorations(Decoration{{DecorationLine::Underline{}}, 0}));
  ASSERT_EQ(plain.as_content().elem, &element_record<StyledElem>());
  EXPECT_EQ(static_cast<const StyledElem&>(*plain.as_content().header).styles.v.as_styles().size(),
            1u);
}

}  // namespace
}  // namespace orvel::layout
