/*
 * Checks the decimal type's constructor as a document would call it: which values it converts,
 * which errors it reports and where, and when it warns about precision lost in a float literal.
 * For the warning, the argument's span is looked up in a world that holds one parsed source, and
 * the result is read back from a diagnostic sink. The calls are made by hand, so the value and the
 * span of an argument can be chosen independently. The last tests cover the hash of a source
 * lookup's result and a decimal sum carried through to display.
 */
#include "orvel-library/foundations/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "native_call.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/int.h"
#include "orvel-library/foundations/number_format.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/node.h"

using namespace orvel::library;
using namespace orvel::library::testing;
namespace syntax = orvel::syntax;
namespace utils = orvel::utils;

namespace {

const FunctionRecord& decimal_fn() { return *decimal_type_constructor(); }
Value decimal_text(const char* s) { return Value::str(s); }

// A world of one source, counting its lookups.
class OneSource : public World {
 public:
  explicit OneSource(syntax::SourceFile s) : source_(std::move(s)) {}
  // Any file id but the one held gets NotFound, which lets a test pass a span from a file that
  // can't be read.
  SourceAnswer source(syntax::FileId id) const override {
    ++lookups;
    if (id == source_.id()) return source_;
    return support::err(FileError{FileError::Kind::NotFound, "other.orv", {}, {}});
  }

  const syntax::SourceFile& main_file() const { return source_; }
  // Mutable because source() is const in the interface and still has to count.
  mutable int lookups = 0;

 private:
  syntax::SourceFile source_;
};

// The span of the first node of `kind` in document order.
std::optional<syntax::Span> first_span(const syntax::SyntaxNode& n, syntax::SyntaxKind kind) {
  // The node itself is tested before its children, and children from left to right, so the
  // earliest match in the text wins.
  if (n.kind() == kind) return n.span();
  for (const auto& c : n.children())
    if (auto s = first_span(c, kind)) return s;
  return std::nullopt;
}

}  // namespace

TEST(DecimalConstruct, Conversions) {
  struct Case {
    Value v;
    const char* expected;
  };
  // The number after @ is the span an error points to: 10 for the value of the first argument, 21
  // for the second argument, 100 for the call itself. Text may use U+2212 as its minus, which
  // decimal_parse alone refuses, and errors quote the text as it was given. Floats fail when they
  // are NaN, infinite or, like 1e30, at or above 2^96 in magnitude.
  const Case cases[] = {
      {decimal_text("1.50"), "decimal(\"1.50\")"},
      {decimal_text("\u22122.5"), "decimal(\"-2.5\")"},
      {decimal_text("1_000"), "decimal(\"1000\")"},
      {decimal_text("_1"), "error: invalid decimal: _1 @10"},
      {decimal_text("1e3"), "error: invalid decimal: 1e3 @10"},
      {decimal_text(""), "error: invalid decimal:  @10"},
      {decimal_text("\u2212"), "error: invalid decimal: \u2212 @10"},
      {decimal_text("0.0000000000000000000000000001"),
       "decimal(\"0.0000000000000000000000000001\")"},
      {decimal_text("0.00000000000000000000000000001"),
       "error: invalid decimal: 0.00000000000000000000000000001 @10"},
      {Value::boolean(true), "decimal(\"1\")"},
      {Value::boolean(false), "decimal(\"0\")"},
      {Value::integer(INT64_MIN), "decimal(\"-9223372036854775808\")"},
      {Value::decimal(*decimal_parse("1.50")), "decimal(\"1.50\")"},
      {Value::float_(1.5), "decimal(\"1.5\")"},
      {Value::float_(0.1), "decimal(\"0.1000000000000000055511151231\")"},
      {Value::float_(NAN), "error: float is not a valid decimal: float.nan @10"},
      {Value::float_(-HUGE_VAL), "error: float is not a valid decimal: -float.inf @10"},
      {Value::float_(1e30), "error: float is not a valid decimal: 1e30 @10"},
      {Value::length({}),
       "error: expected decimal, integer, boolean, float, or string, found length @10"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(decimal_fn(), {{nullptr, c.v}}), c.expected);
  // Leftovers are rejected before the text is read.
  EXPECT_EQ(run(decimal_fn(), {{nullptr, decimal_text("x")}, {nullptr, decimal_text("1")}}),
            "error: unexpected argument @21");
  EXPECT_EQ(run(decimal_fn(), {}), "error: missing argument: value @100");
}

TEST(DecimalConstruct, WarnsOnlyForAFloatLiteral) {
  // The source is parsed for its spans and is not evaluated. It offers a plain float literal, an
  // identifier and a negated literal for the calls below to point at.
  OneSource world(
      syntax::SourceFile::parse(syntax::FileId{7}, "#decimal(1.1) #let x = 2.5\n#decimal(-1.1)"));
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world(world);
  utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  // The engine holds pointers to the tracked wrappers, which refer to the world and the sink, so
  // these locals must live as long as the calls that use the engine.
  EngineContext engine;
  engine.world = &tracked_world;
  engine.sink = &tracked_sink;
  const syntax::SyntaxNode& root = world.main_file().root();

  // Calls the constructor with the float x, claiming that it came from the given span. That span
  // serves for both the argument and its value, and nothing here ties x to the text found there.
  auto call_at = [&](double x, SpanBits span) {
    Args args(kCallSpan, {});
    args.items.push_back(Arg{std::nullopt, Value::float_(x), span, span});
    return outcome(call_native(decimal_fn(), std::move(args), &engine));
  };
  auto literal = first_span(root, syntax::SyntaxKind::Float);
  ASSERT_TRUE(literal);
  EXPECT_EQ(call_at(1.1, literal->raw()), "decimal(\"1.1000000000000000888178419696\")");
  // The warning comes in addition to the result: the call above still returned its decimal.
  ASSERT_EQ(sink.warnings().size(), 1u);
  const Diagnostic& w = sink.warnings()[0];
  EXPECT_EQ(w.severity, Severity::Warning);
  EXPECT_EQ(w.span, literal->raw());
  EXPECT_EQ(w.message.view(), "creating a decimal using imprecise float literal");
  ASSERT_EQ(w.hints.size(), 1u);
  // The hint shows the short 1.1, not the long expansion that the conversion returned.
  EXPECT_EQ(w.hints[0].text.view(),
            "use a string in the decimal constructor to avoid loss of precision: "
            "`decimal(\"1.1\")`");
  // The same warning again is dropped; a byte-range span of the literal
  // warns like its node span.
  call_at(1.1, literal->raw());
  EXPECT_EQ(sink.warnings().size(), 1u);
  // "#decimal(" takes bytes 0 to 8, so the literal 1.1 covers bytes 9 up to 12. The raw span
  // differs from the node's, so this warning isn't dropped as a repeat and the count rises to 2.
  call_at(1.1, syntax::Span::from_range(syntax::FileId{7}, 9, 12).raw());
  EXPECT_EQ(sink.warnings().size(), 2u);

  // A variable, a negated literal, a detached span and another file give
  // the value without a warning.
  auto ident = first_span(root, syntax::SyntaxKind::Ident);
  auto unary = first_span(root, syntax::SyntaxKind::Unary);
  ASSERT_TRUE(ident && unary);
  // The last span belongs to file 8, for which OneSource answers NotFound. A failed lookup must
  // neither warn nor turn the conversion into an error.
  for (SpanBits span : {ident->raw(), unary->raw(), kDetachedSpan,
                        syntax::Span::from_number(syntax::FileId{8}, 2).raw()})
    EXPECT_EQ(call_at(0.5, span), "decimal(\"0.5\")");
  EXPECT_EQ(sink.warnings().size(), 2u);

  // Without a world (outside a compilation) nothing is looked up.
  int before = world.lookups;
  EXPECT_EQ(run(decimal_fn(), {{nullptr, Value::float_(0.5)}}), "decimal(\"0.5\")");
  // Earlier calls have already raised the counter, so it is compared with its value just before
  // this call and not with zero.
  EXPECT_EQ(world.lookups, before);
}

TEST(DecimalConstruct, SourceResultHash) {
  auto a = syntax::SourceFile::parse(syntax::FileId{1}, "#1.5");
  auto b = syntax::SourceFile::parse(syntax::FileId{1}, "#2.5");
  // Two separate parses of the same text under the same id must agree, so the hash can't depend on
  // the identity of the parsed object.
  EXPECT_EQ(hash_source_result(a),
            hash_source_result(syntax::SourceFile::parse(syntax::FileId{1}, "#1.5")));
  // The file id is the same on both sides, so the difference has to come from the text.
  EXPECT_NE(hash_source_result(a), hash_source_result(b));
  EXPECT_NE(
      hash_source_result(a),
      hash_source_result(support::err(FileError{FileError::Kind::NotFound, "a.orv", {}, {}})));
}

TEST(ScalarDocuments, StrOfIntPlusOneAndDecimalSum) {
  // What `#str(int("7") + 1)` and `#decimal("1.1") + decimal("2.2")` compute
  // (the operators and `str` are not built yet, so their parts stand in).
  auto seven = call_native(*int_type_constructor(), make_args({{nullptr, decimal_text("7")}}));
  // The result is dereferenced next, so a failed conversion has to end the test here.
  ASSERT_TRUE(seven);
  EXPECT_EQ(format_int_with_base(seven->as_int() + 1, 10).view(), "8");
  auto a = call_native(decimal_fn(), make_args({{nullptr, decimal_text("1.1")}}));
  auto b = call_native(decimal_fn(), make_args({{nullptr, decimal_text("2.2")}}));
  ASSERT_TRUE(a && b);
  // In decimals the sum is exactly 3.3, as 11 + 22 = 33 at scale 1; in binary doubles 1.1 + 2.2
  // prints as 3.3000000000000003.
  auto sum = decimal_add(a->as_decimal(), b->as_decimal());
  ASSERT_TRUE(sum);
  std::string text;
  decimal_display(*sum, text);
  EXPECT_EQ(text, "3.3");
}
