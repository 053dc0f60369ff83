/*
 * Holds what the data readers share: taking the source argument, turning parsed numbers, bytes and
 * maps into values, and wording load errors. Maps pass through a check that turns a one-entry
 * dictionary with the TOML datetime key into a real datetime. The date and time helpers check only
 * the front of their text, so their caller decides which lengths and endings are allowed.
 */
#include "orvel-library/loading/reader.h"

#include "../diag/utf8_units.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/datetime.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace {

// Reads exactly `digits` decimal digits at s[at].
bool read_digits(std::string_view s, size_t at, size_t digits, unsigned& out) {
  // Callers can pass any text, since the length is checked before a byte is read. On failure `out`
  // may hold a partial number.
  if (at + digits > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + static_cast<unsigned>(s[i] - '0');
  }
  return true;
}

bool read_date(std::string_view s, unsigned& y, unsigned& m, unsigned& d) {
  // The size test guards the fixed positions after it, and the calendar check comes last because
  // it needs all three numbers.
  return s.size() >= 10 && read_digits(s, 0, 4, y) && s[4] == '-' && read_digits(s, 5, 2, m) &&
         s[7] == '-' && read_digits(s, 8, 2, d) && date_is_valid(static_cast<int32_t>(y), m, d);
}

bool read_time(std::string_view s, unsigned& h, unsigned& mi, unsigned& sec) {
  // A second of 60 is refused, so a leap second does not read as a time.
  return s.size() >= 8 && read_digits(s, 0, 2, h) && s[2] == ':' && read_digits(s, 3, 2, mi) &&
         s[5] == ':' && read_digits(s, 6, 2, sec) && h <= 23 && mi <= 59 && sec <= 59;
}

}  // namespace

SourceResult<Spanned<LoadSource>> expect_source_arg(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name) continue;
    // Taken out of the list, so that a later check for unused arguments does not see it. Named
    // arguments are skipped and stay.
    Arg arg = args.items.remove(i);
    auto source = load_source_from_value(std::move(arg.value));
    if (!source) return support::err(hinted_error_at(arg.value_span, std::move(source).error()));
    return Spanned<LoadSource>{std::move(*source), arg.value_span};
  }
  return support::err(args.missing_argument_error("source"));
}

CastInfo source_arg_input() {
  return cast_info_union(CastInfo::type(Type{&path_type_record()}) + CastInfo::of(ValueKind::Str),
                         CastInfo::of(ValueKind::Bytes));
}

Value ValueVisitor::u64(uint64_t n) {
  // Integers are signed 64-bit, so 9223372036854775807 stays exact while one more becomes a float.
  // Floats this large are rounded to the nearest double.
  if (n <= static_cast<uint64_t>(INT64_MAX)) return Value::integer(static_cast<int64_t>(n));
  return Value::float_(static_cast<double>(n));
}

Value ValueVisitor::i128(__int128 n) {
  // Both ends are tested here, as a value below INT64_MIN has to become a float too.
  if (n >= INT64_MIN && n <= INT64_MAX) return Value::integer(static_cast<int64_t>(n));
  return Value::float_(static_cast<double>(n));
}

Value ValueVisitor::u128(unsigned __int128 n) {
  if (n <= static_cast<unsigned __int128>(INT64_MAX))
    return Value::integer(static_cast<int64_t>(n));
  return Value::float_(static_cast<double>(n));
}

Value ValueVisitor::bytes(std::span<const uint8_t> b) {
  return bytes_of_vector(std::vector<uint8_t>(b.begin(), b.end()));
}

Value ValueVisitor::map(OrderedMap<Value> entries) {
  if (auto when = datetime_from_toml_dict(entries)) return Value::datetime(*when);
  return make_dict(std::move(entries));
}

Value ValueVisitor::record(Rc<DictRecord> record) {
  // Checked before the record is moved; when it is no datetime, the record is handed on without
  // building a new dictionary.
  if (auto when = datetime_from_toml_dict(record->map)) return Value::datetime(*when);
  return Value::dict(std::move(record));
}

Str ValueVisitor::enum_error() {
  return Str("invalid type: enum, expected " + std::string(kExpected));
}

std::optional<Datetime> datetime_from_toml_dict(const OrderedMap<Value>& dict) {
  if (dict.size() != 1) return std::nullopt;
  const auto& entry = dict.entries()[0];
  if (entry.key.view() != kTomlDatetimeKey || !entry.value.is(ValueKind::Str)) return std::nullopt;
  std::string_view s = entry.value.as_str().view();
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (read_date(s, y, mo, d)) {
    if (s.size() == 10) return Datetime::make_date(static_cast<int32_t>(y), mo, d);
    // The text has at least 11 bytes here, so `substr` cannot throw. With exactly 11 the rest is
    // empty and `read_time` refuses it.
    std::string_view rest = s.substr(11);
    if (s[10] != 'T' || !read_time(rest, h, mi, sec)) return std::nullopt;
    // "2024-05-01T12:30:00Z" leaves a rest of 9 bytes ending in Z and gives the same datetime as
    // without the Z. Fractions and numeric offsets match neither length, and the map stays a
    // dictionary.
    if (rest.size() == 8 || (rest.size() == 9 && rest[8] == 'Z'))
      return Datetime::make_datetime(static_cast<int32_t>(y), mo, d, h, mi, sec);
    return std::nullopt;
  }
  if (s.size() == 8 && read_time(s, h, mi, sec)) return Datetime::make_time(h, mi, sec);
  return std::nullopt;
}

Str reader_message(std::string_view summary, std::string_view detail) {
  std::string out;
  // The 3 is for the space and the two parentheses.
  out.reserve(summary.size() + detail.size() + 3);
  out.append(summary).append(" (").append(detail).append(")");
  return Str(out);
}

support::Result<std::string_view, Diagnostic> loaded_to_str(const LoadedData& data) {
  // The view owns no bytes, so the loaded data must outlive it.
  if (std::optional<std::string_view> text = data.data->text()) return *text;
  std::span<const uint8_t> b = data.data->bytes();
  auto failure = utf8_units::first_failure(b.data(), b.size());
  // The error covers the bytes that failed: with 2 valid bytes and an error length of 1, the range
  // is 2 to 3.
  size_t v = failure ? failure->valid_up_to : 0, n = failure ? failure->error_len : 0;
  return support::err(
      report_load_error(data, LoadErrorPosition::range(saturate_u32(v), saturate_u32(v + n)),
                        reader_message("failed to convert to string", "file is not valid UTF-8")));
}

}  // namespace orvel::library
