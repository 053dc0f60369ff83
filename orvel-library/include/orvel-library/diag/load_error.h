// Errors found inside loaded data (JSON, CSV, raw syntaxes, themes, images,
// bibliographies): a message and an optional position in the data become one
// error diagnostic.
//
// Contract: when the data came from a file and is valid UTF-8, the
// diagnostic points into that file as a byte range (the offset span with the
// end offset in `Diagnostic::sub_range`); otherwise it stays at the loading
// call's source argument and the message names the file and the line and
// column. Messages handed in end with ")" by convention: every suffix
// replaces that last character and closes with ")" again. Neither operation
// fails; positions that cannot be resolved degrade step by step. The line
// index of a content is built once per distinct content hash and kept in
// the memoization cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-syntax/file_id.h"
#include "orvel-syntax/lines.h"

namespace orvel::library {

// What a loader loaded: the span of its source argument, the file (id 0 for
// bytes given directly) and the data.
struct LoadedData {
  SpanBits span = kDetachedSpan;
  syntax::FileId file;
  Rc<ByteSource> data;
  bool from_file() const { return file.value != 0; }
};

// Where a loader found an error; every number zero-based. Lines and columns
// count characters; ranges are byte offsets.
struct LoadErrorPosition {
  enum class Kind : uint8_t { RangeAndLineColumn, Range, LineColumn, NoPosition };
  Kind kind = Kind::NoPosition;
  uint32_t start = 0, end = 0;
  uint32_t line = 0, column = 0;

  static LoadErrorPosition none() { return {}; }
  static LoadErrorPosition range(uint32_t s, uint32_t e) { return {Kind::Range, s, e, 0, 0}; }
  static LoadErrorPosition line_column(uint32_t l, uint32_t c) {
    return {Kind::LineColumn, 0, 0, l, c};
  }
  static LoadErrorPosition range_line_column(uint32_t s, uint32_t e, uint32_t l, uint32_t c) {
    return {Kind::RangeAndLineColumn, s, e, l, c};
  }
};

// A byte offset or length as a position number: 2^32 - 1 when it does not fit.
uint32_t saturate_u32(uint64_t n);

// Valid text with its line index, shared by every error in that content.
class LinedText : public RcObject {
 public:
  LinedText(std::string t, syntax::LineTable l) : text(std::move(t)), lines(std::move(l)) {}
  const std::string text;
  const syntax::LineTable lines;
};

// The data's lined text, or null when it is not valid UTF-8.
Rc<LinedText> text_line_table_cached(const ByteSource& data);

std::optional<std::pair<uint32_t, uint32_t>> position_line_column(const LoadErrorPosition& pos,
                                                                  const LinedText& text);

// Removes the last character (a whole UTF-8 sequence); "" stays "".
void pop_last_char(Str& s);

// The range span of a data file: the offset span of `start`, the end offset
// as the diagnostic's second word; both clamped to 2^46 - 1.
void set_range_span(Diagnostic& d, syntax::FileId file, uint64_t start, uint64_t end);

// For text formats: placed inside the file when the data is valid text.
Diagnostic report_load_error(const LoadedData& data, const LoadErrorPosition& pos, Str message);
// Always at the call; a file's path and the line and column go into the message.
Diagnostic report_load_error_at_call(const LoadedData& data, const LoadErrorPosition& pos,
                                     Str message);

}  // namespace orvel::library
