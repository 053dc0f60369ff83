// The lexer: one forward pass over a borrowed text in one of three modes,
// which the parser picks before every token. Tokens come back as nodes:
// leaves, error nodes, or whole inner nodes for raw blocks and math field
// accesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-syntax/kind.h"
#include "orvel-syntax/node.h"

namespace orvel::syntax {

// Markup for documents and content blocks, code after `#` and inside code
// blocks, math between dollars; the parser switches as it enters each.
enum class LexMode : std::uint8_t { Markup, Math, Code };

class Lexer {
 public:
  Lexer(std::string_view text, LexMode mode) : text_(text), mode_(mode) {}

  LexMode mode() const { return mode_; }
  void set_mode(LexMode mode) { mode_ = mode; }
  std::size_t cursor() const { return cursor_; }
  // Moves the cursor (the parser re-lexes after a change of mode).
  void jump(std::size_t offset) { cursor_ = offset < text_.size() ? offset : text_.size(); }
  // Whether the last token was whitespace holding a line break.
  bool newline() const { return newline_; }
  std::string_view text() const { return text_; }

  // The kind and node of the token at the cursor, which moves past it.
  std::pair<SyntaxKind, SyntaxNode> next();
  // The same, with the node put straight into `out` (the parser's token).
  SyntaxKind next_into(SyntaxNode& out) {
    // A lone space before an ASCII character that is no white space, the
    // commonest token of all modes, is made here without the call.
    if (text_.size() - cursor_ >= 2 && text_[cursor_] == ' ') {
      const auto after = static_cast<unsigned char>(text_[cursor_ + 1]);
      if (after < 0x80 && after != ' ' && (after < 0x09 || after > 0x0D)) {
        ++cursor_;
        newline_ = false;
        out = SyntaxNode::leaf(SyntaxKind::Space, " ");
        return SyntaxKind::Space;
      }
    }
    return next_general(out);
  }

 private:
  struct PendingError {
    std::string message;
    std::vector<std::string> hints;
  };

  // Scanning helpers.
  bool done() const { return cursor_ >= text_.size(); }
  char32_t peek() const;
  char32_t peek_at(std::size_t pos) const;
  char32_t eat();
  bool at(std::string_view s) const { return text_.substr(cursor_).starts_with(s); }
  bool eat_if(char c);
  bool eat_if(std::string_view s);
  char32_t before(std::size_t pos) const;  // the character ending at pos, or 0
  template <class P>
  void eat_while(P pred);

  SyntaxKind next_general(SyntaxNode& out);
  SyntaxKind error(std::string message);
  void hint(std::string text);

  SyntaxKind whitespace(std::size_t start, char32_t c);
  void block_comment();
  bool space_or_end() const;
  SyntaxKind markup(std::size_t start, char32_t c);
  SyntaxKind text_token();
  bool in_word(std::size_t start) const;
  SyntaxKind backslash();
  SyntaxKind link();
  SyntaxKind label();
  SyntaxKind ref_marker();
  SyntaxKind string();
  SyntaxKind math(std::size_t start, char32_t c, std::optional<SyntaxNode>& node);
  SyntaxKind math_ident_or_text(std::size_t start, std::optional<SyntaxNode>& node);
  SyntaxKind code(std::size_t start, char32_t c);
  SyntaxKind ident(std::size_t start);
  SyntaxKind number(std::size_t start, char32_t first);
  SyntaxKind invalid_in_code(std::size_t start, char32_t c);
  std::pair<SyntaxKind, SyntaxNode> raw(std::size_t start);

  std::string_view text_;
  std::size_t cursor_ = 0;
  LexMode mode_;
  bool newline_ = false;
  std::optional<PendingError> error_;
};

// The lines of a text without their line breaks (CR LF is one break); a text
// ending in a break has a final empty line, the empty text one empty line.
std::vector<std::string_view> split_lines(std::string_view text);

struct LineBreak {
  std::size_t at;   // the break's offset, or the text's size when none follows
  std::size_t len;  // its length in bytes (2 for CR LF), 0 when none follows
};
// The first line break at or after `from`, as split_lines reads breaks.
LineBreak find_line_break(std::string_view text, std::size_t from);

namespace detail {
// The bytes of the eight at `p` that are U+000A to U+000D or above ASCII, as
// the high bit of each (in memory order from the low end on little-endian
// machines), tested on the word at once: the high bit of each byte of
// `at_least_lf` and `at_least_so` says whether its low seven bits reach
// 0x0A and 0x0E.
inline std::uint64_t word_line_break_candidates(const char* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t at_least_lf = low + kOnes * (0x80 - 0x0A);
  const std::uint64_t at_least_so = low + kOnes * (0x80 - 0x0E);
  return (word | (at_least_lf & ~at_least_so)) & kHigh;
}
// Whether one of the eight bytes at `p` is U+000A to U+000D or above ASCII.
inline bool word_may_hold_line_break(const char* p) { return word_line_break_candidates(p) != 0; }
}  // namespace detail

// Whether `text` holds a byte a line break can begin with (U+000A to
// U+000D, or any byte above ASCII), so that find_line_break need only run
// on texts that do; eight bytes at a time, inline for callers that ask it
// of every token.
inline bool may_hold_line_break(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8)
    if (detail::word_may_hold_line_break(p)) return true;
  for (; n > 0; ++p, --n) {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b - unsigned{'\n'} <= 3 || b >= 0x80) return true;
  }
  return false;
}

struct UrlPrefix {
  std::size_t len;
  bool balanced;
};
// The length of the URL body at the start of `text` and whether its
// brackets were balanced.
UrlPrefix url_prefix_len(std::string_view text);

// The web address at the start of `text` (its prefix that an automatic link
// would take, brackets balanced, trailing punctuation dropped).
std::string_view link_prefix(std::string_view text);

}  // namespace orvel::syntax
