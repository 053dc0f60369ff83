// What the data readers share: the source argument, the conversion of
// parsed data items into values, the datetime convention of one-entry
// dictionaries, data that must be text, and the form of reader messages.
//
// Contract: a reader takes its source with `expect_source_arg`, rejects
// leftover arguments, loads with `resolve_load_path`, parses through
// `ValueVisitor` and turns a failure into one diagnostic with
// `report_load_error` (diag/load_error.h). Every reader message reads
// "summary (detail)", so that it ends with ")".
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/diag/load_error.h"
#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

// The first positional argument (named ones are skipped), removed and cast
// to a path, text or bytes; "missing argument: source" when there is none.
SourceResult<Spanned<LoadSource>> expect_source_arg(Args& args);
// What a source parameter accepts: a path, a string or bytes.
CastInfo source_arg_input();

// The conversion of parsed items into values, the same for every format.
struct ValueVisitor {
  static constexpr std::string_view kExpected = "a Orvel value";
  static Value none() { return Value::none(); }
  static Value boolean(bool b) { return Value::boolean(b); }
  static Value i64(int64_t n) { return Value::integer(n); }
  // Beyond i64: the nearest double.
  static Value u64(uint64_t n);
  static Value i128(__int128 n);
  static Value u128(unsigned __int128 n);
  static Value f64(double x) { return Value::float_(x); }
  static Value str(std::string_view s) { return Value::str(Str(s)); }
  static Value bytes(std::span<const uint8_t> b);
  static Value seq(EcoVec<Value> items) { return Value::array(std::move(items)); }
  // The entries inserted in data order (a repeated key keeps its first
  // place and takes the last value), then read as a datetime if they are one.
  static Value map(OrderedMap<Value> entries);
  // As `map`, over entries already inserted in the record of the value.
  static Value record(Rc<DictRecord> record);
  // "invalid type: enum, expected a Orvel value"
  static Str enum_error();
};

// The key of the one-entry map that stands for a datetime.
inline constexpr std::string_view kTomlDatetimeKey = "$__toml_private_datetime";

// A one-entry map from "$__toml_private_datetime" to "YYYY-MM-DDTHH:MM:SS"
// (with or without a trailing "Z", which is dropped), "YYYY-MM-DD" or
// "HH:MM:SS" naming a real date and time.
std::optional<Datetime> datetime_from_toml_dict(const OrderedMap<Value>& dict);

// "summary (detail)".
Str reader_message(std::string_view summary, std::string_view detail);

// The data as UTF-8 text, or "failed to convert to string (file is not valid
// UTF-8)" over the first invalid sequence.
support::Result<std::string_view, Diagnostic> loaded_to_str(const LoadedData& data);

}  // namespace orvel::library
