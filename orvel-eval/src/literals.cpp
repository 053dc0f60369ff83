// Numeric literals with units, array and dictionary literals, and the unary
// and binary operators (the arithmetic itself is the value model's).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/operators.h"
#include "state.h"
#include "node_search.h"

namespace orvel::eval {

using library::Arg;
using syntax::BinaryOperator;

namespace {

// Keeps NaN out of lengths, angles, ratios and fractions by turning it into 0. Infinities pass
// through unchanged.
double no_nan(double v) { return std::isnan(v) ? 0 : v; }

// The enum's number is the index, so the texts must stand in the order of the enumerators. A new
// operator needs its text at the matching place, or later ones are misnamed in errors.
std::string_view operator_text(BinaryOperator op) {
  static constexpr std::string_view kTexts[] = {"+",      "-",  "*",  "/",  "and", "or", "==",
                                                "!=",     "<",  "<=", ">",  ">=",  "=",  "in",
                                                "not in", "+=", "-=", "*=", "/="};
  return kTexts[static_cast<std::size_t>(op)];
}

// Number-like kinds come back unchanged. The refused kinds are split by wording: those that break
// out of the switch are told about unary '+', the rest about '+' in general.
HintedResult<Value> unary_plus(Value v) {
  switch (v.kind()) {
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Length:
    case ValueKind::Angle:
    case ValueKind::Ratio:
    case ValueKind::Relative:
    case ValueKind::Fraction:
    case ValueKind::Decimal:
      return v;
    case ValueKind::Symbol:
    case ValueKind::Str:
    case ValueKind::Bytes:
    case ValueKind::Datetime:
    case ValueKind::Content:
    case ValueKind::Array:
    case ValueKind::Dict:
      break;
    case ValueKind::Dyn:
      // Dynamic values share one kind, so alignment is told apart by its type name. It takes the
      // unary wording, and other dynamic values fall through to the general one.
      if (library::type_of_value(v).long_name() == "alignment") break;
      [[fallthrough]];
    default:
      return support::err(library::hinted(Str("cannot apply '+' to " + long_name(v))));
  }
  return support::err(library::hinted(Str("cannot apply unary '+' to " + long_name(v))));
}

HintedResult<Value> unary_minus(Value v) {
  switch (v.kind()) {
    case ValueKind::Int:
      // The smallest integer has no positive counterpart: negating -9223372036854775808 would
      // exceed the largest value by one, and signed overflow is undefined in C++.
      if (v.as_int() == INT64_MIN) return support::err(library::hinted("value is too large"));
      return Value::integer(-v.as_int());
    case ValueKind::Float:
      return Value::float_(-v.as_float());
    case ValueKind::Length: {
      library::Length l = v.as_length();
      // The absolute and the font-relative part are negated separately, so 1pt + 2em becomes -1pt
      // - 2em.
      return Value::length({no_nan(-l.abs), no_nan(-l.em)});
    }
    case ValueKind::Angle:
      return Value::angle({no_nan(-v.as_angle().rad)});
    case ValueKind::Ratio:
      return Value::ratio({no_nan(-v.as_ratio().v)});
    case ValueKind::Fraction:
      return Value::fraction({no_nan(-v.as_fraction().v)});
    case ValueKind::Relative: {
      library::Rel r = v.as_relative();
      return Value::relative({{no_nan(-r.len.abs), no_nan(-r.len.em)}, {no_nan(-r.ratio.v)}});
    }
    case ValueKind::Decimal:
      return Value::decimal(library::decimal_negate(v.as_decimal()));
    case ValueKind::Duration: {
      library::Duration d = v.as_duration();
      // The seconds have the same limit as integers. Both parts change sign together, so 1 second
      // and 5 nanoseconds become -1 and -5.
      if (d.seconds == INT64_MIN) return support::err(library::hinted("value is too large"));
      return Value::duration({-d.seconds, -d.nanoseconds});
    }
    case ValueKind::Datetime:
      return support::err(library::hinted("cannot apply unary '-' to datetime"));
    default:
      return support::err(library::hinted(Str("cannot apply '-' to " + long_name(v))));
  }
}

// Whether the rest of an array literal after a dictionary spread holds only
// spreads of dictionaries; their expressions are evaluated to find out.
bool only_dict_spreads_after(std::span<const SyntaxNode> rest, EvaluatorState& state) {
  // The caller ends in an error whichever answer comes back, so the expressions evaluated here are
  // not evaluated a second time by a literal that goes on. An empty rest counts as true.
  for (const auto& c : rest) {
    if (c.kind() == SyntaxKind::Spread) {
      auto v = eval_child(c, state);
      // A spread that fails to evaluate only makes the answer false. Its own error is dropped, and
      // the caller reports the dictionary it stopped at.
      if (!v || !v->is(ValueKind::Dict)) return false;
    } else if (syntax::cast_expr(c)) {
      // An ordinary item rules out a dictionary. Commas, brackets and spaces are not expressions
      // and are passed over.
      return false;
    }
  }
  return true;
}

}  // namespace

Value eval_numeric(const SyntaxNode& node) {
  syntax::NumericParts parts = syntax::numeric_parts(node);
  double n = parts.value;
  std::string_view unit = parts.unit;
  // Absolute lengths are counted in units of 1/127 pt, which gives whole factors for each unit
  // here: an inch is 72 × 127 = 9144, and a millimetre is 9144 / 25.4 = 360. So 2cm becomes 7200.
  if (unit == "pt") return Value::length({no_nan(n * 127), 0});
  if (unit == "mm") return Value::length({no_nan(n * 360), 0});
  if (unit == "cm") return Value::length({no_nan(n * 3600), 0});
  if (unit == "in") return Value::length({no_nan(n * 9144), 0});
  if (unit == "em") return Value::length({0, no_nan(n)});
  if (unit == "fr") return Value::fraction({no_nan(n)});
  // Angles are kept in radians, and the factor is pi / 180: 180deg becomes about 3.14159.
  if (unit == "deg") return Value::angle({no_nan(n * 0.017453292519943295)});
  if (unit == "rad") return Value::angle({no_nan(n)});
  // What matches no unit above is read as a percentage and stored as a fraction of one, so 50%
  // becomes 0.5.
  return Value::ratio({no_nan(n / 100)});
}

SourceResult<Value> eval_array(const SyntaxNode& node, EvaluatorState& state) {
  auto children = node.children();
  EcoVec<Value> items;
  // Set by items and by array spreads, even empty ones, but not by spreads of none. It tells
  // whether the literal could still have been meant as a dictionary.
  bool seen_item = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const SyntaxNode& c = children[i];
    if (c.kind() == SyntaxKind::Spread) {
      LW_TRY(Value v, eval_child(c, state));
      if (v.is(ValueKind::None)) continue;
      if (v.is(ValueKind::Array)) {
        seen_item = true;
        for (const Value& x : v.as_array()) items.push_back(x);
        continue;
      }
      // The order of the tests matters: the remaining spreads are evaluated only once a dictionary
      // has been found with no item before it.
      if (v.is(ValueKind::Dict) && !seen_item &&
          only_dict_spreads_after(children.subspan(i + 1), state)) {
        std::string text = node.full_text();
        // Only the first parenthesis is replaced, so `(..a, ..b)` is suggested as `(: ..a, ..b)`
        // and parentheses further in stay as written.
        if (auto p = text.find('('); p != std::string::npos) text.replace(p, 1, "(: ");
        return support::err(library::hinted_error_at(
            span_of(c),
            library::hinted("cannot spread dictionary into array",
                            Str("add a colon to create a dictionary instead: `" + text + "`"))));
      }
      return support::err(
          library::error_at(span_of(c), Str("cannot spread " + long_name(v) + " into array")));
    }
    if (auto e = syntax::cast_expr(c)) {
      LW_TRY(Value v, eval_expression_dispatch(*e, state));
      items.push_back(std::move(v));
      seen_item = true;
    }
  }
  return Value::array(std::move(items));
}

SourceResult<Value> eval_dict(const SyntaxNode& node, EvaluatorState& state) {
  library::OrderedMap<Value> map;
  // Bad keys are collected so that several can be reported at once. A key or value that fails to
  // evaluate still returns immediately.
  DiagList key_errors;
  for (const auto& c : node.children()) {
    if (c.kind() == SyntaxKind::Named) {
      Str key;
      // The key is the first identifier. Stopping there matters for `(a: b)`, where the value is
      // an identifier too.
      for (const auto& k : c.children())
        if (k.kind() == SyntaxKind::Ident) {
          key = Str(syntax::node_text(k));
          break;
        }
      LW_TRY(Value v, eval_expression_dispatch(syntax::last_child_expr(c), state));
      map.insert(std::move(key), std::move(v));
    } else if (c.kind() == SyntaxKind::Keyed) {
      Expression key_expr = syntax::first_child_expr(c);
      LW_TRY(Value k, eval_expression_dispatch(key_expr, state));
      Str key;
      if (k.is(ValueKind::Str)) {
        key = k.as_str();
      } else if (k.is(ValueKind::Symbol)) {
        // A symbol is accepted as a key through its text, so it ends up as a string key like the
        // others.
        key = Str(library::symbol_resolve_text(k));
      } else {
        library::CastInfo accepted = library::CastInfo::of(ValueKind::Str);
        for (const Diagnostic& d : library::hinted_error_at(
                 span_of(*key_expr.node), library::cast_mismatch_error(accepted, k)))
          key_errors.push_back(d);
      }
      // The value is evaluated even after a bad key, to find its errors too. It is then inserted
      // under an empty key, which does no harm because the map is discarded once key_errors holds
      // something.
      LW_TRY(Value v, eval_expression_dispatch(syntax::last_child_expr(c), state));
      map.insert(std::move(key), std::move(v));
    } else if (c.kind() == SyntaxKind::Spread) {
      LW_TRY(Value v, eval_child(c, state));
      if (v.is(ValueKind::None)) continue;
      if (!v.is(ValueKind::Dict))
        return support::err(library::error_at(
            span_of(c), Str("cannot spread " + long_name(v) + " into dictionary")));
      for (const auto& entry : v.as_dict()->map) map.insert(entry.key, entry.value);
    }
  }
  if (!key_errors.empty()) return support::err(std::move(key_errors));
  return library::make_dict(std::move(map));
}

SourceResult<Value> eval_unary(const SyntaxNode& node, EvaluatorState& state) {
  LW_TRY(Value v, eval_expression_dispatch(syntax::last_child_expr(node), state));
  // Only direct children are searched, and the first sign wins. In `-(-x)` the inner sign belongs
  // to the operand, which has already been evaluated with it.
  SyntaxKind op = SyntaxKind::Plus;
  for (const auto& c : node.children())
    if (c.kind() == SyntaxKind::Not || c.kind() == SyntaxKind::Minus ||
        c.kind() == SyntaxKind::Plus) {
      op = c.kind();
      break;
    }
  HintedResult<Value> out = Value::none();
  if (op == SyntaxKind::Plus) {
    out = unary_plus(std::move(v));
  } else if (op == SyntaxKind::Minus) {
    out = unary_minus(std::move(v));
  } else if (v.is(ValueKind::Bool)) {
    out = Value::boolean(!v.as_bool());
  } else {
    out = support::err(library::hinted(Str("cannot apply 'not' to " + long_name(v))));
  }
  // The errors made on these paths hold a single message without hints, so the first entry is all
  // there is to report.
  if (!out) return support::err(library::error_at(span_of(node), std::move(out).error()[0]));
  return std::move(*out);
}

namespace {

// The comparison `op` of two integers, the condition of most loops,
// answered as the operators' general comparison answers it; none for any
// other operator.
std::optional<bool> compare_integer_operands(BinaryOperator op, int64_t a, int64_t b) {
  // Operators that are not comparisons return nothing, which sends eval_binary on to the general
  // operation; `1 + 2` takes that way.
  switch (op) {
    case BinaryOperator::Eq:
      return a == b;
    case BinaryOperator::Neq:
      return a != b;
    case BinaryOperator::Lt:
      return a < b;
    case BinaryOperator::Leq:
      return a <= b;
    case BinaryOperator::Gt:
      return a > b;
    case BinaryOperator::Geq:
      return a >= b;
    default:
      return std::nullopt;
  }
}

}  // namespace

SourceResult<Value> eval_binary(const SyntaxNode& node, EvaluatorState& state) {
  BinaryOperator op = syntax::binary_operator(node);
  // The two enums are converted into each other by number below, so they must list the same
  // operators in the same order. Comparing the last enumerators stops the build when their
  // numbering drifts apart there.
  static_assert(static_cast<int>(BinaryOperator::DivAssign) ==
                static_cast<int>(library::BinaryOperator::DivAssign));
  // Assignments are handed over before any operand is evaluated, since the left side names a place
  // to store into. The null operation means the old value is not combined with the new one.
  if (op == BinaryOperator::Assign) return apply_assignment(node, state, nullptr);
  if (op >= BinaryOperator::AddAssign) {
    // The compound assignments come last in the enum, in the same order as the four arithmetic
    // operators at its start. Subtracting the first one gives the plain operator: `*=` is 17 - 15
    // = 2, which is `*`.
    auto plain = static_cast<library::BinaryOperator>(static_cast<int>(op) -
                                                      static_cast<int>(BinaryOperator::AddAssign));
    return apply_assignment(node, state, library::binary_operator_function(plain),
                            op == BinaryOperator::AddAssign);
  }
  library::OperatorFn operation =
      library::binary_operator_function(static_cast<library::BinaryOperator>(op));
  // Tested before the operands are evaluated, so an operator without a function fails with none of
  // their side effects.
  if (!operation)
    return support::err(library::error_at(
        span_of(node),
        Str("the operator `" + std::string(operator_text(op)) + "` is not available yet")));
  LW_TRY(Value left, eval_operand(syntax::first_child_expr(node), state));
  // A false left side of `and`, or a true one of `or`, settles the result without evaluating the
  // right side, so a condition can guard what follows it. A left side that is not a boolean goes
  // on to the general operation.
  if (op == BinaryOperator::And && left.is(ValueKind::Bool) && !left.as_bool()) return left;
  if (op == BinaryOperator::Or && left.is(ValueKind::Bool) && left.as_bool()) return left;
  LW_TRY(Value right, eval_operand(syntax::last_child_expr(node), state));
  // Two integers are compared directly without calling the operation. The kinds must be tested
  // before the call below, which moves both operands away.
  if (left.is(ValueKind::Int) && right.is(ValueKind::Int))
    if (auto truth = compare_integer_operands(op, left.as_int(), right.as_int()))
      return Value::boolean(*truth);
  auto out = operation(std::move(left), std::move(right));
  if (!out) return support::err(library::hinted_error_at(span_of(node), std::move(out).error()));
  return std::move(*out);
}

}  // namespace orvel::eval
