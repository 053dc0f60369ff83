// The line break opportunities of plain ASCII prose, found without ICU.
//
// Plain text is made of letters, digits, spaces, line feeds, the ASCII
// symbols that break like letters (# & * < = > @ ^ _ ` ~), the punctuation
// , . ; : ! ? " ' ( ) [ ] -, the en and em dashes and the curly quotes
// U+2018, U+2019, U+201C and U+201D. Over such a text the walk gives
// exactly the opportunities of ICU's root line segmenter (the tests compare
// the two on every short text and on long random ones); any other text is
// left to ICU. Most paragraphs of a book are plain, and ICU's walk over a
// UTF-8 text was the largest share of a paragraph's first breaking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvel::layout {

// The plain characters of three bytes, E2 80 xx: the en and em dashes and
// the curly quotes. Returns xx for one starting at `at`, 0 for anything
// else (shared by the plain line walk and the plain-word check).
inline unsigned char plain_punctuation_at(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2 ||
      static_cast<unsigned char>(text[at + 1]) != 0x80)
    return 0;
  const unsigned char last = static_cast<unsigned char>(text[at + 2]);
  switch (last) {
    case 0x93:  // en dash
    case 0x94:  // em dash
    case 0x98:
    case 0x99:
    case 0x9C:
    case 0x9D: return last;
    default: return 0;
  }
}

class PlainLineBreaks {
 public:
  // Whether the text is plain, so that the walk answers for it.
  static bool covers(std::string_view text);

  explicit PlainLineBreaks(std::string_view text) : text_(text) {}
  // Offset 0 first, then every opportunity up to the text's end, then
  // kNoSegment (as `LineSegments::next`, which hands plain text to it).
  std::size_t next();

  // The line-breaking classes of plain text; `Other` marks a character the
  // walk does not answer for.
  enum Class : uint8_t { Other, AL, NU, SP, IS, EX, QU, OP, CP, HY, BA, B2, LF };

 private:
  std::string_view text_;
  std::size_t at_ = 0;  // the next character to look at; past the end when done
  bool started_ = false;
  Class prev_ = Other;
  Class last_ = Other;  // the last class before the spaces that end the text read
  bool opens_ = false;  // prev_ is a hyphen that opens a word
};

}  // namespace orvel::layout
