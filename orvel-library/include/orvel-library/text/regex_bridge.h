// The pattern bridge: rewrites a pattern written for the language's
// expression syntax into one that RE2 compiles with the same meaning.
//
// Contract: the result is only handed to RE2; the pattern as written stays
// what values store, print, compare and hash. Two rewrites happen, both
// outside escaped backslashes and \Q...\E runs:
//   - a named group (?<name> becomes (?P<name>, the only form the RE2 of
//     Debian 12 knows; lookbehinds (?<= and (?<! are left for RE2 to refuse;
//   - the shorthand classes \d \D \s \S \w \W, in and outside brackets,
//     become Unicode classes (decimal digits Nd; the White_Space set; word
//     characters L, M, Nd and Pc), where RE2 reads them as ASCII only.
// \b and \B stay RE2's ASCII word boundaries: RE2 has no Unicode form.
// Every other byte is copied unchanged, so a pattern without these forms is
// handed over byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace orvel::library {

std::string bridge_regex_pattern(std::string_view pattern);

}  // namespace orvel::library
