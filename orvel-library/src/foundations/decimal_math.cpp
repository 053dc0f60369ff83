#include "orvel-library/foundations/decimal_math.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "foundations/digits.h"

namespace orvel::library {

namespace {

using u128 = unsigned __int128;
constexpr u128 kLimit = kDecimalCoefficientLimit;

struct Pow10 {
  u128 v[39];
};
constexpr Pow10 make_pow10() {
  Pow10 t{};
  u128 x = 1;
  for (int i = 0; i < 39; ++i) {
    t.v[i] = x;
    if (i < 38) x *= 10;
  }
  return t;
}
constexpr Pow10 kPow10 = make_pow10();
constexpr uint64_t pow10_64(uint32_t k) { return static_cast<uint64_t>(kPow10.v[k]); }

// A 192-bit magnitude in three little-endian limbs: room for the product of
// two coefficients and for a coefficient raised by 28 places.
struct U192 {
  uint64_t w[3] = {0, 0, 0};

  static U192 of(u128 v) { return {{static_cast<uint64_t>(v), static_cast<uint64_t>(v >> 64), 0}}; }
  bool fits_u128() const { return w[2] == 0; }
  u128 low() const { return static_cast<u128>(w[1]) << 64 | w[0]; }
  bool fits_coefficient() const { return w[2] == 0 && low() < kLimit; }
  bool is_zero() const { return (w[0] | w[1] | w[2]) == 0; }

  // Only called where the product stays below 2^192.
  void mul_small(uint64_t m) {
    u128 carry = 0;
    for (uint64_t& limb : w) {
      u128 p = static_cast<u128>(limb) * m + carry;
      limb = static_cast<uint64_t>(p);
      carry = p >> 64;
    }
  }
  // Divides in place; returns the remainder.
  uint64_t div_small(uint64_t d) {
    u128 rem = 0;
    for (int i = 2; i >= 0; --i) {
      u128 cur = rem << 64 | w[i];
      w[i] = static_cast<uint64_t>(cur / d);
      rem = cur % d;
    }
    return static_cast<uint64_t>(rem);
  }
  void mul_pow10(uint32_t k) {
    while (k > 0) {
      uint32_t step = std::min<uint32_t>(k, 19);
      mul_small(pow10_64(step));
      k -= step;
    }
  }
  void add(const U192& o) {
    u128 carry = 0;
    for (int i = 0; i < 3; ++i) {
      u128 s = static_cast<u128>(w[i]) + o.w[i] + carry;
      w[i] = static_cast<uint64_t>(s);
      carry = s >> 64;
    }
  }
  // Requires *this >= o.
  void sub(const U192& o) {
    uint64_t borrow = 0;
    for (int i = 0; i < 3; ++i) {
      uint64_t x = w[i], y = o.w[i];
      uint64_t d = x - y - borrow;
      borrow = (x < y || (x == y && borrow)) ? 1 : 0;
      w[i] = d;
    }
  }
  void shl1() {
    w[2] = w[2] << 1 | w[1] >> 63;
    w[1] = w[1] << 1 | w[0] >> 63;
    w[0] <<= 1;
  }
  friend int cmp(const U192& a, const U192& b) {
    for (int i = 2; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
  }
};

// Both factors below 2^96, so the product stays below 2^192.
U192 mul_wide(u128 a, u128 b) {
  uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
  uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
  u128 p00 = static_cast<u128>(a0) * b0;
  u128 mid = static_cast<u128>(a0) * b1 + static_cast<u128>(a1) * b0;
  U192 r;
  r.w[0] = static_cast<uint64_t>(p00);
  u128 t = (p00 >> 64) + static_cast<uint64_t>(mid);
  r.w[1] = static_cast<uint64_t>(t);
  r.w[2] = static_cast<uint64_t>((mid >> 64) + static_cast<u128>(a1) * b1 + (t >> 64));
  return r;
}

// Zeros are kept without a sign, so that -0 and 0 hash alike.
inline Decimal make(bool negative, uint32_t scale, u128 magnitude) {
  Decimal d;
  d.flags = scale << 16 | (negative && magnitude != 0 ? 0x80000000u : 0);
  d.lo = static_cast<uint32_t>(magnitude);
  d.mid = static_cast<uint32_t>(magnitude >> 32);
  d.hi = static_cast<uint32_t>(magnitude >> 64);
  return d;
}

// Rounds m * 10^-scale into a decimal, ties to even: first the places beyond
// 28, then as many more as the coefficient needs to fit in 96 bits. Nothing
// when the integer part alone is too large.
std::optional<Decimal> fit(U192 m, uint32_t scale, bool negative) {
  if (scale <= kDecimalMaxScale && m.fits_coefficient()) return make(negative, scale, m.low());
  bool sticky = false;  // a non-zero digit below `last` was dropped
  int last = -1;        // the highest dropped digit, -1 before any
  auto drop_one = [&] {
    if (last > 0) sticky = true;
    last = static_cast<int>(m.div_small(10));
    --scale;
  };
  uint32_t must = scale > kDecimalMaxScale ? scale - kDecimalMaxScale : 0;
  if (must > 1) {
    // All but the rounding digit go in chunks; only whether they were zero counts.
    for (uint32_t k = must - 1; k > 0;) {
      uint32_t step = std::min<uint32_t>(k, 19);
      if (m.div_small(pow10_64(step)) != 0) sticky = true;
      k -= step;
      scale -= step;
    }
  }
  if (must >= 1) drop_one();
  while (!m.fits_coefficient()) {
    if (scale == 0) return std::nullopt;
    drop_one();
  }
  u128 q = m.low();
  if (last > 5 || (last == 5 && (sticky || (q & 1) != 0))) ++q;
  if (q == kLimit) {
    if (scale == 0) return std::nullopt;
    q = kLimit / 10 + 1;  // 2^96 / 10 ends in .6, which rounds up
    --scale;
  }
  return make(negative, scale, q);
}

U192 scaled(u128 magnitude, uint32_t places) {
  U192 x = U192::of(magnitude);
  x.mul_pow10(places);
  return x;
}

std::optional<Decimal> add_signed(const Decimal& a, bool b_negative, const Decimal& b) {
  uint32_t sa = a.scale(), sb = b.scale(), s = std::max(sa, sb);
  bool an = a.negative();
  if (s - sa <= 9 && s - sb <= 9) {
    // The common case: aligned, both stay below 2^126, so one 128-bit
    // addition or subtraction does.
    u128 x = a.magnitude(), y = b.magnitude();
    if (sa < s) x *= pow10_64(s - sa);
    if (sb < s) y *= pow10_64(s - sb);
    if (an == b_negative) {
      u128 sum = x + y;
      if (sum < kLimit) return make(an, s, sum);
      return fit(U192::of(sum), s, an);
    }
    if (x >= y) return fit(U192::of(x - y), s, an);
    return fit(U192::of(y - x), s, b_negative);
  }
  U192 x = scaled(a.magnitude(), s - sa), y = scaled(b.magnitude(), s - sb);
  if (an == b_negative) {
    x.add(y);
    return fit(x, s, an);
  }
  if (cmp(x, y) >= 0) {
    x.sub(y);
    return fit(x, s, an);
  }
  y.sub(x);
  return fit(y, s, b_negative);
}

// The largest k <= want with (q + 1) * 10^k <= 2^96: that many digits can
// surely be appended to q.
uint32_t room_for_digits(u128 q, uint32_t want) {
  uint32_t k = want;
  while (k > 0 && (q + 1) * kPow10.v[k] > kLimit) --k;
  return k;
}

// The remainder of x / y by shifting and subtracting (y non-zero).
U192 mod_wide(const U192& x, const U192& y) {
  U192 r;
  for (int bit = 191; bit >= 0; --bit) {
    r.shl1();
    r.w[0] |= (x.w[bit / 64] >> (bit % 64)) & 1;
    if (cmp(r, y) >= 0) r.sub(y);
  }
  return r;
}

char* write_digits(char* end, u128 v) {
  // Two 64-bit halves of at most 19 digits each keep the 128-bit division
  // out of the digit loop.
  uint64_t parts[3];
  int n = 0;
  constexpr uint64_t k19 = 10000000000000000000ull;
  do {
    parts[n++] = static_cast<uint64_t>(v % k19);
    v /= k19;
  } while (v != 0);
  char* p = end;
  for (int i = 0; i < n; ++i) {
    uint64_t x = parts[i];
    int written = 0;
    do {
      *--p = static_cast<char>('0' + x % 10);
      x /= 10;
      ++written;
    } while (x != 0);
    if (i + 1 < n)
      while (written++ < 19) *--p = '0';
  }
  return p;
}

void write_text(const Decimal& d, std::string& out, std::string_view minus) {
  char buf[48];
  char* end = buf + sizeof buf;
  char* p = write_digits(end, d.magnitude());
  uint32_t s = d.scale();
  if (d.negative() && d.magnitude() != 0) out += minus;
  if (s == 0) {
    out.append(p, end);
    return;
  }
  size_t len = static_cast<size_t>(end - p);
  if (len <= s) {
    out += "0.";
    out.append(s - len, '0');
    out.append(p, end);
    return;
  }
  out.append(p, len - s);
  out += '.';
  out.append(end - s, end);
}

}  // namespace

std::optional<Decimal> decimal_parse(std::string_view text) {
  const char* p = text.data();
  size_t i = 0, n = text.size();
  bool negative = false;
  if (n > 0 && (p[0] == '+' || p[0] == '-')) {
    negative = p[0] == '-';
    i = 1;
  }
  bool any_digit = false, point = false;
  uint32_t scale = 0;
  // Up to 19 digits (leading zeros counted) accumulate in 64 bits, eight at
  // a time where they come in runs; the rest in 128.
  uint64_t small = 0;
  uint32_t small_digits = 0;
  u128 c = 0;
  bool wide = false;
  while (i < n) {
    char ch = p[i];
    if (ch >= '0' && ch <= '9') {
      // A run of digits: whole chunks first (at most one failed try per
      // run), then one by one.
      uint64_t chunk;
      while (!wide && small_digits + 8 <= 19 && i + 8 <= n && digits::eight_digits(p + i, chunk)) {
        small = small * 100000000 + chunk;
        small_digits += 8;
        i += 8;
        if (point && (scale += 8) > kDecimalMaxScale) return std::nullopt;
      }
      for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(p[i] - '0');
        if (!wide && small_digits < 19) {
          small = small * 10 + digit;
          ++small_digits;
        } else {
          if (!wide) {
            c = small;
            wide = true;
          }
          c = c * 10 + digit;
          if (c >= kLimit) return std::nullopt;
        }
        if (point && ++scale > kDecimalMaxScale) return std::nullopt;
      }
      any_digit = true;
      continue;
    }
    if (ch == '_') {
      if (!any_digit) return std::nullopt;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
    ++i;
  }
  if (!any_digit) return std::nullopt;
  return make(negative, scale, wide ? c : small);
}

std::optional<Decimal> decimal_from_float(double x) {
  // The lossy division by five below could bring 2^96 itself back in range.
  if (!std::isfinite(x) || std::fabs(x) >= 0x1p96) return std::nullopt;
  uint64_t bits = std::bit_cast<uint64_t>(x);
  bool negative = (bits >> 63) != 0;
  int exp = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  if (exp == 0 && frac == 0) return make(false, 0, 0);
  u128 c = exp == 0 ? frac : frac | uint64_t{1} << 52;
  // x = c * 2^e = c * 10^e10 * 5^e5.
  int e = (exp == 0 ? 1 : exp) - 1075;
  int e10 = e, e5 = -e;
  while (e5 > 0) {
    if ((c & 1) == 0) {
      c >>= 1;
      ++e10;
    } else if (c * 5 < kLimit) {
      c *= 5;
    } else {
      c >>= 1;  // loses the low bit
      ++e10;
    }
    --e5;
  }
  while (e5 < 0) {
    if (c < kLimit / 2) {
      c <<= 1;
      --e10;
    } else {
      c /= 5;
    }
    ++e5;
  }
  for (; e10 > 0; --e10) {
    c *= 10;
    if (c >= kLimit) return std::nullopt;
  }
  for (; e10 < -static_cast<int>(kDecimalMaxScale); ++e10) {
    if (c < 10) return make(false, 0, 0);
    unsigned digit = static_cast<unsigned>(c % 10);
    c /= 10;
    if (digit >= 5) ++c;
  }
  return make(negative, static_cast<uint32_t>(-e10), c);
}

double decimal_to_float(const Decimal& d) {
  // Exact powers of ten up to 1e22, the nearest doubles above.
  static constexpr double kTens[29] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23,
                                       1e24, 1e25, 1e26, 1e27, 1e28};
  u128 c = d.magnitude();
  uint32_t s = d.scale();
  double magnitude;
  if (s == 0) {
    magnitude = static_cast<double>(c);
  } else {
    u128 p = kPow10.v[s];
    double f = static_cast<double>(c % p) / static_cast<double>(p);
    double g = static_cast<double>(c / p);
    magnitude = f == 0 ? g : std::round((g + f) * kTens[s]) / kTens[s];
  }
  return d.negative() ? -magnitude : magnitude;
}

std::optional<Decimal> decimal_add(const Decimal& a, const Decimal& b) {
  return add_signed(a, b.negative(), b);
}

std::optional<Decimal> decimal_sub(const Decimal& a, const Decimal& b) {
  return add_signed(a, !b.negative(), b);
}

std::optional<Decimal> decimal_mul(const Decimal& a, const Decimal& b) {
  bool negative = a.negative() != b.negative();
  uint32_t s = a.scale() + b.scale();
  u128 x = a.magnitude(), y = b.magnitude();
  if ((x >> 64) == 0 && (y >> 64) == 0) {
    u128 p = x * y;
    if (p < kLimit && s <= kDecimalMaxScale) return make(negative, s, p);
    return fit(U192::of(p), s, negative);
  }
  return fit(mul_wide(x, y), s, negative);
}

std::optional<Decimal> decimal_div(const Decimal& a, const Decimal& b) {
  u128 den = b.magnitude();
  if (den == 0) return std::nullopt;
  bool negative = a.negative() != b.negative();
  int scale = static_cast<int>(a.scale()) - static_cast<int>(b.scale());
  u128 num = a.magnitude();
  if (num == 0) return make(false, static_cast<uint32_t>(std::max(scale, 0)), 0);
  u128 q = num / den, r = num % den;
  const int kept_scale = std::max(scale, 0);
  // Append quotient digits, up to 9 at a time (r < 2^96, so r * 10^9 fits),
  // until the division is exact, 28 places are reached or q is full. A
  // negative scale must be worked off completely.
  while (scale < 0 || (r != 0 && scale < static_cast<int>(kDecimalMaxScale))) {
    uint32_t want = static_cast<uint32_t>(
        std::min(scale < 0 ? -scale : static_cast<int>(kDecimalMaxScale) - scale, 9));
    uint32_t k = room_for_digits(q, want);
    u128 rr, next;
    if (k < want) {
      // One digit more may still fit, depending on the digits themselves.
      u128 rr1 = r * kPow10.v[k + 1];
      u128 next1 = q * kPow10.v[k + 1] + rr1 / den;
      if (next1 < kLimit) {
        k += 1;
        rr = rr1;
        next = next1;
      } else {
        rr = r * kPow10.v[k];
        next = q * kPow10.v[k] + rr / den;
      }
    } else {
      rr = r * kPow10.v[k];
      next = q * kPow10.v[k] + rr / den;
    }
    if (k == 0) {
      if (scale < 0) return std::nullopt;
      break;
    }
    q = next;
    r = rr % den;
    scale += static_cast<int>(k);
  }
  if (r == 0) {
    // Exact: the zeros that whole chunks of digits appended go again.
    while (scale > kept_scale && q % 10 == 0) {
      q /= 10;
      --scale;
    }
    return make(negative, static_cast<uint32_t>(scale), q);
  }
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  if (q == kLimit) {
    if (scale == 0) return std::nullopt;
    q = kLimit / 10 + 1;
    --scale;
  }
  return make(negative, static_cast<uint32_t>(scale), q);
}

std::optional<Decimal> decimal_rem(const Decimal& a, const Decimal& b) {
  if (b.magnitude() == 0) return std::nullopt;
  uint32_t s = std::max(a.scale(), b.scale());
  U192 x = scaled(a.magnitude(), s - a.scale()), y = scaled(b.magnitude(), s - b.scale());
  U192 r;
  if (x.fits_u128() && y.fits_u128())
    r = U192::of(x.low() % y.low());
  else
    r = mod_wide(x, y);
  // |r| is below both aligned operands, and one of them is an unscaled
  // coefficient, so r always fits.
  return make(a.negative(), s, r.low());
}

std::optional<Decimal> decimal_pow(const Decimal& a, int64_t n) {
  uint64_t e = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  Decimal result = decimal_from_int(1), base = a;
  while (e != 0) {
    if (e & 1) {
      auto r = decimal_mul(result, base);
      if (!r) return std::nullopt;
      result = *r;
    }
    e >>= 1;
    if (e != 0) {
      auto sq = decimal_mul(base, base);
      if (!sq) return std::nullopt;
      base = *sq;
    }
  }
  if (n >= 0) return result;
  if (decimal_is_zero(result)) return std::nullopt;
  return decimal_div(decimal_from_int(1), result);
}

Decimal decimal_trunc(const Decimal& d) {
  return make(d.negative(), 0, d.magnitude() / kPow10.v[d.scale()]);
}

namespace {

// Truncation, one more in magnitude when a discarded digit was not zero and
// the sign is the one that rounds away.
Decimal round_integral(const Decimal& d, bool away_when_negative) {
  u128 p = kPow10.v[d.scale()];
  u128 q = d.magnitude() / p;
  if (d.magnitude() % p != 0 && d.negative() == away_when_negative) ++q;
  return make(d.negative(), 0, q);
}

}  // namespace

Decimal decimal_floor(const Decimal& d) { return round_integral(d, true); }

Decimal decimal_ceil(const Decimal& d) { return round_integral(d, false); }

Decimal decimal_fract(const Decimal& d) {
  return make(d.negative(), d.scale(), d.magnitude() % kPow10.v[d.scale()]);
}

Decimal decimal_round(const Decimal& d, uint32_t places) {
  uint32_t s = d.scale();
  if (places >= s) return d;
  u128 p = kPow10.v[s - places];
  u128 q = d.magnitude() / p, r = d.magnitude() % p;
  if (r >= p - r) ++q;  // half or more: away from zero
  return make(d.negative(), places, q);
}

std::optional<int64_t> decimal_to_i64(const Decimal& d) {
  u128 t = d.magnitude() / kPow10.v[d.scale()];
  constexpr u128 kMaxPositive = static_cast<u128>(INT64_MAX);
  if (d.negative()) {
    if (t > kMaxPositive + 1) return std::nullopt;
    return static_cast<int64_t>(0 - static_cast<uint64_t>(t));
  }
  if (t > kMaxPositive) return std::nullopt;
  return static_cast<int64_t>(t);
}

Decimal decimal_negate(const Decimal& d) { return make(!d.negative(), d.scale(), d.magnitude()); }

Decimal decimal_abs(const Decimal& d) { return make(false, d.scale(), d.magnitude()); }

bool decimal_is_zero(const Decimal& d) { return d.magnitude() == 0; }

int decimal_compare(const Decimal& a, const Decimal& b) {
  bool az = decimal_is_zero(a), bz = decimal_is_zero(b);
  if (az && bz) return 0;
  bool an = !az && a.negative(), bn = !bz && b.negative();
  if (an != bn) return an ? -1 : 1;
  int c;
  uint32_t sa = a.scale(), sb = b.scale();
  if (sa == sb) {
    u128 x = a.magnitude(), y = b.magnitude();
    c = x < y ? -1 : x > y ? 1 : 0;
  } else {
    uint32_t s = std::max(sa, sb);
    c = cmp(scaled(a.magnitude(), s - sa), scaled(b.magnitude(), s - sb));
  }
  return an ? -c : c;
}

void decimal_display(const Decimal& d, std::string& out) { write_text(d, out, "\u2212"); }

void decimal_plain_text(const Decimal& d, std::string& out) { write_text(d, out, "-"); }

}  // namespace orvel::library
