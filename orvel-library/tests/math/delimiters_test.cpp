// The delimiter functions and the groups they build, the symbol and raw
// line constructors' text, and the representation of a symbol element.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/tables.h"
#include "orvel-library/text/raw.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;
using orvel::library::testing::str;

// The cast is unchecked, so v must hold content whose element is LrElem. The reference points into
// that content and must not outlive it.
const math::LrElem& delimiters_lr_of(const Value& v) {
  return static_cast<const math::LrElem&>(*v.as_content().header);
}

}  // namespace

TEST(MathDelimiters, EachFunctionWrapsItsBodyInItsPair) {
  struct Case {
    const FunctionRecord* f;
    const char* wrapped;
  };
  // All rows wrap the same text, so they differ only in the pair. The round row opens with the
  // floor sign U+230A and closes with the ceiling sign U+2309, and the U+23B0 and U+23B1 rows
  // mirror each other.
  const Case cases[] = {
      {&math_ceil(), "lr(body: sequence([\u2308], [x/2], [\u2309]))"},
      {&math_floor(), "lr(body: sequence([\u230A], [x/2], [\u230B]))"},
      {&math_round(), "lr(body: sequence([\u230A], [x/2], [\u2309]))"},
      {&math_abs(), "lr(body: sequence([|], [x/2], [|]))"},
      {&math_norm(), "lr(body: sequence([\u2016], [x/2], [\u2016]))"},
      {delimiter_function(U'\u23B0'), "lr(body: sequence([\u23B0], [x/2], [\u23B1]))"},
      {delimiter_function(U'\u23B1'), "lr(body: sequence([\u23B1], [x/2], [\u23B0]))"},
      {delimiter_function(U'{'), "lr(body: sequence([{], [x/2], [}]))"},
  };
  for (const Case& c : cases) {
    // delimiter_function returns a pointer, so null has to stop the test before the next line
    // dereferences it.
    ASSERT_NE(c.f, nullptr);
    EXPECT_EQ(run(*c.f, {{nullptr, text("x/2")}}), c.wrapped) << c.f->name;
  }
}

TEST(MathDelimiters, TheGroupHoldsTheSpanAndTheSizeOnlyWhenGiven) {
  Value body = text("x");
  // A recognisable position set on the body alone, so the checks below can tell a span taken from
  // the body from a detached one.
  body.set_span(77);
  Value group = math::wrap_in_delimiters(body, U'\u2308', U'\u2309', std::nullopt);
  EXPECT_EQ(group.span(), 77u);
  EXPECT_FALSE(delimiters_lr_of(group).size.has_value());
  // The sequence and its symbols carry no position; the body keeps its own.
  const Value& seq = delimiters_lr_of(group).body.v;
  EXPECT_EQ(seq.span(), kDetachedSpan);
  const auto& children = static_cast<const SequenceElem&>(*seq.as_content().header).children.items;
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].span(), kDetachedSpan);
  // Element kinds are compared by the address of their record, not by name.
  EXPECT_EQ(children[0].as_content().elem, &element_record<SymbolElem>());
  EXPECT_EQ(children[1].span(), 77u);
  EXPECT_EQ(children[2].span(), kDetachedSpan);
  // Unset, the size is the left/right element's, 100% unless set.
  EXPECT_EQ(read_field(group, "size"), "100% + 0pt");

  // The ratio 1.5 is cast to a relative length with no absolute part, hence 150% + 0pt in the
  // check below.
  Value sized = *call_native(math_ceil(), make_args({{nullptr, body},
                                                     {"size", Value::ratio({1.5})}}));
  EXPECT_EQ(own_field(sized, "size"), "150% + 0pt");
}

TEST(MathDelimiters, CallErrors) {
  // The number after @ tells which position an error points at: 10 plus the index for an
  // argument's value, 20 plus the index for the argument as a whole, 100 for the entire list. The
  // surplus y has index 1, so it gives @21, while the badly typed size gives @11.
  EXPECT_EQ(run(math_ceil(), {{nullptr, text("x")}, {nullptr, text("y")}}),
            "error: unexpected argument @21");
  EXPECT_EQ(run(math_ceil(), {}), "error: missing argument: body @100");
  EXPECT_EQ(run(math_ceil(), {{nullptr, text("x")}, {"size", str("big")}}),
            "error: expected relative length, found string @11");
  EXPECT_EQ(run(*delimiter_function(U'('), {{nullptr, Value::integer(1)}}),
            "error: expected content, found integer @10");
}

TEST(MathDelimiters, SymbolAndRawLineTextsTakeStringsAndSymbols) {
  const ElementRecord& symbol = element_record<SymbolElem>();
  EXPECT_EQ(call(symbol, {{nullptr, Value::symbol_single("\u2192")}}), "[\u2192]");
  EXPECT_EQ(call(symbol, {{nullptr, str("+")}}), "[+]");
  EXPECT_EQ(call(symbol, {{nullptr, Value::integer(1)}}),
            "error: expected string, found integer @10");
  // The missing text is reported ahead of the leftover named argument.
  EXPECT_EQ(call(symbol, {{"other", str("x")}}), "error: missing argument: text @100");

  const ElementRecord& line = element_record<RawLine>();
  // Two integers come before the text in the positional order, so the symbol at index 2 is the one
  // cast to a string.
  Value made_line = made(line, {{nullptr, Value::integer(1)},
                                {nullptr, Value::integer(2)},
                                {nullptr, Value::symbol_single("\u2192")},
                                {nullptr, text("b")}});
  EXPECT_EQ(own_field(made_line, "text"), "\"\u2192\"");
  // With both integers given, the text is the first required argument found missing.
  EXPECT_EQ(call(line, {{nullptr, Value::integer(1)}, {nullptr, Value::integer(2)}}),
            "error: missing argument: text @100");
}
