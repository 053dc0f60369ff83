/*
 * Turns a path or raw bytes into a value by parsing JSON, and writes values back out as JSON text.
 * Json::call takes the source argument, resolves it to loaded data and hands that to parse_loaded,
 * which refuses a byte-order mark, asks read_json_kept for the value and turns a read error into a
 * diagnostic placed in the source. JsonEncode runs the other way through encode_json and hangs in
 * the scope of Json. The parse cache is the one state that outlasts a call.
 */
#include <span>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/loading/serialize.h"
#include "orvel-library/text/load_path.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

namespace {

constexpr std::string_view kJsonSummary = "failed to parse JSON";

DiagList one_diagnostic(Diagnostic d) {
  DiagList list;
  list.push_back(std::move(d));
  return list;
}

// A document that reads one data file in every layout, or one compile after
// another over the same bytes, parses it once: the read is kept by the
// bytes' hash and ages with the other caches.
support::Result<Value, JsonReadError> read_json_kept(const ByteSource& source) {
  // Its maker read it already, from parts it keeps: nothing to read or hash.
  if (source.kind() == JsonText::kKind) return static_cast<const JsonText&>(source).value();
  // The whole Result is the cached type, so a failed parse can be kept as well as a value. The
  // error speaks of lines and columns in the bytes, and parse_loaded ties it to the source at
  // hand.
  static utils::MemoCache<support::Result<Value, JsonReadError>> cache("read_json");
  return utils::memoized(cache, bytes_hash(source), [&] { return read_json(source.bytes()); });
}

SourceResult<Value> parse_loaded(const LoadedData& data) {
  std::span<const uint8_t> bytes = data.data->bytes();
  // Tested before the reader runs, which would stop at the first byte with a bare "expected
  // value". The size comes first so that shorter data is not indexed.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    Diagnostic d = report_load_error(data, LoadErrorPosition::line_column(0, 0),
                                     reader_message(kJsonSummary, "unexpected Byte Order Mark"));
    return support::err(one_diagnostic(
        add_hints_to_diagnostic(std::move(d), {Str("JSON requires UTF-8 without a BOM")})));
  }
  auto value = read_json_kept(*data.data);
  if (value) return std::move(*value);
  const JsonReadError& e = value.error();
  // The reader counts lines and columns from one, a column of 0 meaning
  // nothing read on the line yet.
  auto pos = LoadErrorPosition::line_column(e.line - 1, e.column == 0 ? 0 : e.column - 1);
  return support::err(
      one_diagnostic(report_load_error(data, pos, reader_message(kJsonSummary, e.detail))));
}

struct JsonEncode {
  static constexpr NativeInfo info{.name = "encode",
                                   .title = "Encode JSON",
                                   .docs = "Encodes structured data into a JSON string.",
                                   .qualified_name = "json::encode"};
  static auto params() {
    return std::tuple{
        Positional<Value>{"value", "Value to be encoded."},
        NamedOr<bool>{"pretty", "Whether to pretty print the JSON with newlines and indentation.",
                      [] { return Value::boolean(true); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Str); }
  static SourceResult<Value> call(Call&, Value value, bool pretty) {
    return Value::str(Str(encode_json(value, pretty)));
  }
};

struct Json {
  static constexpr NativeInfo info{
      .name = "json",
      .title = "JSON",
      .docs =
          "Reads structured data from a JSON file.\n\nThe file must contain a valid JSON "
          "value, such as an object or array. JSON objects become dictionaries, arrays "
          "become arrays, strings strings, numbers integers or floats, booleans booleans "
          "and null becomes `none`.",
      .qualified_name = "json"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to a JSON file or raw JSON bytes.", source_arg_input, true}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static Scope* scope() {
    auto* s = new Scope();
    define_native(*s, "encode", native_record<JsonEncode>());
    return s;
  }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
    // Runs once the source has been taken, so whatever remains is surplus, and before the path is
    // resolved, so a stray argument is reported first.
    LW_TRY_VOID(args.reject_unused());
    LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
    return parse_loaded(data);
  }
};

}  // namespace

const FunctionRecord& json_function() { return native_record<Json>(); }
const FunctionRecord& json_encode_function() { return native_record<JsonEncode>(); }

}  // namespace orvel::library
