// Cancel marks; the under- and over-marks; and what every math element of
// this family answers.
#include <gtest/gtest.h>

#include <numbers>

#include "../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/math/accent.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/cancel.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/op.h"
#include "orvel-library/math/root.h"
#include "orvel-library/math/underover.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;
using orvel::library::testing::str;
// Angle holds radians, so degrees are converted first: 30 becomes about 0.5236 and reads back as
// 30deg.
Value cancel_underover_deg(double d) { return Value::angle(Angle{d * std::numbers::pi / 180}); }

const ElementRecord& cancel() { return element_record<math::CancelElem>(); }

}  // namespace

// read_field falls back to the default when the instance and the styles say nothing, while
// own_field reports unset. Both are checked so that a default is not stored on the instance by
// construction.
TEST(MathCancel, DefaultsReadBack) {
  Value c = made(cancel(), {{nullptr, text("x")}});
  EXPECT_EQ(read_field(c, "length"), "100% + 0.3em");
  EXPECT_EQ(read_field(c, "inverted"), "false");
  EXPECT_EQ(read_field(c, "cross"), "false");
  EXPECT_EQ(read_field(c, "angle"), "auto");
  EXPECT_EQ(read_field(c, "stroke"), "0.05em");
  for (const char* name : {"length", "inverted", "cross", "angle", "stroke"})
    EXPECT_EQ(own_field(c, name), "unset") << name;
  EXPECT_EQ(call(cancel(), {}), "error: missing argument: body @100");
  // The number after @ is a span: value i sits at 10 + i, argument i at 20 + i and the whole list
  // at 100. Here argument 0 is at fault; for a missing body there is only the list to point at.
  EXPECT_EQ(call(cancel(), {{"body", text("x")}}),
            "error: the argument `body` is positional @20 | try removing `body:`");
}

TEST(MathCancel, TheAngleCast) {
  // The angle is the second argument, so a cast error points at its value, span 11. A failed
  // construction returns its outcome text in place of the field.
  auto angle_of = [](Value v) {
    auto c = construct_elem(cancel(), make_args({{nullptr, text("x")}, {"angle", std::move(v)}}));
    return c ? own_field(*c, "angle") : outcome(c);
  };
  EXPECT_EQ(angle_of(Value::auto_()), "auto");
  EXPECT_EQ(angle_of(cancel_underover_deg(30)), "30deg");
  EXPECT_EQ(angle_of(Value::func_native(&math::math_sqrt(), kDetachedSpan)), "sqrt");
  // A symbol stands for the function it names; one that names none fails.
  EXPECT_EQ(angle_of(Value::symbol_single("\u2308")), "ceil");
  // The symbol is accepted as a kind, then fails in the lookup of its function, hence a message
  // different from that for a string.
  EXPECT_EQ(angle_of(Value::symbol_single("+")), "error: symbol + is not callable @11");
  EXPECT_EQ(angle_of(str("x")), "error: expected angle, function, or auto, found string @11");
  EXPECT_EQ(FieldType<Smart<math::CancelRotation>>::debug(Smart<math::CancelRotation>::auto_()),
            "Auto");
  // The debug form prints degrees as well: pi / 4 comes out as 45.0deg.
  EXPECT_EQ(FieldType<Smart<math::CancelRotation>>::debug(
                Smart<math::CancelRotation>::of(math::CancelRotation::of_angle(Angle{std::numbers::pi / 4}))),
            "Custom(Angle(45.0deg))");
  // The later of two named arguments wins, here auto over 10 degrees.
  Args two = make_args({{"angle", cancel_underover_deg(10)}, {"angle", Value::auto_()}});
  auto last = math::take_named_cancel_rotation(two);
  ASSERT_TRUE(last.ok());
  // The outer optional says whether an angle was given at all; the inner value may then still be
  // auto. Merging the two would make an explicit auto look like no argument.
  ASSERT_TRUE(last->has_value());
  EXPECT_TRUE((*last)->is_auto());
}

// The arguments are given in reverse, while the outcome lists the properties in the element's own
// field order, from length to stroke.
TEST(MathCancel, SetRuleOrderAndStrokeFolding) {
  EXPECT_EQ(set_outcome(cancel(), make_args({{"stroke", Value::length(Length::pt(1))},
                                             {"angle", cancel_underover_deg(90)},
                                             {"cross", Value::boolean(true)},
                                             {"inverted", Value::boolean(true)},
                                             {"length", Value::ratio({2.0})}})),
            "length=200%, inverted=true, cross=true, angle=Custom(Angle(90.0deg)), "
            "stroke=Stroke { paint: Auto, thickness: Custom(1.0pt), cap: Auto, join: Auto, dash: "
            "Auto, miter_limit: Auto }");
  // The cast does not treat 1 as true, and the error points at the first value, span 10.
  EXPECT_EQ(set_outcome(cancel(), make_args({{"cross", Value::integer(1)}})),
            "error: expected boolean, found integer @10");

  // A red set rule keeps the default thickness; an instance's thickness
  // keeps the red.
  Styles red = styles(cancel(), {{"stroke", rgb(1, 0, 0)}});
  StyleChain chain(red);
  Value plain = made(cancel(), {{nullptr, text("x")}});
  // The rule sets only the paint, so the thickness still comes from the default of 0.05em: strokes
  // fold with the default too.
  EXPECT_EQ(read_field(plain, "stroke", chain), "0.05em + rgb(\"#ff0000\")");
  Value thick = made(cancel(), {{nullptr, text("x")}, {"stroke", Value::length(Length::pt(1.5))}});
  EXPECT_EQ(read_field(thick, "stroke", chain), "1.5pt + rgb(\"#ff0000\")");
  // The instance stores just its thickness; the red is added on reading.
  EXPECT_EQ(own_field(thick, "stroke"), "1.5pt");
}

// The annotation has three states that must stay distinct: unset, which looks to the styles and
// then to the default none; an explicit none, which hides a set rule; and content.
TEST(MathUnderOver, BracketAnnotations) {
  const ElementRecord& under = element_record<math::UnderbraceElem>();
  const ElementRecord& over = element_record<math::OverbraceElem>();
  // A set rule takes the annotation by position too, without a body before it.
  Styles n = styles(under, {{nullptr, text("n")}});
  StyleChain chain(n);
  Value unset = made(under, {{nullptr, text("x")}});
  Value none = made(under, {{nullptr, text("x")}, {nullptr, Value::none()}});
  EXPECT_EQ(own_field(unset, "annotation"), "unset");
  EXPECT_EQ(read_field(unset, "annotation"), "none");
  EXPECT_EQ(read_field(unset, "annotation", chain), "[n]");
  EXPECT_EQ(read_field(none, "annotation", chain), "none");
  // One member's set rule never reaches another.
  Styles a = styles(over, {{nullptr, text("a")}});
  // Properties are matched by element as well as by field, so the rule for overbrace leaves
  // underbrace at its default although the two share a field layout.
  EXPECT_EQ(read_field(unset, "annotation", StyleChain(a)), "none");

  // An integer does not become an annotation; it is left over and reported as argument 1, span 21.
  EXPECT_EQ(call(under, {{nullptr, text("x")}, {nullptr, Value::integer(1)}}),
            "error: unexpected argument @21");
  // Valid content after the integer does not rescue the call: the report still points at argument
  // 1.
  EXPECT_EQ(call(under, {{nullptr, text("x")}, {nullptr, Value::integer(1)}, {nullptr, text("y")}}),
            "error: unexpected argument @21");
  // A string is turned into text content and therefore reads back as [y].
  EXPECT_EQ(call(under, {{nullptr, text("x")}, {nullptr, str("y")}}),
            "underbrace(body: [x], annotation: [y])");
  // A body of none becomes empty content, so it does not count as missing. The annotation is unset
  // and is left out of the printout.
  EXPECT_EQ(call(under, {{nullptr, Value::none()}}), "underbrace(body: [])");
  // Without arguments the rule sets nothing; an absent annotation is not recorded as none.
  EXPECT_EQ(set_outcome(under, make_args({})), "");
}

TEST(MathUnderOver, TheTenMembers) {
  struct Case {
    const ElementRecord* rec;
    const char* name;
    const char* type;
    // Zero marks the two plain lines, which have no annotation. The loop uses the value only as
    // this flag: nonzero expects two fields, zero expects one.
    char32_t mark;
  };
  const Case cases[] = {
      {&element_record<math::UnderlineElem>(), "underline", "UnderlineElem", 0},
      {&element_record<math::OverlineElem>(), "overline", "OverlineElem", 0},
      {&element_record<math::UnderbraceElem>(), "underbrace", "UnderbraceElem", U'\u23DF'},
      {&element_record<math::OverbraceElem>(), "overbrace", "OverbraceElem", U'\u23DE'},
      {&element_record<math::UnderbracketElem>(), "underbracket", "UnderbracketElem", U'\u23B5'},
      {&element_record<math::OverbracketElem>(), "overbracket", "OverbracketElem", U'\u23B4'},
      {&element_record<math::UnderparenElem>(), "underparen", "UnderparenElem", U'\u23DD'},
      {&element_record<math::OverparenElem>(), "overparen", "OverparenElem", U'\u23DC'},
      {&element_record<math::UndershellElem>(), "undershell", "UndershellElem", U'\u23E1'},
      {&element_record<math::OvershellElem>(), "overshell", "OvershellElem", U'\u23E0'},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.rec->name, c.name);
    EXPECT_EQ(c.rec->type_name, c.type);
    EXPECT_EQ(c.rec->source_module, "math/underover");
    EXPECT_EQ(c.rec->fields.size(), c.mark ? 2u : 1u) << c.name;
    // Compares each record with those before it, which covers every pair once and shows that no
    // two members share a record.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(c.rec, cases[j].rec);
    EXPECT_EQ(call(*c.rec, {{"body", text("x")}}),
              "error: the argument `body` is positional @20 | try removing `body:`");
    EXPECT_EQ(call(*c.rec, {}), "error: missing argument: body @100");
  }
  // The mark and the side are also constants of the element type, readable without an instance.
  EXPECT_EQ(math::UnderparenElem::kTexts.mark, U'\u23DD');
  EXPECT_FALSE(math::UnderparenElem::kTexts.over);
  EXPECT_TRUE(math::OvershellElem::kTexts.over);
  EXPECT_EQ(set_outcome(element_record<math::UnderlineElem>(), make_args({})), "");
  // The math lines are not the text decorations.
  EXPECT_NE(&element_record<math::UnderlineElem>(), &element_record<UnderlineElem>());
  EXPECT_NE(&element_record<math::OverlineElem>(), &element_record<OverlineElem>());
}

TEST(MathElements, EachAnswersMathOnlyAlone) {
  // The sets are compared for equality, so an element that gains a second capability fails as well
  // as one that loses MathOnly.
  for (const ElementRecord* rec : {
           &element_record<math::LrElem>(),          &element_record<math::MidElem>(),
           &element_record<math::AccentElem>(),      &element_record<math::RootElem>(),
           &element_record<math::OpElem>(),          &element_record<math::FracElem>(),
           &element_record<math::BinomElem>(),       &element_record<math::AttachElem>(),
           &element_record<math::ScriptsElem>(),     &element_record<math::LimitsElem>(),
           &element_record<math::StretchElem>(),     &element_record<math::PrimesElem>(),
           &element_record<math::CancelElem>(),      &element_record<math::UnderlineElem>(),
           &element_record<math::OverlineElem>(),    &element_record<math::UnderbraceElem>(),
           &element_record<math::OverbraceElem>(),   &element_record<math::UnderbracketElem>(),
           &element_record<math::OverbracketElem>(), &element_record<math::UnderparenElem>(),
           &element_record<math::OverparenElem>(),   &element_record<math::UndershellElem>(),
           &element_record<math::OvershellElem>(),
       })
    EXPECT_EQ(rec->capabilities, CapabilitySet{Capability::MathOnly}) << rec->name;
}
