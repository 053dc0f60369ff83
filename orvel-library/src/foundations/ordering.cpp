/*
 * Orders two runtime values, or reports that they have no order. compare_values picks a comparison
 * by the kinds of its two operands and ends in one shared type error when the pair matches no
 * case. The helpers return either an Ordering or an error message, and compare_arrays calls back
 * into compare_values for its elements. Nothing here keeps state, so a result depends on the
 * operands alone.
 */
#include "orvel-library/foundations/ordering.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/deep.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/format.h"

namespace orvel::library {

namespace {

// Needs only operator<. Operands where neither is less come out Equal, which a NaN would too, so
// compare_floats rejects NaN before it calls this.
template <class T>
Ordering order_of(const T& x, const T& y) {
  if (x < y) return Ordering::Less;
  if (y < x) return Ordering::Greater;
  return Ordering::Equal;
}

// Only the sign counts: string_view::compare may return any negative or positive number, not just
// -1 and 1.
Ordering from_sign(int sign) {
  return sign < 0 ? Ordering::Less : sign > 0 ? Ordering::Greater : Ordering::Equal;
}

OrderResult type_error(const Value& a, const Value& b) {
  return support::err(Str("cannot compare " + std::string(type_of_value(a).long_name()) + " and " +
                          std::string(type_of_value(b).long_name())));
}

std::string_view datetime_kind_name(uint32_t kind) {
  switch (kind) {
    case Datetime::Date:
      return "date";
    case Datetime::Time:
      return "time";
    default:
      return "datetime";
  }
}

// Two values of different kinds, such as a date and a time, are an error even if they share a
// part. For equal kinds the date decides first and the time breaks the tie.
OrderResult compare_datetimes(const Datetime& a, const Datetime& b) {
  if (a.kind != b.kind)
    return support::err(Str("cannot compare " + std::string(datetime_kind_name(a.kind)) + " and " +
                            std::string(datetime_kind_name(b.kind))));
  // The packed date orders by year, then day of the year; the leap flag
  // below them is the same within one year.
  if (a.has_date() && a.date != b.date) return order_of(a.date, b.date);
  // A plain date has nothing left to compare once the dates are equal.
  if (!a.has_time()) return Ordering::Equal;
  // Folds the time into nanoseconds since midnight: 01:02:03 plus 5 ns gives 3723 seconds, so
  // 3723000000005. The cast on the hour keeps the whole sum in 64 bits, since a day of nanoseconds
  // does not fit in 32.
  auto time_key = [](const Datetime& d) {
    return ((static_cast<uint64_t>(d.hour) * 60 + d.minute) * 60 + d.second) * 1000000000ull +
           d.nanosecond;
  };
  return order_of(time_key(a), time_key(b));
}

// Missing trailing components count as zero. 1.2 therefore equals 1.2.0 and is less than 1.2.1,
// where the third step compares 0 with 1.
OrderResult compare_versions(const EcoVec<uint32_t>& a, const EcoVec<uint32_t>& b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = i < a.size() ? a[i] : 0;
    uint32_t y = i < b.size() ? b[i] : 0;
    if (x != y) return order_of(x, y);
  }
  return Ordering::Equal;
}

// A string that is a prefix of the other comes first, so "ab" is less than "abc".
OrderResult compare_strings(std::string_view a, std::string_view b) {
  // Byte order over UTF-8 is code point order.
  int c = a.compare(b);
  return from_sign(c);
}

// Lexicographic order: the first unequal pair decides, and length matters only when the shared
// elements are all equal. (1, 2) is less than (1, 2, 0), unlike versions, where a trailing zero
// changes nothing.
OrderResult compare_arrays(const EcoVec<Value>& a, const EcoVec<Value>& b) {
  // Nested arrays recurse through compare_values, so each level of nesting runs inside
  // with_stack_room.
  return with_stack_room([&]() -> OrderResult {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      // A pair that cannot be compared fails the whole comparison, but only if it is reached: (1,
      // "a") against (2, none) is Less at the first element and raises no error.
      LW_TRY(Ordering o, compare_values(a[i], b[i]));
      if (o != Ordering::Equal) return o;
    }
    return order_of(a.size(), b.size());
  });
}

Ordering compare_decimals(const Decimal& a, const Decimal& b) {
  return from_sign(decimal_compare(a, b));
}

// Integers beyond 2^53 may round here, so 9007199254740993 compares equal to the float
// 9007199254740992.0.
double int_as_float(int64_t n) { return static_cast<double>(n); }

}  // namespace

// A length has an absolute and an em part, and without a font size the two cannot be weighed
// against each other. An order exists only if both lengths lack the same part: 2pt against 3pt is
// Less, and zero against 1em is Less through the second test, but 2pt against 1em gives nullopt,
// which callers turn into an error.
std::optional<Ordering> compare_scalar_pair(double abs1, double em1, double abs2, double em2) {
  if (em1 == 0 && em2 == 0) return order_of(abs1, abs2);
  if (abs1 == 0 && abs2 == 0) return order_of(em1, em2);
  return std::nullopt;
}

OrderResult compare_floats(double x, double y) {
  if (std::isnan(x) || std::isnan(y))
    return support::err(Str("cannot compare " + format_float_repr(x, std::nullopt, false, "") +
                            " with " + format_float_repr(y, std::nullopt, false, "")));
  return order_of(x, y);
}

OrderResult compare_lengths(Length a, Length b) {
  if (auto o = compare_scalar_pair(a.abs, a.em, b.abs, b.em)) return *o;
  return support::err(
      Str("cannot compare " + length_repr(a.abs, a.em) + " with " + length_repr(b.abs, b.em)));
}

// Comparable only when both ratios are zero or both lengths are zero. 50% + 1pt against 60% + 1pt
// is an error even though the length parts agree.
OrderResult compare_relative_lengths(Rel a, Rel b) {
  if (a.ratio.v == 0 && b.ratio.v == 0) {
    if (auto o = compare_scalar_pair(a.len.abs, a.len.em, b.len.abs, b.len.em)) return *o;
  } else if (a.len.is_zero() && b.len.is_zero()) {
    return order_of(a.ratio.v, b.ratio.v);
  }
  return support::err(Str("cannot compare " + rel_length_repr(a.ratio.v, a.len.abs, a.len.em) +
                          " with " + rel_length_repr(b.ratio.v, b.len.abs, b.len.em)));
}

OrderResult compare_values(const Value& a, const Value& b) {
  ValueKind l = a.kind(), r = b.kind();
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a kind is added to ValueKind.
  switch (l) {
    case ValueKind::Bool:
      if (r == ValueKind::Bool) return order_of(a.as_bool(), b.as_bool());
      break;
    case ValueKind::Int:
      if (r == ValueKind::Int) return order_of(a.as_int(), b.as_int());
      if (r == ValueKind::Float) return compare_floats(int_as_float(a.as_int()), b.as_float());
      if (r == ValueKind::Decimal)
        return compare_decimals(decimal_from_int(a.as_int()), b.as_decimal());
      break;
    // A float against a decimal has no case here or under Decimal, so either order of the two ends
    // in the type error.
    case ValueKind::Float:
      if (r == ValueKind::Float) return compare_floats(a.as_float(), b.as_float());
      if (r == ValueKind::Int) return compare_floats(a.as_float(), int_as_float(b.as_int()));
      break;
    case ValueKind::Decimal:
      if (r == ValueKind::Decimal) return compare_decimals(a.as_decimal(), b.as_decimal());
      if (r == ValueKind::Int)
        return compare_decimals(a.as_decimal(), decimal_from_int(b.as_int()));
      break;
    case ValueKind::Length:
      if (r == ValueKind::Length) return compare_lengths(a.as_length(), b.as_length());
      // With a zero ratio the relative value is just a length. The Relative case mirrors this
      // test, so swapping the operands does not turn a result into an error.
      if (r == ValueKind::Relative && b.as_relative().ratio.v == 0)
        return compare_lengths(a.as_length(), b.as_relative().len);
      break;
    case ValueKind::Relative:
      if (r == ValueKind::Relative) return compare_relative_lengths(a.as_relative(), b.as_relative());
      if (r == ValueKind::Length && a.as_relative().ratio.v == 0)
        return compare_lengths(a.as_relative().len, b.as_length());
      // With no length part only the ratio is left: 50% + 0pt against the ratio 60% is Less.
      if (r == ValueKind::Ratio && a.as_relative().len.is_zero())
        return order_of(a.as_relative().ratio.v, b.as_ratio().v);
      break;
    case ValueKind::Ratio:
      if (r == ValueKind::Ratio) return order_of(a.as_ratio().v, b.as_ratio().v);
      if (r == ValueKind::Relative && b.as_relative().len.is_zero())
        return order_of(a.as_ratio().v, b.as_relative().ratio.v);
      break;
    case ValueKind::Angle:
      if (r == ValueKind::Angle) return order_of(a.as_angle().rad, b.as_angle().rad);
      break;
    case ValueKind::Fraction:
      if (r == ValueKind::Fraction) return order_of(a.as_fraction().v, b.as_fraction().v);
      break;
    case ValueKind::Version:
      if (r == ValueKind::Version) return compare_versions(a.as_version(), b.as_version());
      break;
    case ValueKind::Str:
      if (r == ValueKind::Str) return compare_strings(a.as_str().view(), b.as_str().view());
      break;
    case ValueKind::Datetime:
      if (r == ValueKind::Datetime) return compare_datetimes(a.as_datetime(), b.as_datetime());
      break;
    case ValueKind::Duration:
      if (r == ValueKind::Duration) {
        const Duration &x = a.as_duration(), &y = b.as_duration();
        if (x.seconds != y.seconds) return order_of(x.seconds, y.seconds);
        return order_of(x.nanoseconds, y.nanoseconds);
      }
      break;
    case ValueKind::Array:
      if (r == ValueKind::Array) return compare_arrays(a.as_array(), b.as_array());
      break;
    // These kinds have no order even among themselves: none against none is a type error, not
    // Equal.
    case ValueKind::None:
    case ValueKind::Auto:
    case ValueKind::Color:
    case ValueKind::Gradient:
    case ValueKind::Tiling:
    case ValueKind::Symbol:
    case ValueKind::Bytes:
    case ValueKind::Label:
    case ValueKind::Content:
    case ValueKind::Styles:
    case ValueKind::Dict:
    case ValueKind::Func:
    case ValueKind::Args:
    case ValueKind::Type:
    case ValueKind::Module:
    case ValueKind::Dyn:
      break;
  }
  return type_error(a, b);
}

}  // namespace orvel::library
