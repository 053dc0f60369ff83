// The text forms every part of the SVG export writes: numbers, transforms
// and definition identifiers.
//
// Contract: numbers are rounded to nine decimals and written in the
// shortest form that reads back as the rounded value: an integer without a
// point ("-0" becomes "0"), positional text from a magnitude of 1e-5 up,
// exponent text below that and for integers beyond the 64-bit range
// ("1e-6", "2.5e-7", "1e19"). A value too large to be multiplied by 1e9 is
// written unrounded. Lengths are raw engine units (1/127 pt); the callers
// divide them, these functions write numbers as given. Appending never
// fails except on a NaN inside a transform, which stops the export.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/layout/geometry.h"
#include "orvel-utils/hash.h"

namespace orvel::svg {

void append_number(std::string& out, double x);
std::string svg_number(double x);
// The same text written at `out`, which has room for kMaxNumberChars;
// returns the end of what was written.
inline constexpr size_t kMaxNumberChars = 64;
char* write_number(char* out, double x);

// "scale(...)", "translate(...)" or "matrix(...)", translations in points.
// Stops with "float is NaN" when a component is NaN.
void append_transform(std::string& out, const library::Transform& t);
std::string svg_transform(const library::Transform& t);

// A definition's name: its table's letter and its 128-bit key.
struct DefId {
  char letter = 'g';
  utils::Hash128 key;
  friend bool operator==(const DefId&, const DefId&) = default;
};
// The letter, then the key in upper-case hexadecimal without leading zeros.
void append_def_id(std::string& out, DefId id);
std::string def_id_text(DefId id);
// "url(#" + id + ")".
void append_def_url(std::string& out, DefId id);
std::string def_url(DefId id);

}  // namespace orvel::svg
