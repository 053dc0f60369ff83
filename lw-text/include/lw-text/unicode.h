// Unicode helpers shared by the store, the layout side and the app: walking
// UTF-8 by scalar values and the character classes that word counts, text
// cleaning and slugs rely on. ICU stays behind this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lw::text {

// Decodes the scalar value at byte `pos` of `s` and advances `pos` past it.
// An ill-formed sequence yields U+FFFD and advances past its maximal subpart,
// so every byte is consumed exactly once.
char32_t next_scalar(std::string_view s, std::size_t& pos);

// Appends the UTF-8 form of `c` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The Unicode White_Space property (25 code points).
bool is_white_space(char32_t c);
// The Unicode Alphabetic property.
bool is_alphabetic(char32_t c);
// The Unicode Numeric property: any numeric type (decimal, digit, numeric).
bool is_numeric(char32_t c);

// Number of scalar values in `s`.
std::size_t count_scalars(std::string_view s);

// The first `n` scalar values of `s` (all of `s` when it has fewer).
std::string_view truncate_scalars(std::string_view s, std::size_t n);

// `s` without White_Space at either end.
std::string_view trim_white_space(std::string_view s);

// The words of `s` (maximal runs of non-White_Space) joined by single blanks.
std::string collapse_white_space(std::string_view s);

// Streaming word counter: a word is a maximal run of non-White_Space scalar
// values. Feeding pieces one after another counts as if they were joined, so a
// word split across two pieces counts once.
class WordCounter {
 public:
  void feed(std::string_view piece);
  // Ends the current word, as a blank would.
  void separate() { in_word_ = false; }
  std::uint64_t words() const { return words_; }

 private:
  std::uint64_t words_ = 0;
  bool in_word_ = false;
};

// Words of one text.
std::uint64_t count_words(std::string_view s);

}  // namespace lw::text
