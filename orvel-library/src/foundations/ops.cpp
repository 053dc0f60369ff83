/*
 * Adds, joins, multiplies and repeats values. Addition switches on the pair of kinds for
 * arithmetic and hands what is left to append_str and join_pair, the two steps join_values also
 * takes, so text, arrays, dictionaries and content combine alike in both. Multiplication sends an
 * integer count with a string, array or content to the repeat functions, and otherwise tries to
 * scale one operand by the other. Operands are taken by value so that storage nobody else holds
 * can be reused, and the order in which handles are released matters for that. Pairs that fit
 * nowhere end in an error naming both kinds.
 */
#include "orvel-library/foundations/ops.h"

#include <cmath>
#include <string>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/duration.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/visualize/stroke.h"
#include "operator_parts.h"

namespace orvel::library {

namespace {

using namespace operator_parts;
using K = ValueKind;

using ops_detail::finite_or_zero;

// The paint must be of a kind cast_paint accepts, because the result is dereferenced directly;
// add_any passes only colors, gradients and tilings. Fields other than thickness and paint keep
// their defaults.
Value stroke_of(Length thickness, const Value& paint) {
  LengthStroke s;
  s.thickness = Smart<Length>::of(thickness);
  s.paint = Smart<Paint>::of(*cast_paint(paint));
  return stroke_into_value(std::move(s));
}

// Each component is filtered on its own, so a value replaced in abs leaves em as computed. Scaled
// and summed lengths are built through here and need no further check.
Length length_of(double abs, double em) { return {finite_or_zero(abs), finite_or_zero(em)}; }
Length scale_length(Length l, double f) { return length_of(l.abs * f, l.em * f); }
Length sum_lengths(Length a, Length b) { return length_of(a.abs + b.abs, a.em + b.em); }
Ratio ratio_of(double v) { return {finite_or_zero(v)}; }
// Filters the length as well, since add_any also passes lengths taken straight from an operand.
Rel rel_of(Length len, Ratio ratio) { return {length_of(len.abs, len.em), ratio_of(ratio.v)}; }

HintedResult<Value> moved_datetime(Datetime d, Duration t) {
  LW_TRY(Datetime moved, add_duration_to_datetime(d, t));
  return Value::datetime(moved);
}

HintedResult<Value> scaled_duration(Duration d, double factor) {
  LW_TRY(Duration scaled, scale_duration(d, factor));
  return Value::duration(scaled);
}

// The text a symbol stands for, as a string.
Str symbol_str(const Value& symbol) { return Str(symbol_resolve_text(symbol)); }

// The pairs that join, with their result; nothing for any other pair.
// Appends r's text to l's when both are strings, the commonest join (a
// text grown piece by piece). The text stays unshared when the caller held
// the only other count, so the append happens in place, and inside l: no new
// value is built, whose words the copies that follow would read back before
// they are stored.
bool append_str(Value& l, const Value& r) {
  // On false neither operand has been touched, so the caller can go on to join_pair.
  if (!l.is(K::Str) || !r.is(K::Str)) return false;
  l.str_mut().append(r.as_str().view());
  return true;
}

// The joins of every pair but two strings (append_str).
std::optional<Value> join_pair(Value& l, Value& r) {
  // Operands are moved from only inside a matching case. After an empty answer both are still
  // whole, and the callers rely on that to name their kinds in the error.
  switch (pair_of(l, r)) {
    case pair(K::Symbol, K::Symbol):
      return Value::str(concat_str(symbol_str(l), symbol_str(r)));
    case pair(K::Symbol, K::Str):
      return Value::str(concat_str(symbol_str(l), r.as_str()));
    // Content joins only with content, so a symbol or string next to it is first wrapped in an
    // element of its own.
    case pair(K::Symbol, K::Content):
      return join_content(symbol_element_content(symbol_resolve_text(l)), std::move(r));
    case pair(K::Str, K::Symbol):
      // The left text is moved out and extended, which the symbol-first cases can't do because
      // their result has to begin with the symbol's text.
      return Value::str(concat_str(std::move(l.str_mut()), symbol_str(r)));
    case pair(K::Str, K::Content):
      return join_content(text_element_content(l.as_str()), std::move(r));
    case pair(K::Bytes, K::Bytes):
      return concat_bytes(std::move(l), std::move(r));
    case pair(K::Content, K::Symbol):
      return join_content(std::move(l), symbol_element_content(symbol_resolve_text(r)));
    case pair(K::Content, K::Str):
      return join_content(std::move(l), text_element_content(r.as_str()));
    case pair(K::Content, K::Content):
      return join_content(std::move(l), std::move(r));
    case pair(K::Array, K::Array): {
      // Both vectors are taken out and the operands reset, so l and r hold no share of them when
      // extend_array asks whether b is unique.
      EcoVec<Value> a = std::move(l.array_mut()), b = std::move(r.array_mut());
      l = Value();
      r = Value();
      return Value::array(extend_array(std::move(a), std::move(b)));
    }
    case pair(K::Dict, K::Dict):
      return merge_dicts(std::move(l), std::move(r));
    case pair(K::Args, K::Args): {
      // Taken out as for arrays. The joined list carries the detached span and not that of either
      // operand.
      EcoVec<Arg> a = std::move(l.args_mut()), b = std::move(r.args_mut());
      l = Value();
      r = Value();
      return Value::args(join_args(std::move(a), std::move(b)), kDetachedSpan);
    }
    default:
      return std::nullopt;
  }
}

// An integer, float or ratio as the factor it scales by.
std::optional<double> factor_of(const Value& v) {
  // Decimals are not factors, so a decimal times a length ends in the multiplication error.
  switch (v.kind()) {
    case K::Int:
      return static_cast<double>(v.as_int());
    case K::Float:
      return v.as_float();
    case K::Ratio:
      return v.as_ratio().v;
    default:
      return std::nullopt;
  }
}

// A quantity scaled by a factor, for the kinds that scale; nothing for
// any other kind.
std::optional<Value> scale_quantity(const Value& q, double f) {
  // Integers and floats are absent because mul_any has already multiplied them. A relative scales
  // in both parts: (10pt + 50%) * 2 is 20pt + 100%.
  switch (q.kind()) {
    case K::Length:
      return Value::length(scale_length(q.as_length(), f));
    case K::Angle:
      return Value::angle({finite_or_zero(q.as_angle().rad * f)});
    case K::Ratio:
      return Value::ratio(ratio_of(q.as_ratio().v * f));
    case K::Relative: {
      Rel r = q.as_relative();
      return Value::relative({scale_length(r.len, f), ratio_of(r.ratio.v * f)});
    }
    case K::Fraction:
      return Value::fraction({finite_or_zero(q.as_fraction().v * f)});
    default:
      return std::nullopt;
  }
}

// A count and a repeatable value: a string, an array or content.
HintedResult<Value> repeat(const Value& count, Value what) {
  // A count that doesn't convert returns its error before the value is looked at. The default
  // branch assumes content, which holds because mul_any calls this only for strings, arrays and
  // content.
  LW_TRY(uint64_t n, usize_from_value(count));
  switch (what.kind()) {
    case K::Str:
      return repeat_str(what.as_str(), n);
    case K::Array:
      return repeat_array(what.as_array(), n);
    default:
      return repeat_content(std::move(what), n);
  }
}

HintedMessage cannot_repeat(std::string_view what, uint64_t n) {
  return error_from_message("cannot repeat this " + std::string(what) + " " + std::to_string(n) +
                            " times");
}

}  // namespace

// ---- Joining ----

Str concat_str(Str s, const Str& t) {
  // Taking s by value lets a caller that moves its string in have that storage extended; a caller
  // that passes an lvalue keeps its own text.
  s.append(t.view());
  return s;
}

EcoVec<Value> extend_array(EcoVec<Value> a, EcoVec<Value> b) {
  // With one side empty the other is handed back as it is, with no item copied.
  if (a.empty()) return b;
  if (b.empty()) return a;
  a.reserve(b.size());
  // Items may be moved out only when nobody else holds b; a shared vector has to stay intact, so
  // its items are copied.
  if (b.is_unique()) {
    for (Value& item : b.make_mut()) a.push_back(std::move(item));
  } else {
    for (const Value& item : b) a.push_back(item);
  }
  return a;
}

Value merge_dicts(Value a, Value b) {
  // Returning early spares a the mutable access below when there is nothing to add.
  if (b.as_dict()->map.empty()) return a;
  // The new handle and a both refer to the record, so a is reset to release its share before
  // make_mut; otherwise the record would count as shared and be copied.
  Rc<DictRecord> into = a.as_dict();
  a = Value();
  Rc<DictRecord> from = b.as_dict();
  b = Value();
  OrderedMap<Value>& map = into.make_mut().map;
  // Entries of b go in after those of a, in b's own order.
  for (const auto& entry : from->map) map.insert(entry.key, entry.value);
  return Value::dict(std::move(into));
}

// Named arguments of b replace those of the same name in a, while positional ones all stay: (1, x:
// 2) joined with (x: 3, 4) gives (1, x: 3, 4).
EcoVec<Arg> join_args(EcoVec<Arg> a, EcoVec<Arg> b) {
  EcoVec<Arg> items = std::move(a);
  auto named_in_b = [&](const Str& name) {
    for (const Arg& arg : b)
      if (arg.name && *arg.name == name) return true;
    return false;
  };
  // Walks backwards so that a removal shifts only items already visited. An empty list fails the
  // first test and skips the loop. This pass must precede the moves below, because it reads the
  // names in b.
  for (size_t i = items.size(); i-- > 0;)
    if (items[i].name && named_in_b(*items[i].name)) items.remove(i);
  items.reserve(b.size());
  if (b.is_unique()) {
    for (Arg& arg : b.make_mut()) items.push_back(std::move(arg));
  } else {
    for (const Arg& arg : b) items.push_back(arg);
  }
  return items;
}

support::Result<Value, Str> join_values(Value l, Value r) {
  // None is neutral on either side and is settled before the pairs are tried; two nones give none.
  if (r.is(K::None)) return l;
  if (l.is(K::None)) return r;
  // Two strings have no case in join_pair, so this step has to be tried for them.
  if (append_str(l, r)) return l;
  if (auto joined = join_pair(l, r)) return std::move(*joined);
  return support::err(Str("cannot join " + long_name(l) + " with " + long_name(r)));
}

// ---- Addition ----

HintedResult<Value> ops_detail::add_any(Value l, Value r) {
  // As in joining, none adds nothing: none + 1 is 1.
  if (r.is(K::None)) return l;
  if (l.is(K::None)) return r;
  switch (pair_of(l, r)) {
    case pair(K::Int, K::Int): {
      int64_t sum;
      // The sum is checked, so exceeding 64 bits gives an error and not a wrapped number.
      if (__builtin_add_overflow(l.as_int(), r.as_int(), &sum)) return support::err(too_large());
      return Value::integer(sum);
    }
    case pair(K::Int, K::Float):
      return Value::float_(static_cast<double>(l.as_int()) + r.as_float());
    case pair(K::Float, K::Int):
      return Value::float_(l.as_float() + static_cast<double>(r.as_int()));
    case pair(K::Float, K::Float):
      return Value::float_(l.as_float() + r.as_float());
    case pair(K::Int, K::Decimal):
      // The integer is converted to a decimal, so no float takes part. A float with a decimal has
      // no case and ends in the error at the bottom.
      return decimal_result(decimal_add(decimal_from_int(l.as_int()), r.as_decimal()));
    case pair(K::Decimal, K::Int):
      return decimal_result(decimal_add(l.as_decimal(), decimal_from_int(r.as_int())));
    case pair(K::Decimal, K::Decimal):
      return decimal_result(decimal_add(l.as_decimal(), r.as_decimal()));
    case pair(K::Length, K::Length):
      return Value::length(sum_lengths(l.as_length(), r.as_length()));
    case pair(K::Length, K::Ratio):
      // Two different measures are kept side by side: 10pt + 50% becomes a relative holding both
      // parts.
      return Value::relative(rel_of(l.as_length(), r.as_ratio()));
    case pair(K::Ratio, K::Length):
      return Value::relative(rel_of(r.as_length(), l.as_ratio()));
    case pair(K::Length, K::Relative): {
      Rel rel = r.as_relative();
      return Value::relative(rel_of(sum_lengths(rel.len, l.as_length()), rel.ratio));
    }
    case pair(K::Relative, K::Length): {
      Rel rel = l.as_relative();
      return Value::relative(rel_of(sum_lengths(rel.len, r.as_length()), rel.ratio));
    }
    case pair(K::Ratio, K::Ratio):
      return Value::ratio(ratio_of(l.as_ratio().v + r.as_ratio().v));
    case pair(K::Ratio, K::Relative): {
      Rel rel = r.as_relative();
      return Value::relative(rel_of(rel.len, {l.as_ratio().v + rel.ratio.v}));
    }
    case pair(K::Relative, K::Ratio): {
      Rel rel = l.as_relative();
      return Value::relative(rel_of(rel.len, {rel.ratio.v + r.as_ratio().v}));
    }
    case pair(K::Relative, K::Relative): {
      Rel a = l.as_relative(), b = r.as_relative();
      return Value::relative(rel_of(sum_lengths(a.len, b.len), {a.ratio.v + b.ratio.v}));
    }
    case pair(K::Angle, K::Angle):
      return Value::angle({finite_or_zero(l.as_angle().rad + r.as_angle().rad)});
    case pair(K::Fraction, K::Fraction):
      return Value::fraction({finite_or_zero(l.as_fraction().v + r.as_fraction().v)});
    case pair(K::Datetime, K::Duration):
      return moved_datetime(l.as_datetime(), r.as_duration());
    case pair(K::Duration, K::Datetime):
      // The operands are swapped so that the date-time comes first; the order in the source
      // doesn't matter for addition.
      return moved_datetime(r.as_datetime(), l.as_duration());
    case pair(K::Duration, K::Duration): {
      LW_TRY(Duration sum, add_durations(l.as_duration(), r.as_duration()));
      return Value::duration(sum);
    }
    // A length and a paint, in either order, make a stroke of the two.
    case pair(K::Length, K::Color):
    case pair(K::Length, K::Gradient):
    case pair(K::Length, K::Tiling):
      return stroke_of(l.as_length(), r);
    case pair(K::Color, K::Length):
    case pair(K::Gradient, K::Length):
    case pair(K::Tiling, K::Length):
      return stroke_of(r.as_length(), l);
    case pair(K::Dyn, K::Dyn): {
      // Dynamic values add only if both are alignments. Any other dynamic pair breaks out and,
      // having no join either, reaches the error.
      auto a = alignment_from_value(l), b = alignment_from_value(r);
      if (a && b) return add_alignments(*a, *b);
      break;
    }
    default:
      break;
  }
  // The pairs that join add as they join; join_pair leaves the rest alone.
  if (append_str(l, r)) return l;
  if (auto joined = join_pair(l, r)) return std::move(*joined);
  return support::err(error_from_message("cannot add " + long_name(l) + " and " + long_name(r)));
}

// ---- Multiplication ----

HintedResult<Value> ops_detail::mul_any(Value l, Value r) {
  // Exact kind pairs come first; scaling by a factor is the fallback for pairs without a case.
  switch (pair_of(l, r)) {
    case pair(K::Int, K::Int): {
      int64_t product;
      if (__builtin_mul_overflow(l.as_int(), r.as_int(), &product))
        return support::err(too_large());
      return Value::integer(product);
    }
    case pair(K::Int, K::Float):
      return Value::float_(static_cast<double>(l.as_int()) * r.as_float());
    case pair(K::Float, K::Int):
      return Value::float_(l.as_float() * static_cast<double>(r.as_int()));
    case pair(K::Float, K::Float):
      return Value::float_(l.as_float() * r.as_float());
    case pair(K::Int, K::Decimal):
      return decimal_result(decimal_mul(decimal_from_int(l.as_int()), r.as_decimal()));
    case pair(K::Decimal, K::Int):
      return decimal_result(decimal_mul(l.as_decimal(), decimal_from_int(r.as_int())));
    case pair(K::Decimal, K::Decimal):
      return decimal_result(decimal_mul(l.as_decimal(), r.as_decimal()));
    case pair(K::Int, K::Duration):
      // The integer factor becomes a double. Only integers and floats scale a duration:
      // scale_quantity has no case for it, so a ratio times a duration is an error.
      return scaled_duration(r.as_duration(), static_cast<double>(l.as_int()));
    case pair(K::Float, K::Duration):
      return scaled_duration(r.as_duration(), l.as_float());
    case pair(K::Duration, K::Int):
      return scaled_duration(l.as_duration(), static_cast<double>(r.as_int()));
    case pair(K::Duration, K::Float):
      return scaled_duration(l.as_duration(), r.as_float());
    case pair(K::Int, K::Str):
    case pair(K::Int, K::Array):
    case pair(K::Int, K::Content):
      // The count goes first whichever side it stood on. Only integers count, so 2.0 times a
      // string is an error.
      return repeat(l, std::move(r));
    case pair(K::Str, K::Int):
    case pair(K::Array, K::Int):
    case pair(K::Content, K::Int):
      return repeat(r, std::move(l));
    default:
      break;
  }
  // A number times a quantity, either way round. A ratio is both a factor
  // (of lengths and the like) and a quantity (that integers, floats and
  // ratios scale).
  if (auto f = factor_of(l))
    if (auto scaled = scale_quantity(r, *f)) return std::move(*scaled);
  // Reached when the left operand is no factor or the right one doesn't scale. For 50% * 2 the
  // first attempt fails, since an integer is not a quantity here, and this one scales the ratio to
  // 100%.
  if (auto f = factor_of(r))
    if (auto scaled = scale_quantity(l, *f)) return std::move(*scaled);
  return support::err(
      error_from_message("cannot multiply " + long_name(l) + " with " + long_name(r)));
}

// ---- Repetition ----

HintedResult<Value> repeat_str(const Str& s, uint64_t n) {
  uint64_t total;
  // The size is checked before anything is allocated. On overflow total holds a wrapped number,
  // but the first half of the test already refuses it.
  if (__builtin_mul_overflow(uint64_t{s.size()}, n, &total) || total > kMaxRepeatBytes)
    return support::err(cannot_repeat("string", n));
  Str out;
  // Covers an empty string as well as a zero count. An empty string passes the limit with any n,
  // and without this return the loop would still run n times.
  if (total == 0) return Value::str(std::move(out));
  std::string buffer;
  buffer.reserve(total);
  for (uint64_t i = 0; i < n; ++i) buffer.append(s.view());
  // The text grows in a buffer reserved at full size and is turned into a Str once, at the end.
  return Value::str(Str(buffer));
}

HintedResult<Value> repeat_array(const EcoVec<Value>& a, uint64_t n) {
  uint64_t total;
  // The limit applies to the items of the result, not to the count: 3 items repeated 4 times count
  // as 12.
  if (__builtin_mul_overflow(uint64_t{a.size()}, n, &total) || total > kMaxRepeatItems)
    return support::err(cannot_repeat("array", n));
  EcoVec<Value> out;
  // As for strings, this keeps an empty array with a huge count from looping to no effect.
  if (total == 0) return Value::array(std::move(out));
  out.reserve(total);
  for (uint64_t i = 0; i < n; ++i)
    for (const Value& item : a) out.push_back(item);
  return Value::array(std::move(out));
}

HintedResult<Value> repeat_content(Value c, uint64_t n) {
  if (n == 0) return empty_content();
  // A single copy is the content itself, with no sequence around it.
  if (n == 1) return c;
  // Content counts as one item whatever it holds, so n alone is held against the limit.
  if (n > kMaxRepeatItems) return support::err(cannot_repeat("content", n));
  EcoVec<Value> copies;
  copies.reserve(n);
  // The copies are made while c is still whole, and c itself is moved in last: for n = 3, two
  // copies and then the original.
  Value::append_copies(copies, c, n - 1);
  copies.push_back(std::move(c));
  return content_sequence(std::move(copies));
}

}  // namespace orvel::library
