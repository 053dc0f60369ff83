// Word hyphenation by Liang's patterns. A language of the dictionary set is
// found by its two-letter code once (`hyph_lang_of`), then `hyphenate`
// splits single words of it into syllables. The patterns are linked into the
// library and read in place: nothing is loaded at run time, no call
// allocates once the caller's break list has grown to its working size, and
// every function is safe to call from any thread.
//
// The word is matched lower-cased character by character; the language's
// exception words win over its patterns, and no syllable shorter than the
// language's left and right minima is split off either end. Serbian words
// in Latin script use the Serbo-Croatian Latin patterns.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvel::layout {

// A language of the hyphenation dictionary set (an index into its table).
struct HyphLang {
  uint8_t index;
  friend bool operator==(HyphLang, HyphLang) = default;
};

// The language for a two-letter code ("en", "de", ...); none for any other
// code, and none for Albanian, which has no patterns.
std::optional<HyphLang> hyph_lang_of(std::string_view code);

// Replaces `breaks` by the byte offsets in `word` at which one syllable ends
// and the next begins, in increasing order; the word's end is never among
// them. A word too short to split gives none.
void hyphenate(std::string_view word, HyphLang lang, std::vector<uint32_t>& breaks);

// The same answer, remembered per thread for the words met before (a book
// repeats most of its words); the memory starts afresh past some thousands
// of words. Allocates when it remembers a new word.
void hyphenate_remembered(std::string_view word, HyphLang lang, std::vector<uint32_t>& breaks);

}  // namespace orvel::layout
