// calc.fact, perm, binom, gcd, lcm, even and odd: 64-bit integers only,
// every overflow an error.
#include <climits>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"

namespace orvel::library {

namespace {

// Products are formed in 64 unsigned bits; the result must stay below 2^63.
SourceResult<Value> checked_result(std::optional<uint64_t> r, SpanBits call) {
  // Catches two cases: a product that overflowed 64 unsigned bits, and one that fits them but not
  // an int64_t. perm(4000000000, 2) is the second kind, at about 1.6e19.
  if (!r || *r > static_cast<uint64_t>(INT64_MAX)) return support::err(calc_error(call, kTooLarge));
  return Value::integer(static_cast<int64_t>(*r));
}

// from × (from + 1) × ... × to; 1 when from > to.
std::optional<uint64_t> product(uint64_t from, uint64_t to) {
  // The empty product is 1, which gives fact(0) = 1 through product(1, 0) and perm(5, 0) = 1
  // through product(6, 5).
  uint64_t r = 1;
  for (uint64_t i = from; i <= to; ++i) {
    // Stopping at the first overflow also bounds the loop for large inputs: a factorial gives up
    // at factor 21, since 20! is the last to fit.
    if (__builtin_mul_overflow(r, i, &r)) return std::nullopt;
    // Without this, ++i would wrap to 0 and the loop condition would hold forever.
    if (i == UINT64_MAX) break;
  }
  return r;
}

struct Fact {
  static constexpr NativeInfo info{
      .name = "fact",
      .title = "Factorial",
      .docs = "Calculates the factorial of a number.\n\n```example\n#calc.fact(5)\n```",
      .qualified_name = "fact",
  };
  static auto params() {
    return std::tuple{Positional<uint64_t>{
        "number", "The number whose factorial to calculate. Must be non-negative."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, uint64_t number) {
    // The unsigned parameter type leaves no negative numbers to handle here. fact(5) multiplies 1
    // to 5 and gives 120.
    return checked_result(product(1, number), c.span);
  }
};

// These two descriptions are shared by the parameters of perm and binom.
constexpr std::string_view kChooseFromDocs =
    "The value of $n$: The number of items to choose from. Must be non-negative.";
constexpr std::string_view kChooseDocs =
    "The value of $k$: The number of items to choose. Must be non-negative.";

struct Perm {
  static constexpr NativeInfo info{
      .name = "perm",
      .title = "Permutation",
      .docs =
          "Calculates a permutation.\n\nReturns the `k`-permutation of `n`, or the number of "
          "ways to choose `k` items from a set of `n` with regard to order: $n!/(n-k)!$ for "
          "$k <= n$ and 0 for $k > n$.\n\n```example\n$ \"perm\"(n, k) &= n!/((n - k)!) \\\n"
          "  \"perm\"(5, 3) &= #calc.perm(5, 3) $\n```",
      .qualified_name = "perm",
  };
  static auto params() {
    return std::tuple{Positional<uint64_t>{"base", kChooseFromDocs},
                      Positional<uint64_t>{"numbers", kChooseDocs}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, uint64_t base, uint64_t numbers) {
    // Must come before the subtraction below, which would wrap around in unsigned arithmetic.
    if (numbers > base) return Value::integer(0);
    // Multiplies only the top factors instead of dividing two factorials: perm(5, 3) is 3 × 4 × 5
    // = 60. So perm(30, 2) = 870 succeeds although 30! would overflow.
    return checked_result(product(base - numbers + 1, base), c.span);
  }
};

struct Binom {
  static constexpr NativeInfo info{
      .name = "binom",
      .title = "Binomial",
      .docs =
          "Calculates a binomial coefficient.\n\nReturns the `k`-combination of `n`, or the "
          "number of ways to choose `k` items from a set of `n` without regard to order: "
          "$n!/(k!(n-k)!)$ for $0 <= k <= n$ and 0 otherwise.\n\n```example\n"
          "#calc.binom(10, 5)\n```",
      .qualified_name = "binom",
  };
  static auto params() {
    return std::tuple{Positional<uint64_t>{"n", kChooseFromDocs},
                      Positional<uint64_t>{"k", kChooseDocs}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, uint64_t n, uint64_t k) {
    // Also protects n - k in the next line from wrapping.
    if (k > n) return Value::integer(0);
    // Choosing k items is the same as leaving out n - k, so the smaller count gives the same
    // result in fewer rounds: binom(10, 8) runs two rounds, not eight.
    k = std::min(k, n - k);
    uint64_t r = 1;
    // Multiplying before dividing keeps every step exact; it also fails on
    // an intermediate product that overflows though the result would fit.
    for (uint64_t i = 1; i <= k; ++i) {
      if (__builtin_mul_overflow(r, n - i + 1, &r)) return checked_result(std::nullopt, c.span);
      // After round i, r equals binom(n, i), so this division leaves no remainder. For n = 10 and
      // k = 5, r runs through 10, 45, 120, 210 and 252.
      r /= i;
    }
    return checked_result(r, c.span);
  }
};

// Euclid on signed values; nothing where a step or the magnitude leaves the
// 64-bit range (the smallest integer by -1, or as the result).
std::optional<int64_t> gcd_of(int64_t a, int64_t b) {
  while (b != 0) {
    // Must precede the remainder, which is undefined for this pair.
    if (a == INT64_MIN && b == -1) return std::nullopt;
    int64_t r = a % b;
    a = b;
    b = r;
  }
  if (a == INT64_MIN) return std::nullopt;
  // Remainders take the sign of the dividend, so a can end up negative: 4 and -2 stop at -2 and
  // return 2. When both inputs are 0 the loop is skipped and the result is 0.
  return a < 0 ? -a : a;
}

struct Gcd {
  static constexpr NativeInfo info{
      .name = "gcd",
      .title = "Greatest Common Divisor",
      .docs =
          "Calculates the greatest common divisor of two integers.\n\nThis will error if "
          "the result of integer division would be larger than the maximum 64-bit signed "
          "integer.\n\n```example\n#calc.gcd(7, 42)\n```",
      .qualified_name = "gcd",
  };
  static auto params() {
    return std::tuple{Positional<int64_t>{"a", "The first integer."},
                      Positional<int64_t>{"b", "The second integer."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, int64_t a, int64_t b) {
    auto g = gcd_of(a, b);
    if (!g) return support::err(calc_error(c.span, kTooLarge));
    return Value::integer(*g);
  }
};

struct Lcm {
  static constexpr NativeInfo info{
      .name = "lcm",
      .title = "Least Common Multiple",
      .docs =
          "Calculates the least common multiple of two integers.\n\n```example\n"
          "#calc.lcm(96, 13)\n```",
      .qualified_name = "lcm",
  };
  static auto params() {
    return std::tuple{Positional<int64_t>{"a", "The first integer."},
                      Positional<int64_t>{"b", "The second integer."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, int64_t a, int64_t b) {
    auto too_large = [&] { return support::err(calc_error(c.span, kTooLarge)); };
    // Equal inputs need no division, and this branch must stay ahead of it: for two zeros the
    // divisor *g would be 0.
    if (a == b) {
      if (a == INT64_MIN) return too_large();
      return Value::integer(a < 0 ? -a : a);
    }
    auto g = gcd_of(a, b);
    if (!g) return too_large();
    int64_t r;
    // Here a and b differ, so at least one is nonzero and *g is positive. Dividing first keeps the
    // product small: 4 and 6 give 4 / 2 × 6 = 12. A product of INT64_MIN is refused because the
    // next line could not negate it. A single zero input gives 0.
    if (__builtin_mul_overflow(a / *g, b, &r) || r == INT64_MIN) return too_large();
    return Value::integer(r < 0 ? -r : r);
  }
};

// One body serves both functions; Odd selects the wording and the low bit that counts as a match.
template <bool Odd>
struct Parity {
  static constexpr NativeInfo info{
      .name = Odd ? "odd" : "even",
      .title = Odd ? "Odd" : "Even",
      .docs = Odd ? "Determines whether an integer is odd.\n\n```example\n#calc.odd(4) \\\n"
                    "#calc.odd(5)\n```"
                  : "Determines whether an integer is even.\n\n```example\n#calc.even(4) \\\n"
                    "#calc.even(5)\n```",
      .qualified_name = Odd ? "odd" : "even",
  };
  static auto params() {
    return std::tuple{Positional<int64_t>{
        "value", Odd ? "The number to check for oddness." : "The number to check for evenness."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bool); }
  static SourceResult<Value> call(Call&, int64_t value) {
    // The low bit is 1 for odd negative numbers too, whereas -3 % 2 is -1 and would fail a
    // comparison with 1. So -3 gives true for odd and false for even.
    return Value::boolean(((static_cast<uint64_t>(value) & 1) != 0) == Odd);
  }
};

}  // namespace

const FunctionRecord& calc_fact() { return native_record<Fact>(); }
const FunctionRecord& calc_perm() { return native_record<Perm>(); }
const FunctionRecord& calc_binom() { return native_record<Binom>(); }
const FunctionRecord& calc_gcd() { return native_record<Gcd>(); }
const FunctionRecord& calc_lcm() { return native_record<Lcm>(); }
// The two instantiations are distinct types, so even and odd each get a record of their own.
const FunctionRecord& calc_even() { return native_record<Parity<false>>(); }
const FunctionRecord& calc_odd() { return native_record<Parity<true>>(); }

}  // namespace orvel::library
