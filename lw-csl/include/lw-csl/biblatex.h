// The BibLaTeX reader: `.bib` text to a library of entries, or the errors
// found, each with its kind, detail and byte range in the text.
//
// Contract: one pass over the bytes. `@string` defines abbreviations,
// `@preamble` and `@comment` are read and dropped, text outside entries is
// a comment. Entries are delimited by braces or parentheses; a value joins
// braced, quoted, numeric and abbreviation parts with "#" (the month
// abbreviations jan to dec are predefined). Field names and types are read
// case-insensitively. Texts are decoded from LaTeX (accents, escapes,
// dashes, ties, format commands as spans, "$…$" as math, inner braces as
// protected case, any other command kept verbatim); names split into their
// parts; typed fields (dates, year and month, pagination, gender, editor
// type, language id) are checked and converted. `crossref` and `xdata`
// parents lend their fields first (with BibLaTeX's default inheritance for
// the parent types mapped); a chain that comes back to an entry it passed
// ends there. Types and fields map onto CSL through the table in
// data/biblatex.tsv. Brace depth is counted, never recursed into, so no
// input grows the stack; reading stops at the first error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lw-csl/entry.h"
#include "support/result.h"

namespace lw::csl {

enum class BibErrorKind : std::uint8_t {
  UnexpectedEof,
  Unexpected,            // detail: the token's name
  Expected,              // detail: the token's name
  UnknownAbbreviation,   // detail: the abbreviation
  MalformedCommand,
  DuplicateKey,          // detail: the key
  CrossrefTypeError,     // detail: the type-error text
  TypeError,             // detail: the type-error text
  ValueTooLong,          // detail: the abbreviation whose expansion went too far
};

struct BibError {
  BibErrorKind kind;
  std::string detail;
  std::uint32_t start = 0, end = 0;  // bytes of the text
};

// The error's text as it goes inside "failed to parse BibLaTeX (…)".
std::string bib_error_text(const BibError& error);

support::Result<Library, std::vector<BibError>> read_biblatex(std::string_view text);

// A date "[-]YYYY[-MM[-DD]]" (a trailing "~" or "?" approximate, months 21
// to 24 the seasons) or a range of two joined by "/", one side possibly
// open (".." or nothing); the type-error text on failure.
support::Result<Date, std::string> parse_date_text(std::string_view text);

// The decoded text of a LaTeX field value (the parts already joined).
RichText decode_latex(std::string_view raw);
// "von Last, Jr, First", "First von Last", "{Literal Name}"; "and" between
// names, "and others" at the end.
NameList parse_bib_names(std::string_view raw);

}  // namespace lw::csl
