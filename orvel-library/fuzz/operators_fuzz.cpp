// Every binary operator over two values decoded from the input: integers at
// the 64-bit edges, floats with NaN, infinities and -0.0, decimals at the
// 96-bit edge, measures, durations at the 64-bit edges and date-times at
// the ends of the year range. No operator may crash, trip UBSan or leave
// NaN in a measure result.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "orvel-library/foundations/operators.h"
#include "orvel-library/foundations/records.h"

using namespace orvel::library;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }
  int64_t i64() {
    static constexpr int64_t kEdges[] = {0, 1, -1, std::numeric_limits<int64_t>::max(),
                                         std::numeric_limits<int64_t>::min(), 86400, -86400};
    uint8_t pick = byte();
    if (pick < 7) return kEdges[pick];
    return static_cast<int64_t>(u64());
  }
  double f64() {
    static const double kEdges[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), 1e-300, 1e300, 1.0};
    uint8_t pick = byte();
    if (pick < 8) return kEdges[pick];
    uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A measure component: never NaN (the value model stores none), but
  // infinities and -0.0 stay.
  double part() {
    double v = f64();
    return std::isnan(v) ? 0.0 : v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

Datetime datetime(Input& in) {
  int32_t year = static_cast<int32_t>(in.byte() % 3 == 0 ? -9999 : in.byte() % 2 ? 9999 : 1970);
  unsigned month = 1 + in.byte() % 12, day = 1 + in.byte() % 28;
  unsigned hour = in.byte() % 24, minute = in.byte() % 60, second = in.byte() % 60;
  Datetime d;
  switch (in.byte() % 3) {
    case 0: d = Datetime::make_date(year, month, day); break;
    case 1: d = Datetime::make_time(hour, minute, second); break;
    default: d = Datetime::make_datetime(year, month, day, hour, minute, second); break;
  }
  if (d.has_time()) d.nanosecond = static_cast<uint32_t>(in.u64() % 1'000'000'000);
  return d;
}

Value decode(Input& in) {
  switch (in.byte() % 16) {
    case 0: return Value::integer(in.i64());
    case 1: return Value::float_(in.f64());
    case 2: {
      bool negative = in.byte() & 1;
      uint32_t scale = in.byte() % 29;
      unsigned __int128 magnitude = (static_cast<unsigned __int128>(1) << 96) - 1;
      if (in.byte() & 1) magnitude = static_cast<unsigned __int128>(in.u64()) << (in.byte() % 33);
      return Value::decimal(Decimal::from_parts(negative, scale, magnitude));
    }
    case 3: return Value::length(Length{in.part(), in.part()});
    case 4: return Value::angle(Angle{in.part()});
    case 5: return Value::ratio(Ratio{in.part()});
    case 6: return Value::relative(Rel{Length{in.part(), in.part()}, Ratio{in.part()}});
    case 7: return Value::fraction(Fr{in.part()});
    case 8: {
      int64_t seconds = in.i64();
      auto nanos = static_cast<int32_t>(in.u64() % 1'000'000'000);
      if (seconds < 0) nanos = -nanos;
      return Value::duration(Duration{seconds, nanos});
    }
    case 9: return Value::datetime(datetime(in));
    case 10: return Value::boolean(in.byte() & 1);
    case 11: return Value::str(in.byte() & 1 ? "ab" : "");
    case 12: return make_array({Value::integer(in.i64()), Value::float_(in.f64())});
    default: return Value::none();
  }
}

bool holds_nan(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Length: return std::isnan(v.as_length().abs) || std::isnan(v.as_length().em);
    case ValueKind::Angle: return std::isnan(v.as_angle().rad);
    case ValueKind::Ratio: return std::isnan(v.as_ratio().v);
    case ValueKind::Fraction: return std::isnan(v.as_fraction().v);
    case ValueKind::Relative: {
      Rel r = v.as_relative();
      return std::isnan(r.len.abs) || std::isnan(r.len.em) || std::isnan(r.ratio.v);
    }
    default: return false;
  }
}

// Repetition up to its cap (a gibibyte) is allowed and only costs memory
// and time; the fuzzer keeps to small counts.
bool is_large_repetition(BinaryOperator op, const Value& lhs, const Value& rhs) {
  if (op != BinaryOperator::Mul && op != BinaryOperator::MulAssign) return false;
  auto repeated = [](const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Array); };
  auto large = [](const Value& v) {
    return v.is(ValueKind::Int) && (v.as_int() > 1024 || v.as_int() < -1024);
  };
  return (repeated(lhs) && large(rhs)) || (large(lhs) && repeated(rhs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Value lhs = decode(in), rhs = decode(in);
  for (int op = 0; op < kBinaryOperators; ++op) {
    auto which = static_cast<BinaryOperator>(op);
    OperatorFn f = binary_operator_function(which);
    if (!f || is_large_repetition(which, lhs, rhs)) continue;
    auto r = f(Value(lhs), Value(rhs));  // each operator is handed copies of its own
    if (r && holds_nan(*r)) std::abort();
    if (!r && r.error().empty()) std::abort();
  }
  return 0;
}
