// Strings: the type `str` with its constructor and its 21 methods, the
// pattern argument of the searching methods, and the intake and index
// helpers other library functions share.
//
// Contract: every offset, length and index is a byte offset into the UTF-8
// text; a result never starts or ends inside a character. Results of up to
// 15 bytes are inline Strs. A pattern holds a Str or a shared reference to a
// regex value's compiled expression, which nothing here ever recompiles.
// Grapheme clusters and normalization are ICU's; expressions are RE2's
// (text/regex.h). Neither library appears in this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/text/regex.h"

namespace orvel::library {

// ---- Intake ----

// A string parameter that a symbol passes as its text.
struct TextArg {
  Str v;
};
template <>
struct Cast<TextArg> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str) || v.is(ValueKind::Symbol); }
  static HintedResult<TextArg> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str); }
};

// The first positional argument as a string (a symbol as its text); its
// absence is the missing-argument error for `name`.
SourceResult<Str> take_required_str(Args& args, std::string_view name);

// One Unicode scalar value from a string or symbol of exactly one character.
HintedResult<char32_t> char_from_value(Value v);

// ---- Positions ----

// The position an index names (negative from the end), or the message of
// string_index_error / string_char_boundary_error.
support::Result<size_t, Str> locate_string_index(std::string_view text, int64_t index);
Str string_char_boundary_error(int64_t index);
Str string_index_error(int64_t index, uint64_t len);
Str string_index_no_default_error(int64_t index, uint64_t len);

// ---- Patterns ----

struct StrPattern {
  std::variant<Str, Rc<RegexRecord>> v;
  bool is_regex() const { return v.index() == 1; }
  const Str& text() const { return std::get<0>(v); }
  const RegexRecord& regex() const { return *std::get<1>(v); }
};

// A string (a symbol as its text) or a regex value's expression, shared.
HintedResult<StrPattern> cast_value_to_pattern(Value v);
// The first positional argument as a pattern; absent: "missing argument:
// pattern".
SourceResult<StrPattern> take_required_pattern(Args& args);
// The same, optional: not given (outer nothing), none (inner nothing), or a
// pattern; the cast error names string, regex and none.
SourceResult<std::optional<std::optional<StrPattern>>> take_optional_pattern(Args& args);

// The match dictionary ("start", "end", "text", "captures") of a string
// pattern's occurrence.
Value match_dict_from_span(size_t start, const Str& text);

// ---- Texts of other values ----

// "1.2.3"; no components give the empty text.
void version_display(const EcoVec<uint32_t>& components, std::string& out);

// ---- The type ----

const FunctionRecord* str_type_constructor();
// len, first, last, at, slice, clusters, codepoints, to-unicode,
// from-unicode, normalize, contains, starts-with, ends-with, find, position,
// match, matches, replace, trim, split, rev.
const Scope* str_type_scope();

}  // namespace orvel::library
