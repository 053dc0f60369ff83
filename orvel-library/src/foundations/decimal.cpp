/*
 * Implements the `decimal` constructor in two stages. The argument is first filed by kind:
 * decimals, integers and booleans become a decimal at once, while floats and texts are carried
 * along raw. The call itself then converts those two, which can fail with an error at the
 * argument's span; a float written as a literal also earns a warning.
 */
#include "orvel-library/foundations/decimal.h"

#include <string>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/node.h"

namespace orvel::library {

namespace {

CastInfo decimal_value_input() {
  return CastInfo::of(ValueKind::Decimal) + CastInfo::of(ValueKind::Int) +
         CastInfo::of(ValueKind::Bool) + CastInfo::of(ValueKind::Float) +
         CastInfo::of(ValueKind::Str);
}

// The argument sorted by kind; floats and texts are converted only after
// leftover arguments were rejected.
struct DecimalInput {
  // Tells which of ready, x and text holds the argument; the others keep their defaults. The span
  // is set for each kind, since later messages point at it.
  enum class Kind : uint8_t { Ready, Float, Text } kind = Kind::Ready;
  Decimal ready;
  double x = 0;
  Str text;
  SpanBits span = kDetachedSpan;
};

HintedResult<DecimalInput> sort_input(Value v, SpanBits span) {
  DecimalInput in;
  in.span = span;
  switch (v.kind()) {
    case ValueKind::Decimal:
      in.ready = v.as_decimal();
      return in;
    case ValueKind::Int:
      in.ready = decimal_from_int(v.as_int());
      return in;
    case ValueKind::Bool:
      in.ready = decimal_from_int(v.as_bool() ? 1 : 0);
      return in;
    case ValueKind::Float:
      in.kind = DecimalInput::Kind::Float;
      in.x = v.as_float();
      return in;
    case ValueKind::Str:
    // A symbol is cast to text and from then on parsed like a string. A failed cast returns its
    // error from here.
    case ValueKind::Symbol: {
      in.kind = DecimalInput::Kind::Text;
      LW_TRY(in.text, cast_value_to_str(std::move(v)));
      return in;
    }
    default:
      return support::err(cast_mismatch_error(decimal_value_input(), v));
  }
}

// The syntax node a value span designates, through the world's source.
std::optional<syntax::SourceFile> source_of(EngineContext& engine, syntax::Span span) {
  // Nothing comes back when the span has no file id or id 0, when no world is attached, or when
  // the source found carries another id. The caller then gives no warning.
  auto id = span.id();
  if (!id || id->value == 0 || !engine.world) return std::nullopt;
  auto source = world_source(*engine.world, *id);
  if (!source || source->id() != *id) return std::nullopt;
  return source;
}

void warn_if_float_literal(EngineContext& engine, SpanBits value_span) {
  syntax::Span span = syntax::Span::from_raw(value_span);
  auto source = source_of(engine, span);
  if (!source) return;
  syntax::LinkedNode root(source->root());
  std::optional<syntax::LinkedNode> node;
  // A span locates its node either by a range or by a node number, and each needs its own lookup.
  if (auto range = span.range())
    node = root.find_range(range->start, range->end);
  else if (span.is_numbered())
    node = root.find(span.number());
  // A variable, a computed float or a negated literal (a unary expression)
  // is no float literal.
  if (!node || node->get().kind() != syntax::SyntaxKind::Float) return;
  Diagnostic warning;
  warning.span = value_span;
  warning.message = "creating a decimal using imprecise float literal";
  // The hint quotes the literal as spelled in the source, not the double: 0.1 suggests
  // decimal("0.1"), which keeps the digits exactly.
  warning = add_hints_to_diagnostic(
      std::move(warning),
      {Str("use a string in the decimal constructor to avoid loss of precision: `decimal(" +
           repr_string_literal(node->get().text()) + ")`")});
  sink_warn_tracked(engine, std::move(warning));
}

struct DecimalConstruct {
  static constexpr NativeInfo info{
      .name = "decimal",
      .title = "Construct",
      .docs = "Converts a value to a `decimal`.\n\nIt is recommended to use a string to "
              "construct the decimal number, or an integer (if desired). The string must "
              "contain a number in the format `\"3.14159\"` (or `\"-3.141519\"` for negative "
              "numbers). The fractional digits are fully preserved; if that's not possible due "
              "to numerical precision limitations, an error is raised.\n\nYou can also convert "
              "a floating-point number to a decimal, but it is discouraged as it may introduce "
              "rounding errors: the float literal has already lost its exact digits.",
      .qualified_name = "Decimal::construct",
  };
  static auto params() {
    return std::tuple{ConvertedPositional<DecimalInput, sort_input, decimal_value_input>{
        "value", "The value that should be converted to a decimal."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Decimal); }
  static SourceResult<Value> call(Call& call, DecimalInput value) {
    switch (value.kind) {
      case DecimalInput::Kind::Ready:
        return Value::decimal(value.ready);
      case DecimalInput::Kind::Float: {
        // Runs before the conversion, so the warning is given even if the float is then rejected.
        warn_if_float_literal(call.engine, value.span);
        // NaN, infinities and magnitudes from 2^96 up (about 7.9e28) give no decimal, so 1e30 ends
        // in the error below.
        if (auto d = decimal_from_float(value.x)) return Value::decimal(*d);
        return support::err(error_at(
            value.span,
            "float is not a valid decimal: " + format_float_repr(value.x, std::nullopt, true, "")));
      }
      case DecimalInput::Kind::Text: {
        // The display text writes negative decimals with U+2212; it reads back.
        std::string text(value.text.view());
        // Edits a copy, so that the error can quote the original text. U+2212 takes three bytes in
        // UTF-8, hence the 3. Only a leading sign parses, so a minus between digits is still
        // rejected after the replacement.
        for (size_t at; (at = text.find("\u2212")) != std::string::npos;) text.replace(at, 3, "-");
        // Text is never rounded: 28 fractional digits are kept, and a 29th makes the parse fail.
        // Underscores after the first digit are skipped, so "1_000.5" reads as 1000.5.
        if (auto d = decimal_parse(text)) return Value::decimal(*d);
        return support::err(error_at(value.span, "invalid decimal: " + value.text.str()));
      }
    }
    // Each named kind returns inside the switch; this covers the path after it.
    return support::err(error_at(value.span, "invalid decimal: " + value.text.str()));
  }
};

}  // namespace

const FunctionRecord* decimal_type_constructor() { return &native_record<DecimalConstruct>(); }

}  // namespace orvel::library
