/*
 * Turns a failure to load data into a diagnostic that points as closely as possible at the fault.
 * report_load_error fetches a cached line table for the data and places the error in the file, or
 * writes the line and column into the message. Data that is not text has no table and goes to
 * report_load_error_at_call, which counts positions in the raw bytes. Lines and columns are
 * zero-based inside and gain one only when written.
 */
#include "orvel-library/diag/load_error.h"

#include <algorithm>
#include <limits>

#include "orvel-library/foundations/hash.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/memo.h"
#include "utf8_units.h"

namespace orvel::library {
namespace {
// The line table depends on nothing but the content; the cache's entries
// still need one input handle, which asks nothing.
struct NoInput {};
}  // namespace
}  // namespace orvel::library

// Every handle gives the same answer, so a cached line table depends on the hash of the bytes
// alone.
template <>
struct orvel::utils::TrackTraits<orvel::library::NoInput> {
  using Call = int;
  static void hash_call(Hasher&, const Call&) {}
  static Hash128 answer(const orvel::library::NoInput&, const Call&) { return {}; }
};

namespace orvel::library {

namespace {

constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();

uint32_t saturate(uint64_t n) { return static_cast<uint32_t>(std::min(n, kU32Max)); }

// " at L:C)" in place of the message's closing character.
void append_position(Str& message, uint32_t line, uint32_t column) {
  pop_last_char(message);
  message += " at " + std::to_string(uint64_t{line} + 1) + ":" +
             std::to_string(uint64_t{column} + 1) + ")";
}

// The empty range at the character `column` of `line`, or nothing when the
// line is missing or too short; a column may reach the next line's start.
std::optional<size_t> line_column_offset(const LinedText& t, uint32_t line, uint32_t column) {
  const auto& starts = t.lines.starts();
  if (line >= starts.size()) return std::nullopt;
  size_t at = starts[line].byte;
  size_t end = line + 1 < starts.size() ? starts[line + 1].byte : t.text.size();
  for (uint32_t i = 0; i < column; ++i) {
    if (at >= end) return std::nullopt;
    do ++at;
    while (!utf8_units::is_boundary(t.text.data(), t.text.size(), at));
  }
  return at;
}

// The line and column of byte p in raw bytes: only LF breaks lines, and
// every decoding unit (well-formed or not) is one column.
std::pair<uint32_t, uint32_t> raw_line_column(std::span<const uint8_t> bytes, size_t p) {
  p = std::min(p, bytes.size());
  uint64_t line = 0;
  size_t begin = 0;
  for (size_t i = 0; i < p; ++i)
    if (bytes[i] == '\n') {
      ++line;
      begin = i + 1;
    }
  uint64_t column = 0;
  for (size_t i = begin; i < p; ++column) i += utf8_units::next_unit(&bytes[i], p - i).len;
  return {saturate(line), saturate(column)};
}

}  // namespace

uint32_t saturate_u32(uint64_t n) { return saturate(n); }

Rc<LinedText> text_line_table_cached(const ByteSource& data) {
  static utils::MemoCache<Rc<LinedText>, utils::Tracked<NoInput>> cache("text_line_table_cached");
  static const NoInput nothing;
  return utils::memoized(
      cache, bytes_hash(data),
      [&](const utils::Tracked<NoInput>&) -> Rc<LinedText> {
        std::optional<std::string_view> text = data.text();
        // The null handle tells callers that the data is not text; this result goes through the
        // cache too.
        if (!text) return Rc<LinedText>();
        return make_rc<LinedText>(std::string(*text), syntax::compute_line_starts(*text));
      },
      utils::Tracked<NoInput>(nothing));
}

std::optional<std::pair<uint32_t, uint32_t>> position_line_column(const LoadErrorPosition& pos,
                                                                  const LinedText& t) {
  using Kind = LoadErrorPosition::Kind;
  switch (pos.kind) {
    case Kind::RangeAndLineColumn:
    case Kind::LineColumn:
      return std::pair{pos.line, pos.column};
    case Kind::NoPosition:
      return std::nullopt;
    case Kind::Range:
      break;
  }
  size_t p = pos.start;
  const std::string& text = t.text;
  // p may equal the size, which is the position just after the last character.
  if (p > text.size()) return std::nullopt;
  const auto& starts = t.lines.starts();
  auto it = std::upper_bound(starts.begin(), starts.end(), p,
                             [](size_t v, const syntax::LineStart& s) { return v < s.byte; });
  size_t line = static_cast<size_t>(it - starts.begin()) - 1;
  size_t begin = starts[line].byte;
  if (!utf8_units::is_boundary(text.data(), text.size(), p) ||
      !utf8_units::is_boundary(text.data(), text.size(), begin))
    return std::nullopt;
  uint64_t column = 0;
  for (size_t i = begin; i < p; ++i)
    if (utf8_units::is_boundary(text.data(), text.size(), i)) ++column;
  return std::pair{saturate(line), saturate(column)};
}

void pop_last_char(Str& s) {
  std::string_view v = s.view();
  if (v.empty()) return;
  // Steps back over UTF-8 continuation bytes, so a closing character of several bytes is removed
  // whole.
  size_t n = v.size() - 1;
  while (n > 0 && (static_cast<uint8_t>(v[n]) & 0xC0) == 0x80) --n;
  s = Str(v.substr(0, n));
}

void set_range_span(Diagnostic& d, syntax::FileId file, uint64_t start, uint64_t end) {
  d.span = syntax::Span::from_offset(file, start).raw();
  d.sub_range = std::min<uint64_t>(end, syntax::Span::kOffsetMax);
}

Diagnostic report_load_error(const LoadedData& data, const LoadErrorPosition& pos, Str message) {
  using Kind = LoadErrorPosition::Kind;
  Rc<LinedText> text = text_line_table_cached(*data.data);
  if (!text) return report_load_error_at_call(data, pos, std::move(message));
  Diagnostic d;
  if (data.from_file()) {
    if (pos.kind == Kind::RangeAndLineColumn || pos.kind == Kind::Range) {
      set_range_span(d, data.file, pos.start, pos.end);
    } else {
      std::optional<size_t> at;
      if (pos.kind == Kind::LineColumn) at = line_column_offset(*text, pos.line, pos.column);
      if (at) {
        set_range_span(d, data.file, *at, *at);
      } else {
        // No exact place is known, so the diagnostic covers the whole file and the message carries
        // the line and column, if there are any.
        set_range_span(d, data.file, 0, text->text.size());
        if (auto lc = position_line_column(pos, *text))
          append_position(message, lc->first, lc->second);
      }
    }
  } else {
    // Data that did not come from a file has no source to point into, so the span is the one
    // stored with the data.
    d.span = data.span;
    if (auto lc = position_line_column(pos, *text)) append_position(message, lc->first, lc->second);
  }
  d.message = std::move(message);
  return d;
}

Diagnostic report_load_error_at_call(const LoadedData& data, const LoadErrorPosition& pos,
                                     Str message) {
  using Kind = LoadErrorPosition::Kind;
  std::optional<std::pair<uint32_t, uint32_t>> lc;
  switch (pos.kind) {
    case Kind::RangeAndLineColumn:
    case Kind::LineColumn:
      lc = std::pair{pos.line, pos.column};
      break;
    case Kind::Range:
      lc = raw_line_column(data.data->bytes(), pos.start);
      break;
    case Kind::NoPosition:
      break;
  }
  if (data.from_file()) {
    const syntax::FileKey& key = syntax::lookup_file_id(data.file);
    // Takes off the closing character so that the path and position land inside the parentheses;
    // it is put back at the end. "(bad)" becomes "(bad in ", then the path, ":3:5" and ")".
    pop_last_char(message);
    message += " in ";
    if (key.package)
      message += syntax::package_spec_text(*key.package) + key.path.text();
    else
      message += std::string_view(key.path.text()).substr(1);
    if (lc)
      message += ":" + std::to_string(uint64_t{lc->first} + 1) + ":" +
                 std::to_string(uint64_t{lc->second} + 1);
    message += ")";
  } else if (lc) {
    append_position(message, lc->first, lc->second);
  }
  Diagnostic d;
  d.span = data.span;
  d.message = std::move(message);
  return d;
}

}  // namespace orvel::library
