#include <algorithm>
#include <cstring>
#include <optional>

#include "../diag/utf8_units.h"
#include "csv_reader.h"
#include "named_listed.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/reader.h"
#include "orvel-library/text/load_path.h"
#include "text_runs.h"

namespace orvel::library {

namespace {

constexpr std::string_view kCsvSummary = "failed to parse CSV";

CastInfo delimiter_input() { return CastInfo::of(ValueKind::Str); }
CastInfo row_type_input() { return CastInfo::of(ValueKind::Type); }

// Every named argument `name`, each read in turn; the last one wins and the
// first failure ends the call at its value.
template <class T, class Read>
SourceResult<T> take_each_named(Args& args, std::string_view name, T value, Read read) {
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    Arg arg = args.items.remove(i);
    HintedResult<T> r = read(std::move(arg.value));
    if (!r) return support::err(hinted_error_at(arg.value_span, std::move(r).error()));
    value = std::move(*r);
  }
  return value;
}

HintedResult<uint8_t> read_delimiter(Value v) {
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(delimiter_input(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  std::string_view s = text.view();
  auto bytes = reinterpret_cast<const uint8_t*>(s.data());
  if (s.empty()) return support::err(hinted(Str("expected exactly one character")));
  auto unit = utf8_units::next_unit(bytes, s.size());
  if (unit.len != s.size()) return support::err(hinted(Str("expected exactly one character")));
  if (bytes[0] >= 0x80) return support::err(hinted(Str("delimiter must be an ASCII character")));
  return bytes[0];
}

// True for dictionary rows.
HintedResult<bool> read_row_type(Value v) {
  if (!v.is(ValueKind::Type)) return support::err(cast_mismatch_error(row_type_input(), v));
  const TypeRecord* t = v.as_type().record;
  if (t == &type_record_of(ValueKind::Array)) return false;
  if (t == &type_record_of(ValueKind::Dict)) return true;
  return support::err(hinted(Str("expected `array` or `dictionary`")));
}

DiagList csv_error(const LoadedData& data, size_t offset, std::string_view detail) {
  uint32_t at = saturate_u32(offset);
  DiagList list;
  list.push_back(report_load_error(data, LoadErrorPosition::range(at, at),
                                   reader_message(kCsvSummary, detail)));
  return list;
}

bool valid_utf8(std::string_view s) {
  return !utf8_units::first_failure(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// The records there are, give or take the lines that only a CR ends: the
// row list is sized once instead of growing (and moving every row) as it
// fills. Empty lines are not counted, so a run of them reserves nothing.
// The LFs of [p, to) are counted, looking past `to` as far as `end`.
size_t line_count(const uint8_t* p, const uint8_t* to, const uint8_t* end) {
  size_t lines = 0;
  while (p != to) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(to - p));
    if (!lf) break;
    p = static_cast<const uint8_t*>(lf) + 1;
    if (p != end && *p != '\n' && *p != '\r') ++lines;
  }
  return lines;
}

// True when every byte is ASCII, the usual case, which needs no decoding:
// four words are joined at a time and tested once at the end.
bool all_ascii(const uint8_t* p, size_t n) {
  uint64_t joined = 0;
  size_t i = 0;
  auto word = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, p + at, 8);
    return w;
  };
  for (; n - i >= 32; i += 32) joined |= word(i) | word(i + 8) | word(i + 16) | word(i + 24);
  for (; i < n; ++i) joined |= p[i];
  return (joined & 0x8080808080808080u) == 0;
}

struct Survey {
  bool well_formed;  // as UTF-8
  size_t lines;
};

// The data's UTF-8 check and its line count, a chunk at a time: the count
// reads each chunk from the cache the check has just filled instead of
// making a second pass through memory.
Survey survey(std::span<const uint8_t> data) {
  constexpr size_t kChunk = 16 << 10;
  const uint8_t* p = data.data();
  const uint8_t* end = p + data.size();
  Survey out{true, 1};
  while (p != end) {
    const uint8_t* to = end - p > static_cast<ptrdiff_t>(kChunk) ? p + kChunk : end;
    // A chunk ends before a character's first byte, so the text is
    // well-formed exactly when every chunk is.
    while (to != end && (*to & 0xC0) == 0x80) ++to;
    const size_t n = static_cast<size_t>(to - p);
    if (out.well_formed) out.well_formed = all_ascii(p, n) || !utf8_units::first_failure(p, n);
    out.lines += line_count(p, to, end);
    p = to;
  }
  return out;
}

// A field's text. Most fields are bytes of the data, which lasts the read,
// and may share the text of an equal field met before; a quoted field with
// its doubled quotes folded lies in a buffer of the reader's own.
struct FieldTexts {
  std::span<const uint8_t> data;
  TextRuns runs;

  Str text(std::string_view field) {
    const auto at = reinterpret_cast<uintptr_t>(field.data());
    const auto from = reinterpret_cast<uintptr_t>(data.data());
    const bool in_data = at >= from && at - from <= data.size();
    return in_data ? runs.lasting_text(field) : runs.text(field);
  }
};

// A row under the header, its record holding its entries; a repeated
// header name keeps its first place and takes the later field.
Value dict_row(DictRecordRun& records, FieldTexts& texts, const std::vector<Str>& header,
               const std::vector<std::string_view>& fields) {
  Rc<DictRecord> record = records.next();
  for (size_t i = 0; i < fields.size(); ++i)
    record->map.insert(header[i], Value::str(texts.text(fields[i])));
  return Value::dict(std::move(record));
}

// Rows to a block of the row runs, about 48 KiB of them. Blocks of the
// usual few dozen rows are small enough for the allocator to hand out from
// pages spread over its memory, and the read, then the free, walks them out
// of order, a miss in the TLB and the cache for each; blocks this large lie
// in long stretches that are written and read back in order.
size_t rows_per_block(size_t row_bytes) {
  constexpr size_t kBlockBytes = 48 << 10;
  return std::max(utils::BlockRun::kBlockPlaces, kBlockBytes / std::max<size_t>(row_bytes, 1));
}

SourceResult<Value> read_rows(const LoadedData& data, uint8_t delimiter, bool dictionaries) {
  CsvReader reader(data.data->bytes(), delimiter);
  // Fields split well-formed text at ASCII bytes, so they are all well-formed
  // when the whole is; only data that is not needs each field checked.
  const Survey surveyed = survey(data.data->bytes());
  const bool check_fields = !surveyed.well_formed;
  CsvReader::Record record;
  CsvReader::UnequalLengths unequal{};
  std::vector<Str> header;
  auto unequal_error = [&](size_t line) {
    return csv_error(data, unequal.offset,
                     "found " + std::to_string(unequal.found) + " instead of " +
                         std::to_string(unequal.expected) + " fields in line " +
                         std::to_string(line));
  };
  if (dictionaries) {
    CsvReader::Step step = reader.next(record, unequal);
    if (step == CsvReader::Step::Unequal) return support::err(unequal_error(1));
    if (step == CsvReader::Step::Record) {
      for (std::string_view f : record.fields) {
        if (!valid_utf8(f))
          return support::err(csv_error(data, record.offset, "file is not valid UTF-8"));
        header.emplace_back(f);
      }
    }
  }
  EcoVec<Value> rows;
  const size_t lines = surveyed.lines;
  rows.reserve(lines);
  // Every record has the first one's field count, so the rows are all one
  // size and come a few dozen to an allocation. A header row counted among
  // the lines only leaves one more row unmade.
  // A dictionary row's entries hold a key and a value each.
  DictRecordRun records(dictionaries ? header.size() : 0, dictionaries ? lines : 0,
                        rows_per_block(header.size() * (sizeof(Str) + sizeof(Value))));
  std::optional<EcoVec<Value>::Run> row_buffers;
  FieldTexts texts{data.data->bytes(), {}};
  for (size_t index = 0;; ++index) {
    CsvReader::Step step = reader.next(record, unequal);
    if (step == CsvReader::Step::End) break;
    size_t line = index + (dictionaries ? 2 : 1);
    if (step == CsvReader::Step::Unequal) return support::err(unequal_error(line));
    if (check_fields)
      for (std::string_view f : record.fields)
        if (!valid_utf8(f))
          return support::err(csv_error(data, record.offset, "file is not valid UTF-8"));
    // Each row is made in its slot of the list: a row value built aside and
    // moved in would be read back whole right after its words were stored.
    rows.append_made(1, [&](size_t) {
      if (dictionaries) return dict_row(records, texts, header, record.fields);
      if (!row_buffers)
        row_buffers.emplace(record.fields.size(), lines,
                            rows_per_block(record.fields.size() * sizeof(Value)));
      EcoVec<Value> row = row_buffers->next();
      row.append_made(record.fields.size(),
                      [&](size_t i) { return Value::str(texts.text(record.fields[i])); });
      return Value::array(std::move(row));
    });
  }
  return Value::array(std::move(rows));
}

struct Csv {
  static constexpr NativeInfo info{
      .name = "csv",
      .title = "CSV",
      .docs =
          "Reads structured data from a CSV file.\n\nThe CSV file will be read and parsed "
          "into a 2-dimensional array of strings: each row in the CSV file will be "
          "represented as an array of strings, and all rows will be collected into a "
          "single array. Header rows will not be stripped.",
      .qualified_name = "csv"};
  static constexpr bool kReadsArgs = true;
  static auto params() {
    return std::tuple{
        Listed{"source", "A path to a CSV file or raw CSV bytes.", source_arg_input, true},
        NamedListed{"delimiter",
                    "The delimiter that separates columns in the CSV file. Must be a single "
                    "ASCII character.",
                    delimiter_input, [] { return Value::str(Str(",")); }},
        NamedListed{"row-type",
                    "How to represent the file's rows.\n\n- If set to `array`, each row is "
                    "represented as a plain array of strings.\n- If set to `dictionary`, each "
                    "row is represented as a dictionary mapping from header keys to strings. "
                    "This option only makes sense when a header row is present in the CSV file.",
                    row_type_input,
                    [] { return Value::type(Type{&type_record_of(ValueKind::Array)}); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call& call, Args& args) {
    LW_TRY(Spanned<LoadSource> source, expect_source_arg(args));
    LW_TRY(uint8_t delimiter, take_each_named<uint8_t>(args, "delimiter", ',', read_delimiter));
    LW_TRY(bool dictionaries, take_each_named<bool>(args, "row-type", false, read_row_type));
    LW_TRY_VOID(args.reject_unused());
    LW_TRY(LoadedData data, resolve_load_path(source, call.engine));
    return read_rows(data, delimiter, dictionaries);
  }
};

}  // namespace

const FunctionRecord& csv_function() { return native_record<Csv>(); }

}  // namespace orvel::library
