#include "orvel-syntax/lexer.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "literals.h"
#include "node_access.h"
#include "orvel-syntax/chars.h"
#include "orvel-utils/utf8.h"

namespace orvel::syntax {

namespace {

constexpr bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool ascii_alnum(char32_t c) {
  return ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// In markup only spaces, tabs and line breaks separate; other white space
// (a no-break space, say) is part of the text. Code and math take all of it.
bool is_markup_space(char32_t c) { return c == ' ' || c == '\t' || is_newline(c); }

[[gnu::noinline]] bool is_space_beyond_ascii(char32_t c, LexMode mode) {
  return mode == LexMode::Markup ? is_markup_space(c) : is_whitespace(c);
}

// The classes of the ASCII characters, one table read per byte where the
// scanning loops would otherwise test ranges one after another; bytes above
// ASCII are in no class, so a loop stops at them and decodes.
enum LexAsciiClass : std::uint8_t {
  kLexSpace = 1,       // both modes' white space: U+0009 to U+000D and the space
  kLexIdContinue = 2,  // letters, digits, `_` and `-`
  kLexStop = 4,        // where a markup text token stops to look ahead
  kLexIdStart = 8,     // letters and `_`
  kLexShared = 16,     // where a token every mode reads alike may begin
};
struct LexAsciiTable {
  std::uint8_t of[256] = {};
  constexpr LexAsciiTable() {
    for (int c = 0x09; c <= 0x0D; ++c) of[c] |= kLexSpace | kLexStop;
    of[static_cast<int>(' ')] |= kLexSpace;
    for (int c = 'a'; c <= 'z'; ++c) of[c] |= kLexIdContinue | kLexIdStart;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] |= kLexIdContinue | kLexIdStart;
    for (int c = '0'; c <= '9'; ++c) of[c] |= kLexIdContinue;
    of[static_cast<int>('_')] |= kLexIdContinue | kLexIdStart;
    of[static_cast<int>('-')] |= kLexIdContinue;
    for (char c : std::string_view(" \"#$'*-./:<>@[\\]_`h~")) of[static_cast<int>(c)] |= kLexStop;
    for (int c = 0x09; c <= 0x0D; ++c) of[c] |= kLexShared;
    for (char c : std::string_view(" #/*`")) of[static_cast<int>(c)] |= kLexShared;
  }
  bool is(unsigned char b, LexAsciiClass cls) const { return (of[b] & cls) != 0; }
};
constexpr LexAsciiTable kLexAscii;

// Asked of the first character of every token: the ASCII test stays inline
// (gcc would otherwise call the whole function) and only other characters
// take the call.
inline bool is_space(char32_t c, LexMode mode) {
  // Below U+0080 both rules take the same characters.
  if (c < 0x80) return kLexAscii.is(static_cast<unsigned char>(c), kLexSpace);
  return is_space_beyond_ascii(c, mode);
}

// Identifier characters, with ASCII decided here instead of by a call per
// character.
inline bool id_continue(char32_t c) {
  if (c < 0x80) return kLexAscii.is(static_cast<unsigned char>(c), kLexIdContinue);
  return is_id_continue(c);
}

constexpr std::string_view kUnits[] = {"pt", "mm", "cm", "in", "em", "fr", "deg", "rad", "%"};

bool is_unit(std::string_view s) {
  for (auto u : kUnits)
    if (u == s) return true;
  return false;
}

std::optional<std::int64_t> parse_radix(std::string_view digits, int radix) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, radix);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool parses_as_float(std::string_view s) {
  if (s.empty()) return false;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ptr != s.data() + s.size()) return false;
  return ec == std::errc() || ec == std::errc::result_out_of_range;
}

SyntaxKind keyword(std::string_view t) {
  switch (t.size()) {
    case 2:
      if (t == "or") return SyntaxKind::Or;
      if (t == "if") return SyntaxKind::If;
      if (t == "in") return SyntaxKind::In;
      if (t == "as") return SyntaxKind::As;
      break;
    case 3:
      if (t == "not") return SyntaxKind::Not;
      if (t == "and") return SyntaxKind::And;
      if (t == "let") return SyntaxKind::Let;
      if (t == "set") return SyntaxKind::Set;
      if (t == "for") return SyntaxKind::For;
      break;
    case 4:
      if (t == "none") return SyntaxKind::None;
      if (t == "auto") return SyntaxKind::Auto;
      if (t == "true") return SyntaxKind::Bool;
      if (t == "show") return SyntaxKind::Show;
      if (t == "else") return SyntaxKind::Else;
      break;
    case 5:
      if (t == "false") return SyntaxKind::Bool;
      if (t == "while") return SyntaxKind::While;
      if (t == "break") return SyntaxKind::Break;
      break;
    case 6:
      if (t == "return") return SyntaxKind::Return;
      if (t == "import") return SyntaxKind::Import;
      break;
    case 7:
      if (t == "context") return SyntaxKind::Context;
      if (t == "include") return SyntaxKind::Include;
      break;
    case 8:
      if (t == "continue") return SyntaxKind::Continue;
      break;
  }
  return SyntaxKind::End;  // not a keyword
}

std::string to_utf8(char32_t c) {
  std::string out;
  utils::append_utf8(out, c);
  return out;
}

std::size_t leading_whitespace_chars(std::string_view line) {
  std::size_t count = 0;
  for (std::size_t pos = 0, len = 0; pos < line.size(); pos += len) {
    if (!is_whitespace(decode_char(line, pos, len))) break;
    ++count;
  }
  return count;
}

std::size_t bytes_of_chars(std::string_view line, std::size_t chars) {
  std::size_t pos = 0;
  for (std::size_t len = 0; chars > 0 && pos < line.size(); --chars) {
    decode_char(line, pos, len);
    pos += len;
  }
  return pos;
}

bool all_whitespace(std::string_view line) {
  return bytes_of_chars(line, leading_whitespace_chars(line)) == line.size();
}

// Where the line that `at` lies in ends (before its break, or at the text's
// end): comments and shebangs run there. ASCII bytes are passed with one
// test each; only a character beyond ASCII takes the full rule.
std::size_t line_end_from(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      if (b - unsigned{'\n'} <= 3) break;
      ++at;
      continue;
    }
    std::size_t len = 0;
    if (is_newline(decode_char(text, at, len))) break;
    at += len;
  }
  return at;
}

// The error of a `#` in code that no hash before it explains. Code mode
// lexes one at the start of every line of markup that follows a line of
// embedded code, before the markup lexes it again, so it is made once and
// shared: a copy takes a count, and a change to one copies it first.
const SyntaxNode& lexer_hash_in_code_error() {
  static const SyntaxNode* const node = [] {
    std::vector<std::string> hints{"you are already in code mode", "try removing the `#`"};
    return new SyntaxNode(
        NodeAccess::error_with_hints("the character `#` is not valid in code", "#", hints));
  }();
  return *node;
}

// The node of an error the lexer met, out of the token loop: errors are
// rare, and making one inline costs every other token its registers.
[[gnu::noinline, gnu::cold]] void lexer_error_node(SyntaxNode& out, std::string& message,
                                                   std::string_view text,
                                                   std::vector<std::string>& hints) {
  // An error left without a message is the shared one of a `#` in code.
  if (message.empty())
    out = lexer_hash_in_code_error();
  else
    out = NodeAccess::error_with_hints(std::move(message), text, hints);
}

}  // namespace

char32_t Lexer::peek() const { return peek_at(cursor_); }

char32_t Lexer::peek_at(std::size_t pos) const {
  if (pos >= text_.size()) return 0;
  auto b = static_cast<unsigned char>(text_[pos]);
  if (b < 0x80) return b;
  std::size_t len = 0;
  return decode_char(text_, pos, len);
}

// Inline: every token eats its characters one at a time.
inline char32_t Lexer::eat() {
  if (done()) return 0;
  auto b = static_cast<unsigned char>(text_[cursor_]);
  if (b < 0x80) {
    ++cursor_;
    return b;
  }
  std::size_t len = 0;
  char32_t c = decode_char(text_, cursor_, len);
  cursor_ += len;
  return c;
}

bool Lexer::eat_if(char c) {
  if (!done() && text_[cursor_] == c) {
    ++cursor_;
    return true;
  }
  return false;
}

bool Lexer::eat_if(std::string_view s) {
  if (at(s)) {
    cursor_ += s.size();
    return true;
  }
  return false;
}

char32_t Lexer::before(std::size_t pos) const {
  if (pos == 0) return 0;
  std::size_t p = pos - 1;
  while (p > 0 && pos - p < 4 && (static_cast<unsigned char>(text_[p]) & 0xC0) == 0x80) --p;
  std::size_t len = 0;
  char32_t c = decode_char(text_, p, len);
  return p + len == pos ? c : 0xFFFD;
}

template <class P>
void Lexer::eat_while(P pred) {
  while (!done()) {
    auto b = static_cast<unsigned char>(text_[cursor_]);
    std::size_t len = 1;
    char32_t c = b < 0x80 ? b : decode_char(text_, cursor_, len);
    if (!pred(c)) break;
    cursor_ += len;
  }
}

SyntaxKind Lexer::error(std::string message) {
  error_ = PendingError{std::move(message), {}};
  return SyntaxKind::Error;
}

void Lexer::hint(std::string text) {
  if (error_) error_->hints.push_back(std::move(text));
}

// The modes share the trivia (spaces, comments, the shebang) and, outside
// math, raw text; the rest of a token depends on the mode and often on its
// surroundings, which the per-mode functions look at. The lexer does not
// know whether a markup marker starts a line: the parser turns markers in
// the middle of a line back into text.
std::pair<SyntaxKind, SyntaxNode> Lexer::next() {
  SyntaxNode node;
  SyntaxKind kind = next_into(node);
  return {kind, std::move(node)};
}

SyntaxKind Lexer::next_general(SyntaxNode& out) {
  std::size_t start = cursor_;
  newline_ = false;
  error_.reset();
  if (done()) {
    out = SyntaxNode();
    return SyntaxKind::End;
  }
  char32_t c = eat();
  // End until a token that every mode reads alike (trivia, raw text) is found.
  SyntaxKind kind = SyntaxKind::End;
  // Most tokens begin with a character none of those can begin with
  // (letters, digits, brackets): they pass straight to their mode's rules.
  if (c >= 0x80 || kLexAscii.is(static_cast<unsigned char>(c), kLexShared)) {
    if (is_space(c, mode_)) {
      // A lone space before an ASCII character, the most common token of
      // all, is known without the run's scan.
      const auto after = static_cast<unsigned char>(done() ? 0 : text_[cursor_]);
      kind = c == ' ' && after < 0x80 && !kLexAscii.is(after, kLexSpace) ? SyntaxKind::Space
                                                                         : whitespace(start, c);
    } else if (c == '#' && start == 0 && eat_if('!')) {
      cursor_ = line_end_from(text_, cursor_);
      kind = SyntaxKind::Shebang;
    } else if (c == '/' && eat_if('/')) {
      cursor_ = line_end_from(text_, cursor_);
      kind = SyntaxKind::LineComment;
    } else if (c == '/' && eat_if('*')) {
      block_comment();
      kind = SyntaxKind::BlockComment;
    } else if (c == '*' && eat_if('/')) {
      kind = error("unexpected end of block comment");
      hint("consider escaping the `*` with a backslash or opening the block comment with `/*`");
    } else if (c == '`' && mode_ != LexMode::Math) {
      auto [raw_kind, node] = raw(start);
      out = std::move(node);
      return raw_kind;
    }
  }
  if (kind == SyntaxKind::End) {
    switch (mode_) {
      case LexMode::Markup:
        kind = markup(start, c);
        break;
      case LexMode::Math: {
        // Only math makes whole nodes (field accesses) besides raw text.
        std::optional<SyntaxNode> node;
        kind = math(start, c, node);
        if (node && !error_) {
          out = std::move(*node);
          return kind;
        }
        break;
      }
      case LexMode::Code:
        kind = code(start, c);
        break;
    }
  }
  std::string_view text(text_.data() + start, cursor_ - start);  // the cursor stays inside
  if (error_) {
    lexer_error_node(out, error_->message, text, error_->hints);
    error_.reset();
    return SyntaxKind::Error;
  }
  NodeAccess::set_leaf(out, kind, text, text_.size() - start);
  return kind;
}

SyntaxKind Lexer::whitespace(std::size_t start, char32_t c) {
  // A run of ASCII white space is passed in a tight loop; a character
  // beyond ASCII takes the mode's own rule.
  const char* p = text_.data();
  std::size_t at = cursor_;
  while (at < text_.size() && kLexAscii.is(static_cast<unsigned char>(p[at]), kLexSpace)) ++at;
  cursor_ = at;
  if (at < text_.size() && static_cast<unsigned char>(p[at]) >= 0x80) {
    LexMode mode = mode_;
    eat_while([mode](char32_t ch) { return is_space(ch, mode); });
  }
  // A lone space, the common case, holds no line break.
  if (c == ' ' && cursor_ == start + 1) return SyntaxKind::Space;
  std::size_t newlines = 0;
  std::string_view s = text_.substr(start, cursor_ - start);
  for (std::size_t pos = 0, len = 1; pos < s.size(); pos += len) {
    const auto b = static_cast<unsigned char>(s[pos]);
    char32_t ch = b;
    len = 1;
    // Of ASCII only U+000A to U+000D break.
    if (b < 0x80) {
      if (b < '\n' || b > '\r') continue;
    } else if (ch = decode_char(s, pos, len); !is_newline(ch)) {
      continue;
    }
    if (ch == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n') len = 2;
    ++newlines;
  }
  newline_ = newlines > 0;
  // Only markup has paragraphs; CR LF counted as one break above.
  if (mode_ == LexMode::Markup && newlines >= 2) return SyntaxKind::Parbreak;
  return SyntaxKind::Space;
}

void Lexer::block_comment() {
  int depth = 1;
  char32_t memory = 0;  // neutral
  while (!done()) {
    char32_t c = eat();
    if (memory == '/' && c == '*') {
      ++depth;
      memory = 0;
    } else if (memory == '*' && c == '/') {
      --depth;
      memory = 0;
      if (depth == 0) return;
    } else {
      memory = c;
    }
  }
}

bool Lexer::space_or_end() const { return done() || is_whitespace(peek()) || at("//") || at("/*"); }

// `*` and `_` between two word characters (`snake_case`, `2*3`) are text,
// not strong or emphasis delimiters.
bool Lexer::in_word(std::size_t start) const {
  char32_t prev = before(start);
  if (prev == 0 || done()) return false;
  return is_wordy(prev) && is_wordy(peek());
}

// Markers (`-`, `+`, `1.`, `=`, `/`) need a space or the end after them;
// `-` before a digit is a minus sign.
SyntaxKind Lexer::markup(std::size_t start, char32_t c) {
  switch (c) {
    case '\\':
      return backslash();
    case 'h':
      if (at("ttp://") || at("ttps://")) return link();
      break;
    case '<':
      if (is_id_continue(peek())) return label();
      break;
    case '@':
      if (is_id_continue(peek())) return ref_marker();
      break;
    case '.':
      if (eat_if("..")) return SyntaxKind::Shorthand;
      break;
    case '-':
      if (eat_if("--")) return SyntaxKind::Shorthand;
      if (eat_if('-') || eat_if('?')) return SyntaxKind::Shorthand;
      if (is_numeric(peek())) return SyntaxKind::Shorthand;
      if (space_or_end()) return SyntaxKind::ListMarker;
      break;
    case '*':
      if (!in_word(start)) return SyntaxKind::Star;
      break;
    case '_':
      if (!in_word(start)) return SyntaxKind::Underscore;
      break;
    case '#':
      return SyntaxKind::Hash;
    case '[':
      return SyntaxKind::LeftBracket;
    case ']':
      return SyntaxKind::RightBracket;
    case '\'':
    case '"':
      return SyntaxKind::SmartQuote;
    case '$':
      return SyntaxKind::Dollar;
    case '~':
      return SyntaxKind::Shorthand;
    case ':':
      return SyntaxKind::Colon;
    case '=':
      eat_while([](char32_t ch) { return ch == '='; });
      if (space_or_end()) return SyntaxKind::HeadingMarker;
      break;
    case '+':
      if (space_or_end()) return SyntaxKind::EnumMarker;
      break;
    case '/':
      if (space_or_end()) return SyntaxKind::TermMarker;
      break;
    default:
      if (ascii_digit(c)) {
        eat_while(ascii_digit);
        std::string_view digits = text_.substr(start, cursor_ - start);
        if (eat_if('.') && space_or_end()) {
          std::uint64_t value = 0;
          auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
          if (ec == std::errc() && ptr == digits.data() + digits.size())
            return SyntaxKind::EnumMarker;
        }
      }
      break;
  }
  return text_token();
}

// Text runs as far as it can: it stops before a character that may begin
// another token and goes on past one that, by what follows it, cannot (a
// space before a letter or digit, a `-` not followed by `-` or `?`, a `.` not
// starting `...`), so ordinary prose is one token.
SyntaxKind Lexer::text_token() {
  while (true) {
    // Skip to the next stop character.
    while (!done()) {
      auto b = static_cast<unsigned char>(text_[cursor_]);
      if (b < 0x80) {
        if (kLexAscii.is(b, kLexStop)) break;
        ++cursor_;
        continue;
      }
      std::size_t len = 0;
      char32_t c = decode_char(text_, cursor_, len);
      if (is_whitespace(c)) break;
      cursor_ += len;
    }
    if (done()) break;
    std::size_t save = cursor_;
    char32_t c = eat();
    bool go_on = false;
    switch (c) {
      case ' ': {
        // Prose goes on after a space with a letter or digit, mostly ASCII.
        const auto b = static_cast<unsigned char>(done() ? 0 : text_[cursor_]);
        go_on = !done() && (b < 0x80 ? ascii_alnum(b) : is_alphanumeric(peek()));
        break;
      }
      case '-':
        go_on = done() || !(peek() == '-' || peek() == '?');
        break;
      case '.':
        go_on = !at("..");
        break;
      case '/':
        go_on = done() || !(peek() == '/' || peek() == '*');
        break;
      case '@':
        go_on = done() || !is_label_char(peek());
        break;
      case 'h':
        go_on = !(at("ttp://") || at("ttps://"));
        break;
      default:
        break;
    }
    if (!go_on) {
      cursor_ = save;
      break;
    }
  }
  return SyntaxKind::Text;
}

SyntaxKind Lexer::backslash() {
  if (eat_if("u{")) {
    std::size_t hex_start = cursor_;
    eat_while(ascii_alnum);
    std::string_view hex = text_.substr(hex_start, cursor_ - hex_start);
    if (!eat_if('}')) return error("unclosed Unicode escape sequence");
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    bool ok = !hex.empty() && ec == std::errc() && ptr == hex.data() + hex.size() &&
              value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!ok) return error("invalid Unicode codepoint: " + std::string(hex));
    return SyntaxKind::Escape;
  }
  if (done() || is_whitespace(peek())) return SyntaxKind::Linebreak;
  eat();
  return SyntaxKind::Escape;
}

SyntaxKind Lexer::link() {
  if (!eat_if("ttp://")) eat_if("ttps://");
  auto [len, balanced] = url_prefix_len(text_.substr(cursor_));
  cursor_ += len;
  if (!balanced)
    return error(
        "automatic links cannot contain unbalanced brackets, use the `link` function instead");
  return SyntaxKind::Link;
}

SyntaxKind Lexer::label() {
  eat_while(is_label_char);
  if (eat_if('>')) return SyntaxKind::Label;
  return error("unclosed label");
}

SyntaxKind Lexer::ref_marker() {
  eat_while(is_label_char);
  while (cursor_ > 0 && (text_[cursor_ - 1] == '.' || text_[cursor_ - 1] == ':')) --cursor_;
  return SyntaxKind::RefMarker;
}

SyntaxKind Lexer::string() {
  bool escaped = false;
  while (!done()) {
    char32_t c = eat();
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      return SyntaxKind::Str;
    }
  }
  return error("unclosed string");
}

// Math has no keywords and few operators. `(` and `)` are parens; every
// other opening or closing character (by its math class) is a LeftBrace or
// RightBrace. Most runs of symbols are shorthands for one character (`->`,
// `<=`).
SyntaxKind Lexer::math(std::size_t start, char32_t c, std::optional<SyntaxNode>& node) {
  switch (c) {
    case '\\':
      return backslash();
    case '"':
      return string();
    case '#':
      return SyntaxKind::Hash;
    case '$':
      return SyntaxKind::Dollar;
    case '&':
      return SyntaxKind::MathAlignPoint;
    case '(':
      return SyntaxKind::LeftParen;
    case ')':
      return SyntaxKind::RightParen;
    case ',':
      return SyntaxKind::Comma;
    case ';':
      return SyntaxKind::Semicolon;
    case '/':
      return SyntaxKind::Slash;
    case '^':
      return SyntaxKind::Hat;
    case '_':
      return SyntaxKind::Underscore;
    case '\'':
      eat_while([](char32_t ch) { return ch == '\''; });
      return SyntaxKind::MathPrimes;
    case 0x221A:
    case 0x221B:
    case 0x221C:
      return SyntaxKind::Root;
    case '!':
      return eat_if('=') ? SyntaxKind::MathShorthand : SyntaxKind::Bang;
    case '.':
      if (eat_if("..")) return SyntaxKind::MathShorthand;
      return SyntaxKind::Dot;
    case '*':
      return SyntaxKind::MathShorthand;
    case '-':
      if (!eat_if(">>") && !eat_if(">")) eat_if("->");
      return SyntaxKind::MathShorthand;
    case '~':
      if (!eat_if("~>")) eat_if(">");
      return SyntaxKind::MathShorthand;
    case ':':
      if (eat_if("=") || eat_if(":=")) return SyntaxKind::MathShorthand;
      break;
    case '<':
      for (std::string_view s :
           {"==>", "-->", "--", "-<", "->", "<-", "<<", "=>", "==", "~~", "-", "~", "<", "="})
        if (eat_if(s)) return SyntaxKind::MathShorthand;
      break;
    case '>':
      for (std::string_view s : {"->", ">>", ">", "="})
        if (eat_if(s)) return SyntaxKind::MathShorthand;
      break;
    case '=':
      for (std::string_view s : {"=>", ":", ">"})
        if (eat_if(s)) return SyntaxKind::MathShorthand;
      break;
    case '|':
      if (eat_if("->") || eat_if("=>")) return SyntaxKind::MathShorthand;
      if (eat_if(']')) return SyntaxKind::RightBrace;
      if (eat_if('|')) return SyntaxKind::MathShorthand;
      break;
    case '[':
      if (eat_if('|')) return SyntaxKind::LeftBrace;
      break;
    default:
      break;
  }
  if (auto cls = math_class_of_char(c)) {
    if (*cls == MathClass::Opening) return SyntaxKind::LeftBrace;
    if (*cls == MathClass::Closing) return SyntaxKind::RightBrace;
  }
  return math_ident_or_text(start, node);
}

// One letter is text (`x`); a word of more than one grapheme is an
// identifier, and a `.b` directly after it makes a field access node here,
// since in math `.` is otherwise text. Digits with at most one inner dot are
// one number; anything else is one grapheme.
SyntaxKind Lexer::math_ident_or_text(std::size_t start, std::optional<SyntaxNode>& node) {
  std::size_t len = 0;
  char32_t c = decode_char(text_, start, len);
  if (is_math_id_start(c) && is_math_id_continue(peek()) && !done()) {
    eat_while(is_math_id_continue);
    std::string_view word = text_.substr(start, cursor_ - start);
    if (grapheme_end(text_, start) >= cursor_) return SyntaxKind::MathText;
    SyntaxNode current = SyntaxNode::leaf(SyntaxKind::MathIdent, word);
    SyntaxKind kind = SyntaxKind::MathIdent;
    while (peek() == '.' && !done() && is_math_id_start(peek_at(cursor_ + 1)) &&
           cursor_ + 1 < text_.size()) {
      std::size_t dot = cursor_;
      ++cursor_;
      eat();
      eat_while(is_math_id_continue);
      std::vector<SyntaxNode> children;
      children.reserve(3);
      children.push_back(std::move(current));
      children.push_back(SyntaxNode::leaf(SyntaxKind::Dot, "."));
      children.push_back(
          SyntaxNode::leaf(SyntaxKind::MathIdent, text_.substr(dot + 1, cursor_ - dot - 1)));
      current = SyntaxNode::inner(SyntaxKind::MathFieldAccess, std::move(children));
      kind = SyntaxKind::MathFieldAccess;
    }
    node = std::move(current);
    return kind;
  }
  if (is_numeric(c)) {
    eat_while(is_numeric);
    if (peek() == '.' && cursor_ + 1 < text_.size() && is_numeric(peek_at(cursor_ + 1))) {
      ++cursor_;
      eat_while(is_numeric);
    }
    return SyntaxKind::MathText;
  }
  cursor_ = grapheme_end(text_, start);
  return SyntaxKind::MathText;
}

SyntaxKind Lexer::code(std::size_t start, char32_t c) {
  switch (c) {
    case '"':
      return string();
    case '$':
      return SyntaxKind::Dollar;
    case '(':
      return SyntaxKind::LeftParen;
    case ')':
      return SyntaxKind::RightParen;
    case '[':
      return SyntaxKind::LeftBracket;
    case ']':
      return SyntaxKind::RightBracket;
    case '{':
      return SyntaxKind::LeftBrace;
    case '}':
      return SyntaxKind::RightBrace;
    case ',':
      return SyntaxKind::Comma;
    case ';':
      return SyntaxKind::Semicolon;
    case ':':
      return SyntaxKind::Colon;
    case '*':
      return eat_if('=') ? SyntaxKind::StarEq : SyntaxKind::Star;
    case '+':
      return eat_if('=') ? SyntaxKind::PlusEq : SyntaxKind::Plus;
    case '-':
    case 0x2212:
      return eat_if('=') ? SyntaxKind::HyphEq : SyntaxKind::Minus;
    case '/':
      return eat_if('=') ? SyntaxKind::SlashEq : SyntaxKind::Slash;
    case '=':
      if (eat_if('>')) return SyntaxKind::Arrow;
      if (eat_if('=')) return SyntaxKind::EqEq;
      return SyntaxKind::Eq;
    case '!':
      if (eat_if('=')) return SyntaxKind::ExclEq;
      break;
    case '<':
      if (is_id_continue(peek()) && !done()) return label();
      return eat_if('=') ? SyntaxKind::LtEq : SyntaxKind::Lt;
    case '>':
      return eat_if('=') ? SyntaxKind::GtEq : SyntaxKind::Gt;
    case '.':
      if (ascii_digit(peek()) && !done()) return number(start, c);
      return eat_if('.') ? SyntaxKind::Dots : SyntaxKind::Dot;
    default:
      if (ascii_digit(c)) return number(start, c);
      if (c < 0x80 ? kLexAscii.is(static_cast<unsigned char>(c), kLexIdStart) : is_id_start(c))
        return ident(start);
      break;
  }
  return invalid_in_code(start, c);
}

SyntaxKind Lexer::ident(std::size_t start) {
  // ASCII names, nearly all of them, are passed one table read a byte.
  const char* p = text_.data();
  std::size_t at = cursor_;
  while (at < text_.size() && kLexAscii.is(static_cast<unsigned char>(p[at]), kLexIdContinue)) ++at;
  cursor_ = at;
  if (at < text_.size() && static_cast<unsigned char>(p[at]) >= 0x80)
    eat_while([](char32_t ch) { return id_continue(ch); });
  std::string_view word = text_.substr(start, cursor_ - start);
  // A field name (`x.if`) or a name after `@` is never a keyword; after a
  // spread's `..` it may be one.
  bool after_access = false;
  if (start > 0 && (text_[start - 1] == '.' || text_[start - 1] == '@')) {
    after_access = !(start >= 2 && text_.substr(start - 2, 2) == "..");
  }
  if (!after_access) {
    SyntaxKind kw = keyword(word);
    if (kw != SyntaxKind::End) return kw;
  }
  return word == "_" ? SyntaxKind::Underscore : SyntaxKind::Ident;
}

SyntaxKind Lexer::invalid_in_code(std::size_t start, char32_t c) {
  const bool after_hash = start > 0 && text_[start - 1] == '#';
  if (c == '#' && !after_hash) {
    error_.emplace();  // its node is made once (lexer_hash_in_code_error)
    return SyntaxKind::Error;
  }
  std::string ch = to_utf8(c);
  std::string plain = "the character `" + ch + "` is not valid in code";
  if (after_hash) {
    error(std::move(plain));
    hint("the preceding hash is causing this to parse in code mode");
    hint("try escaping the preceding hash: `\\#`");
  } else if (c == '!') {
    error(std::move(plain));
    hint("in Orvel, `not` is used for negation");
    hint("or did you mean to write `!=` for not-equal?");
  } else if (c == '&' && eat_if('&')) {
    error("`&&` is not valid in code");
    hint("in Orvel, `and` is used for logical AND");
  } else if (c == '|' && eat_if('|')) {
    error("`||` is not valid in code");
    hint("in Orvel, `or` is used for logical OR");
  } else if (c == '~' && eat_if('=')) {
    error("`~=` is not valid in code");
    hint("in Orvel, `!=` is used for not-equal");
  } else {
    error(std::move(plain));
  }
  return SyntaxKind::Error;
}

SyntaxKind Lexer::number(std::size_t start, char32_t first) {
  int radix = 10;
  if (first == '0') {
    if (eat_if('x'))
      radix = 16;
    else if (eat_if('o'))
      radix = 8;
    else if (eat_if('b'))
      radix = 2;
  }
  std::size_t digits_start = cursor_;
  if (radix == 16)
    eat_while(ascii_alnum);
  else
    eat_while(ascii_digit);
  bool is_float = false;
  if (radix == 10) {
    if (first == '.') {
      is_float = true;
    } else if (peek() == '.' && !done() && !at("..")) {
      // `1.5` is a float; `1.max` reads a field of 1, `1..` stops before
      // the dots.
      bool field = cursor_ + 1 < text_.size() && is_id_start(peek_at(cursor_ + 1));
      if (!field) {
        ++cursor_;
        eat_while(ascii_digit);
        is_float = true;
      }
    }
    // `1em` is a length, not an exponent.
    if (!at("em") && (eat_if('e') || eat_if('E'))) {
      if (!eat_if('+')) eat_if('-');
      eat_while(ascii_digit);
      is_float = true;
    }
  }
  std::string_view num = text_.substr(start, cursor_ - start);
  std::size_t suffix_start = cursor_;
  eat_while([](char32_t ch) { return ascii_alnum(ch) || ch == '%'; });
  std::string_view suffix = text_.substr(suffix_start, cursor_ - suffix_start);

  // Only a run of more than 18 digits can overflow a 64-bit integer.
  if (radix == 10 && !is_float && num.size() > 18) {
    std::int64_t value = 0;
    auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), value);
    if (ec == std::errc::result_out_of_range && parses_as_float(num)) is_float = true;
    (void)ptr;
  }

  std::optional<std::string> number_error;
  std::optional<std::int64_t> radix_value;
  if (is_float) {
    if (!parses_as_float(num))
      number_error = "invalid floating point number: `" + std::string(num) + "`";
  } else if (radix != 10) {
    std::string_view name = radix == 2 ? "binary" : radix == 8 ? "octal" : "hexadecimal";
    std::string_view digits = text_.substr(digits_start, suffix_start - digits_start);
    if (digits.empty()) {
      number_error =
          std::string("expected a") + (radix == 8 ? "n" : "") + " " + std::string(name) + " number";
    } else if (auto v = parse_radix(digits, radix)) {
      radix_value = v;
      if (!suffix.empty()) number_error = std::string(name) + " numbers cannot have a suffix";
    } else {
      number_error = "invalid " + std::string(name) + " number: `" + std::string(num) + "`";
    }
  }

  std::optional<std::string> suffix_error;
  if (!suffix.empty() && !is_unit(suffix)) {
    suffix_error = "invalid number suffix: `" + std::string(suffix) + "`";
  } else if (radix != 10 && radix_value && !suffix.empty()) {
    suffix_error =
        "try using a decimal number: `" + std::to_string(*radix_value) + std::string(suffix) + "`";
  }

  if (number_error && suffix_error) {
    error(*number_error);
    hint(*suffix_error);
    return SyntaxKind::Error;
  }
  if (number_error) return error(*number_error);
  if (suffix_error) return error(*suffix_error);
  if (!suffix.empty()) return SyntaxKind::Numeric;
  return is_float ? SyntaxKind::Float : SyntaxKind::Int;
}

std::pair<SyntaxKind, SyntaxNode> Lexer::raw(std::size_t start) {
  eat_while([](char32_t ch) { return ch == '`'; });
  std::size_t backticks = cursor_ - start;
  std::string_view delim = text_.substr(start, backticks);
  auto leaf = [](SyntaxKind k, std::string_view t) { return SyntaxNode::leaf(k, t); };
  if (backticks == 2) {
    std::vector<SyntaxNode> kids;
    kids.push_back(leaf(SyntaxKind::RawDelim, "`"));
    kids.push_back(leaf(SyntaxKind::RawDelim, "`"));
    return {SyntaxKind::Raw, SyntaxNode::inner(SyntaxKind::Raw, std::move(kids))};
  }
  // Find the closing run of as many backticks.
  std::size_t close = std::string_view::npos;
  for (std::size_t pos = cursor_; pos < text_.size();) {
    std::size_t tick = text_.find('`', pos);
    if (tick == std::string_view::npos) break;
    std::size_t run = tick;
    while (run < text_.size() && text_[run] == '`') ++run;
    if (run - tick >= backticks) {
      close = tick;
      break;
    }
    pos = run;
  }
  if (close == std::string_view::npos) {
    cursor_ = text_.size();
    return {SyntaxKind::Error,
            SyntaxNode::error("unclosed raw text", text_.substr(start, cursor_ - start))};
  }
  std::size_t inner_start = start + backticks;
  std::string_view inner = text_.substr(inner_start, close - inner_start);
  std::vector<SyntaxNode> kids;
  kids.push_back(leaf(SyntaxKind::RawDelim, delim));

  std::string_view tag;
  std::size_t candidate_len = 0;
  if (backticks == 1) {
    std::size_t last = 0;
    for (std::size_t pos = 0, len = 0; pos < inner.size(); pos += len) {
      char32_t ch = decode_char(inner, pos, len);
      if (!is_newline(ch)) continue;
      if (ch == '\r' && pos + 1 < inner.size() && inner[pos + 1] == '\n') len = 2;
      kids.push_back(leaf(SyntaxKind::Text, inner.substr(last, pos - last)));
      kids.push_back(leaf(SyntaxKind::RawTrimmed, inner.substr(pos, len)));
      last = pos + len;
    }
    kids.push_back(leaf(SyntaxKind::Text, inner.substr(last)));
  } else {
    for (std::size_t len = 0; candidate_len < inner.size(); candidate_len += len) {
      char32_t ch = decode_char(inner, candidate_len, len);
      if (is_whitespace(ch) || ch == '`') break;
    }
    std::size_t len = 0;
    if (!inner.empty() && is_id_start(decode_char(inner, 0, len))) {
      std::size_t end = len;
      while (end < inner.size()) {
        char32_t ch = decode_char(inner, end, len);
        if (!is_id_continue(ch)) break;
        end += len;
      }
      tag = inner.substr(0, end);
      kids.push_back(leaf(SyntaxKind::RawLang, tag));
    }
    std::size_t rest_start = tag.size();
    std::string_view rest = inner.substr(rest_start);
    auto lines = split_lines(rest);
    std::size_t n = lines.size() - 1;
    // Dedent: the least indentation of the non-blank lines after the first,
    // and always of the last line (that of the closing backticks).
    std::size_t dedent = SIZE_MAX;
    for (std::size_t i = 1; i <= n; ++i)
      if (i == n || !all_whitespace(lines[i]))
        dedent = std::min(dedent, leading_whitespace_chars(lines[i]));
    if (n == 0) dedent = leading_whitespace_chars(lines[0]);
    if (dedent == SIZE_MAX) dedent = 0;

    bool drop_last = all_whitespace(lines[n]);
    if (!drop_last) {
      std::string_view last = lines[n];
      // Find the last non-whitespace character.
      std::size_t end = last.size();
      while (end > 0) {
        std::size_t p = end - 1;
        while (p > 0 && (static_cast<unsigned char>(last[p]) & 0xC0) == 0x80) --p;
        std::size_t l = 0;
        if (!is_whitespace(decode_char(last, p, l))) break;
        end = p;
      }
      if (end > 0 && last[end - 1] == '`' && last.back() == ' ')
        lines[n] = last.substr(0, last.size() - 1);
    }
    // Offsets of the lines relative to `inner`.
    auto offset_of = [&](std::string_view line) {
      return static_cast<std::size_t>(line.data() - inner.data());
    };
    std::size_t pushed = rest_start;  // end of the last pushed leaf, in `inner`
    std::size_t kept = drop_last ? n : n + 1;
    if (kept > 0) {
      std::string_view first = lines[0];
      if (all_whitespace(first)) {
        // skipped: joins the next trimmed leaf
      } else {
        std::size_t o = offset_of(first);
        if (first.front() == ' ') {
          kids.push_back(leaf(SyntaxKind::RawTrimmed, inner.substr(o, 1)));
          o += 1;
        }
        kids.push_back(
            leaf(SyntaxKind::Text, inner.substr(o, offset_of(first) + first.size() - o)));
        pushed = offset_of(first) + first.size();
      }
    }
    for (std::size_t i = 1; i < kept; ++i) {
      std::string_view line = lines[i];
      std::size_t o = offset_of(line);
      std::size_t cut = o + bytes_of_chars(line, dedent);
      kids.push_back(leaf(SyntaxKind::RawTrimmed, inner.substr(pushed, cut - pushed)));
      kids.push_back(leaf(SyntaxKind::Text, inner.substr(cut, o + line.size() - cut)));
      pushed = o + line.size();
    }
    if (pushed < inner.size()) kids.push_back(leaf(SyntaxKind::RawTrimmed, inner.substr(pushed)));
  }
  kids.push_back(leaf(SyntaxKind::RawDelim, delim));
  cursor_ = close + backticks;
  SyntaxNode node = SyntaxNode::inner(SyntaxKind::Raw, std::move(kids));

  if (backticks >= 3) {
    std::size_t b = backticks;
    std::string t(tag);
    if (!tag.empty() && tag.size() < candidate_len) {
      node.attach_ranged_warning(b, b + candidate_len,
                                 "no whitespace between language tag and raw text");
      node.add_hint("currently, Orvel is treating `" + t + "` as the language tag");
      node.add_hint(
          "in the next version of Orvel, this will change and we will treat all text until the "
          "first whitespace as the language tag");
      node.add_ranged_hint(
          b, b + tag.size(),
          "if the current behavior is correct, please add a space after `" + t + "`");
      node.add_ranged_hint(b, b + tag.size(),
                           "otherwise, add a space or newline after the initial backticks");
    } else if (tag.empty() && candidate_len > 0) {
      node.attach_ranged_warning(b, b + candidate_len, "no whitespace before raw text");
      node.add_hint(
          "in the next version of Orvel, this text will be treated as the language tag for this "
          "element");
      node.add_hint("to avoid this, add a space after the initial backticks");
    } else if (!tag.empty() && tag.size() == candidate_len && tag.size() == inner.size()) {
      node.attach_warning("empty raw text");
      node.add_hint("Orvel is treating `" + t + "` as the language tag");
      node.add_ranged_hint(b, b + tag.size(),
                           "to treat this as text, add a space after the initial backticks");
    }
  }
  return {SyntaxKind::Raw, std::move(node)};
}

LineBreak find_line_break(std::string_view text, std::size_t from) {
  for (std::size_t pos = from, len = 1; pos < text.size(); pos += len) {
    // Lines run long between breaks: words without a candidate byte are
    // passed over eight bytes at a time, and in a word with one the bytes
    // before the first are.
    if (text.size() - pos >= 8) {
      const std::uint64_t candidates = detail::word_line_break_candidates(text.data() + pos);
      if (candidates == 0) {
        len = 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little)
        pos += static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
    }
    unsigned char b = static_cast<unsigned char>(text[pos]);
    char32_t c = b;
    len = 1;
    // Of ASCII only U+000A to U+000D break, and only a byte above it can
    // start a longer character: decoding every byte cost the highlighter's
    // line preparation more than the rest of it.
    if (b < 0x80) {
      if (b < '\n' || b > '\r') continue;
    } else if (c = decode_char(text, pos, len); !is_newline(c)) {
      continue;
    }
    if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') len = 2;
    return {pos, len};
  }
  return {text.size(), 0};
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0;;) {
    const LineBreak brk = find_line_break(text, pos);
    lines.push_back(text.substr(pos, brk.at - pos));
    if (brk.len == 0) return lines;
    pos = brk.at + brk.len;
  }
}

UrlPrefix url_prefix_len(std::string_view text) {
  std::vector<char> stack;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (ascii_alnum(static_cast<unsigned char>(c)) ||
        std::string_view("!#$%&'*+,-./:;=?@_~").find(c) != std::string_view::npos) {
      ++pos;
    } else if (c == '(' || c == '[') {
      stack.push_back(c);
      ++pos;
    } else if (c == ')' || c == ']') {
      if (stack.empty()) break;
      char open = stack.back();
      stack.pop_back();
      if ((c == ')' && open != '(') || (c == ']' && open != '[')) break;
      ++pos;
    } else {
      break;
    }
  }
  while (pos > 0 && std::string_view("!',.:;?").find(text[pos - 1]) != std::string_view::npos)
    --pos;
  return {pos, stack.empty()};
}

std::string_view link_prefix(std::string_view text) { return text.substr(0, url_prefix_len(text).len); }

}  // namespace orvel::syntax
