#include "orvel-syntax/parser.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fatal.h"
#include "kind_set.h"
#include "literals.h"
#include "orvel-syntax/chars.h"
#include "orvel-syntax/lexer.h"

namespace orvel::syntax {

namespace {

using K = SyntaxKind;

constexpr std::uint32_t kMaxDepth = 256;

const KindSet kExprStart{K::Raw,        K::Label,  K::LeftBrace, K::LeftBracket, K::LeftParen,
                         K::Underscore, K::Dollar, K::Plus,      K::Minus,       K::Not,
                         K::None,       K::Auto,   K::Let,       K::Set,         K::Show,
                         K::Context,    K::If,     K::For,       K::While,       K::Break,
                         K::Continue,   K::Return, K::Import,    K::Include,     K::Ident,
                         K::Bool,       K::Int,    K::Float,     K::Numeric,     K::Str};
const KindSet kItemStart = kExprStart.with(K::Dots);
const KindSet kPatternStart = kExprStart.without(K::Plus).without(K::Minus).without(K::Not);
const KindSet kPatternLeaf = kPatternStart.without(K::Underscore);
const KindSet kDestructItem = kPatternStart.with(K::Dots);
const KindSet kTerminators{K::End, K::RightBrace, K::RightBracket, K::RightParen, K::Semicolon};
const KindSet kMathStart{
    K::Linebreak,     K::Escape,         K::MathText,   K::MathIdent, K::MathFieldAccess,
    K::MathShorthand, K::MathAlignPoint, K::MathPrimes, K::Hash,      K::LeftBrace,
    K::RightBrace,    K::LeftParen,      K::RightParen, K::Comma,     K::Semicolon,
    K::Dot,           K::Root,           K::Bang,       K::Str};

enum class NlKind : std::uint8_t {
  Ignore,
  Stop,
  StopUnlessElseOrDot,
  StopAtParbreak,
  StopAtColumn
};

struct NewlineMode {
  NlKind kind = NlKind::Ignore;
  std::size_t column = 0;
  friend bool operator==(const NewlineMode&, const NewlineMode&) = default;
};

struct Newline {
  std::optional<std::size_t> column;
  bool parbreak = false;
};

struct Token {
  std::optional<Newline> newline;
  SyntaxNode node;
  std::size_t n_trivia = 0;
  std::size_t start = 0;
  std::size_t prev_end = 0;
  SyntaxKind kind = K::End;
};

bool stops(const NewlineMode& mode, const Newline& nl, SyntaxKind kind) {
  switch (mode.kind) {
    case NlKind::Ignore:
      return false;
    case NlKind::Stop:
      return true;
    case NlKind::StopUnlessElseOrDot:
      return kind != K::Else && kind != K::Dot;
    case NlKind::StopAtParbreak:
      return nl.parbreak;
    case NlKind::StopAtColumn:
      return nl.column && *nl.column <= mode.column;
  }
  return false;
}

std::size_t column_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  // Walk back to the previous line break (all of them end in one of these
  // bytes: 0x0A-0x0D, the last byte of U+0085 or of U+2028/U+2029).
  std::size_t line_start = offset;
  while (line_start > 0) {
    auto b = static_cast<unsigned char>(text[line_start - 1]);
    if (b >= 0x0A && b <= 0x0D) break;
    if (b == 0x85 && line_start >= 2 && static_cast<unsigned char>(text[line_start - 2]) == 0xC2)
      break;
    if ((b == 0xA8 || b == 0xA9) && line_start >= 3 &&
        static_cast<unsigned char>(text[line_start - 3]) == 0xE2 &&
        static_cast<unsigned char>(text[line_start - 2]) == 0x80)
      break;
    --line_start;
  }
  std::size_t count = 0;
  for (std::size_t pos = line_start, len = 0; pos < offset; pos += len) {
    decode_char(text, pos, len);
    ++count;
  }
  return count;
}

// Names seen in one list (bindings, parameters, arguments, keys). Lists are
// short, so a flat vector is searched first; long ones move to a hash set.
class NameSet {
 public:
  bool count(std::string_view name) const {
    if (!big_.empty()) return big_.count(name) > 0;
    return std::find(small_.begin(), small_.end(), name) != small_.end();
  }
  void insert(std::string_view name) {
    if (!big_.empty()) {
      big_.insert(name);
    } else if (small_.size() < 16) {
      small_.push_back(name);
    } else {
      big_.insert(small_.begin(), small_.end());
      big_.insert(name);
    }
  }

  // Keeps a computed name (a string key's value) alive for the set.
  std::string_view own(std::string name) { return owned_.emplace_back(std::move(name)); }

 private:
  std::vector<std::string_view> small_;
  std::unordered_set<std::string_view> big_;
  std::deque<std::string> owned_;
};

struct Checkpoint {
  std::size_t nodes;
  std::size_t cursor;
  LexMode lex_mode;
  Token token;
};

struct MemoEntry {
  std::vector<SyntaxNode> nodes;
  std::size_t cursor;
  LexMode lex_mode;
  Token token;
  NewlineMode nl_mode;
  std::uint32_t depth_delta;
};

class Parser {
 public:
  Parser(std::string_view text, LexMode mode) : text_(text), lexer_(text, mode) {
    nodes_.reserve(text.size() / 16 + 16);
    lex_token();
  }

  SyntaxNode finish(SyntaxKind root) {
    check(token_.kind == K::End, "the parser to end at the end of the text");
    return SyntaxNode::inner_moved(root, nodes_);
  }

  // Entries.
  void markup_top() {
    std::size_t nesting = 0;
    bool at_start = true;
    while (token_.kind != K::End) {
      markup_expr(at_start, nesting);
      at_start = token_.newline.has_value();
    }
  }

  void code_top() {
    while (token_.kind != K::End) code_stmt(KindSet{K::End});
  }

  void math_top() {
    while (token_.kind != K::End) {
      if (kMathStart.contains(token_.kind))
        math_expr(0, {});
      else
        unexpected();
    }
  }

 private:
  // ---- Core -------------------------------------------------------------

  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      ++p.depth_;
      p.max_depth_ = std::max(p.max_depth_, p.depth_);
    }
    ~DepthGuard() { --p.depth_; }
  };

  bool at_limit() const { return depth_ >= kMaxDepth; }
  SyntaxKind kind() const { return token_.kind; }
  bool at(SyntaxKind k) const { return token_.kind == k; }
  bool had_trivia() const { return token_.n_trivia > 0; }
  std::size_t marker() const { return nodes_.size(); }
  std::size_t before_trivia() const { return nodes_.size() - token_.n_trivia; }

  void lex_token() {
    token_.prev_end = token_.start = lexer_.cursor();
    token_.n_trivia = 0;
    bool newline = false, parbreak = false;
    auto [kind, node] = lexer_.next();
    while (is_trivia(kind)) {
      newline = newline || lexer_.newline();
      parbreak = parbreak || kind == K::Parbreak;
      nodes_.push_back(std::move(node));
      ++token_.n_trivia;
      token_.start = lexer_.cursor();
      std::tie(kind, node) = lexer_.next();
    }
    token_.node = std::move(node);
    if (newline) {
      Newline nl;
      if (lexer_.mode() == LexMode::Markup) nl.column = column_at(text_, token_.start);
      nl.parbreak = parbreak;
      token_.newline = nl;
    } else {
      token_.newline.reset();
    }
    token_.kind = effective(kind);
  }

  SyntaxKind effective(SyntaxKind real) const {
    if (token_.newline && stops(nl_mode_, *token_.newline, real)) return K::End;
    return real;
  }

  void recompute() { token_.kind = effective(token_.node.kind()); }

  void eat() {
    nodes_.push_back(std::move(token_.node));
    token_.node = SyntaxNode();
    lex_token();
  }

  SyntaxNode& eat_and_get() {
    std::size_t at = nodes_.size();
    eat();
    return nodes_[at];
  }

  bool eat_if(SyntaxKind k) {
    if (!at(k)) return false;
    eat();
    return true;
  }

  void assert_kind(SyntaxKind k) {
    if (!at(k))
      fatal("assertion failed: `(left == right)`: left: " + std::string(kind_name(token_.kind)) +
            ", right: " + std::string(kind_name(k)));
    eat();
  }

  void convert_and_eat(SyntaxKind k) {
    if (token_.node.kind() == K::Error) fatal("cannot convert an error to a different kind");
    token_.node.convert_kind(k);
    eat();
  }

  void trim_errors() {
    std::size_t end = before_trivia();
    std::size_t start = end;
    while (start > 0 && nodes_[start - 1].kind() == K::Error && nodes_[start - 1].len() == 0)
      --start;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(start),
                 nodes_.begin() + static_cast<std::ptrdiff_t>(end));
  }

  void expected_at(std::size_t index, std::string_view thing) {
    std::string message = "expected ";
    message += thing;
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(index),
                  SyntaxNode::error(message, ""));
  }

  // Reports a missing thing; returns the index of the error that stands
  // for it, if one was made here.
  std::optional<std::size_t> expected(std::string_view thing) {
    if (at(K::Error)) {
      trim_errors();
      std::size_t at_index = marker();
      eat();
      return at_index;
    }
    std::size_t t = before_trivia();
    if (t > 0 && nodes_[t - 1].kind() == K::Error) return std::nullopt;
    expected_at(t, thing);
    return t;
  }

  bool expect(SyntaxKind k) {
    if (at(k)) {
      eat();
      return true;
    }
    if (k == K::Ident && is_keyword(token_.kind)) {
      trim_errors();
      eat_and_get().expected_found("identifier");
      return false;
    }
    expected(kind_display_name(k));
    return false;
  }

  void unexpected() {
    trim_errors();
    SyntaxKind real = token_.node.kind();
    if (real == K::End && lexer_.cursor() >= text_.size() && token_.node.len() == 0) return;
    SyntaxNode& node = eat_and_get();
    node.convert_to_error("unexpected " + std::string(kind_display_name(real)));
  }

  // The last node before the current token's trivia, if any.
  SyntaxNode* last_node() {
    std::size_t t = before_trivia();
    return t > 0 ? &nodes_[t - 1] : nullptr;
  }

  void hint_backslash_escape() {
    if (SyntaxNode* n = last_node(); n && (n->is_error() || n->is_warned()))
      n->add_hint("try using a backslash escape: \\]");
  }

  void wrap(std::size_t from, SyntaxKind k) {
    std::size_t t = before_trivia();
    std::size_t m = std::min(from, t);
    SyntaxNode node = SyntaxNode::inner_moved(k, std::span<SyntaxNode>(nodes_.data() + m, t - m));
    if (t > m) {
      nodes_[m] = std::move(node);
      nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(m + 1),
                   nodes_.begin() + static_cast<std::ptrdiff_t>(t));
    } else {
      nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(m), std::move(node));
    }
  }

  bool expect_closing_delimiter(std::size_t open, SyntaxKind k) {
    if (eat_if(k)) return true;
    nodes_[open].convert_to_error("unclosed delimiter");
    return false;
  }

  void recover_depth_exceeded(std::optional<KindSet> stop = std::nullopt) {
    std::size_t start = marker();
    NewlineMode saved = nl_mode_;
    nl_mode_ = NewlineMode{};
    std::size_t b = 0;
    while (token_.node.kind() != K::End || lexer_.cursor() < text_.size()) {
      SyntaxKind k = kind();
      if (k == K::LeftBrace || k == K::LeftBracket || k == K::LeftParen) {
        if (b < std::numeric_limits<std::size_t>::max()) ++b;
      } else if (k == K::RightBrace || k == K::RightBracket || k == K::RightParen) {
        if (b > 0) --b;
      }
      eat();
      if (at(K::End)) break;
      if (stop ? !(b > 0 || !stop->contains(kind())) : b == 0) break;
    }
    restore_nl(saved, NewlineMode{});
    std::size_t t = before_trivia();
    std::size_t len = 0;
    for (std::size_t i = start; i < t; ++i) len += nodes_[i].len();
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(start),
                 nodes_.begin() + static_cast<std::ptrdiff_t>(t));
    std::size_t end = token_.prev_end;
    nodes_.insert(
        nodes_.begin() + static_cast<std::ptrdiff_t>(start),
        SyntaxNode::error("maximum parsing depth exceeded", text_.substr(end - len, len)));
  }

  void restore_nl(NewlineMode saved, NewlineMode inner) {
    nl_mode_ = saved;
    if (token_.newline && !(saved == inner)) recompute();
  }

  template <class F>
  void with_nl(NewlineMode mode, F&& f) {
    NewlineMode saved = nl_mode_;
    nl_mode_ = mode;
    f();
    restore_nl(saved, mode);
  }

  template <class F>
  void with_lex(LexMode mode, F&& f) {
    LexMode saved = lexer_.mode();
    lexer_.set_mode(mode);
    f();
    if (saved != mode) {
      lexer_.set_mode(saved);
      nodes_.resize(nodes_.size() - token_.n_trivia);
      lexer_.jump(token_.prev_end);
      lex_token();
    }
  }

  Checkpoint checkpoint() const {
    return Checkpoint{nodes_.size(), lexer_.cursor(), lexer_.mode(), token_};
  }

  void restore(const Checkpoint& c) {
    nodes_.resize(c.nodes);
    lexer_.jump(c.cursor);
    lexer_.set_mode(c.lex_mode);
    token_ = c.token;
  }

  static constexpr NewlineMode nl(NlKind k, std::size_t column = 0) { return {k, column}; }

  // ---- Markup -----------------------------------------------------------

  void markup_run(const KindSet& stop, bool first_at_start) {
    if (at_limit()) {
      recover_depth_exceeded(stop);
      return;
    }
    std::size_t nesting = 0;
    bool at_start = first_at_start;
    while (!stop.contains(kind()) || (at(K::RightBracket) && nesting > 0)) {
      markup_expr(at_start, nesting);
      at_start = token_.newline.has_value();
    }
  }

  void markup_expr(bool at_start, std::size_t& nesting) {
    if (at_limit()) {
      recover_depth_exceeded();
      return;
    }
    DepthGuard guard(*this);
    switch (kind()) {
      case K::Text:
      case K::Linebreak:
      case K::Escape:
      case K::Shorthand:
      case K::SmartQuote:
      case K::Raw:
      case K::Link:
      case K::Label:
        eat();
        break;
      case K::Star:
        strong_or_emph(K::Star, K::Strong);
        break;
      case K::Underscore:
        strong_or_emph(K::Underscore, K::Emph);
        break;
      case K::HeadingMarker:
        at_start ? heading() : convert_and_eat(K::Text);
        break;
      case K::ListMarker:
        at_start ? list_item(K::ListMarker, K::ListItem) : convert_and_eat(K::Text);
        break;
      case K::EnumMarker:
        at_start ? list_item(K::EnumMarker, K::EnumItem) : convert_and_eat(K::Text);
        break;
      case K::TermMarker:
        at_start ? term_item() : convert_and_eat(K::Text);
        break;
      case K::RefMarker:
        reference();
        break;
      case K::Dollar:
        equation();
        break;
      case K::Hash:
        embedded_code();
        break;
      case K::LeftBracket:
        ++nesting;
        convert_and_eat(K::Text);
        break;
      case K::RightBracket:
        if (nesting > 0) {
          --nesting;
          convert_and_eat(K::Text);
        } else {
          unexpected();
          hint_backslash_escape();
        }
        break;
      case K::Colon:
        convert_and_eat(K::Text);
        break;
      default:
        unexpected();
        break;
    }
  }

  void strong_or_emph(SyntaxKind delim, SyntaxKind k) {
    with_nl(nl(NlKind::StopAtParbreak), [&] {
      std::size_t m = marker();
      assert_kind(delim);
      std::size_t body = marker();
      markup_run(KindSet{K::End, K::RightBracket, delim}, token_.newline.has_value());
      // Spaces before the closing delimiter belong to the body; a paragraph
      // break that ends an unclosed one stays outside.
      if (at(delim)) {
        token_.n_trivia = 0;
        token_.prev_end = token_.start;
      }
      wrap(body, K::Markup);
      bool closed = expect_closing_delimiter(m, delim);
      wrap(m, k);
      if (closed && nodes_[m].len() == 2) {
        bool star = delim == K::Star;
        nodes_[m].attach_warning(star ? "no text within stars" : "no text within underscores");
        nodes_[m].add_hint(star ? "using multiple consecutive stars (e.g. **) has no additional "
                                  "effect"
                                : "using multiple consecutive underscores (e.g. __) has no "
                                  "additional effect");
      }
    });
  }

  void heading() {
    with_nl(nl(NlKind::Stop), [&] {
      std::size_t m = marker();
      assert_kind(K::HeadingMarker);
      std::size_t body = marker();
      markup_run(KindSet{K::End, K::Label, K::RightBracket}, token_.newline.has_value());
      wrap(body, K::Markup);
      wrap(m, K::Heading);
    });
  }

  std::size_t item_column() const {
    if (token_.newline && token_.newline->column) return *token_.newline->column;
    return column_at(text_, token_.start);
  }

  void list_item(SyntaxKind marker_kind, SyntaxKind item) {
    std::size_t c = item_column();
    with_nl(nl(NlKind::StopAtColumn, c), [&] {
      std::size_t m = marker();
      assert_kind(marker_kind);
      std::size_t body = marker();
      markup_run(KindSet{K::End, K::RightBracket}, true);
      wrap(body, K::Markup);
      wrap(m, item);
    });
  }

  void term_item() {
    std::size_t c = item_column();
    NewlineMode saved = nl_mode_;
    nl_mode_ = nl(NlKind::Stop);
    std::size_t m = marker();
    assert_kind(K::TermMarker);
    std::size_t term = marker();
    markup_run(KindSet{K::End, K::Colon, K::RightBracket}, token_.newline.has_value());
    wrap(term, K::Markup);
    nl_mode_ = nl(NlKind::StopAtColumn, c);
    recompute();
    expect(K::Colon);
    std::size_t desc = marker();
    markup_run(KindSet{K::End, K::RightBracket}, true);
    wrap(desc, K::Markup);
    wrap(m, K::TermItem);
    restore_nl(saved, nl(NlKind::StopAtColumn, c));
  }

  void reference() {
    std::size_t m = marker();
    assert_kind(K::RefMarker);
    if (at(K::LeftBracket) && !had_trivia()) content_block_node();
    wrap(m, K::Ref);
  }

  void content_block_node() {
    std::size_t m = marker();
    content_block();
    wrap(m, K::ContentBlock);
  }

  void equation() {
    std::size_t m = marker();
    equation_body();
    wrap(m, K::Equation);
  }

  void equation_body() {
    std::size_t m = marker();
    with_lex(LexMode::Math, [&] {
      with_nl(nl(NlKind::Ignore), [&] {
        assert_kind(K::Dollar);
        std::size_t body = marker();
        if (at_limit()) {
          recover_depth_exceeded(KindSet{K::End, K::Dollar});
        } else {
          while (!at(K::End) && !at(K::Dollar)) {
            if (kMathStart.contains(kind()))
              math_expr(0, {});
            else
              unexpected();
          }
        }
        wrap(body, K::Math);
        expect_closing_delimiter(m, K::Dollar);
      });
    });
  }

  void embedded_code() {
    with_lex(LexMode::Code, [&] {
      with_nl(nl(NlKind::Stop), [&] {
        assert_kind(K::Hash);
        if (had_trivia() || at(K::End)) {
          expected("expression");
          return;
        }
        SyntaxKind k = kind();
        bool stmt = k == K::Let || k == K::Set || k == K::Show || k == K::Import ||
                    k == K::Include || k == K::Return;
        code_expr_prec(true, 0);
        if (stmt) {
          if (at(K::End) || at(K::RightBracket)) {
          } else if (at(K::Semicolon)) {
            eat();
          } else {
            expected("semicolon or line break");
          }
        } else if (at(K::Semicolon) && !had_trivia()) {
          eat();
        }
      });
    });
  }

  // ---- Math -------------------------------------------------------------

  static bool math_text_alphabetic(std::string_view text) {
    if (text.empty()) return true;
    std::size_t len = 0;
    char32_t c = decode_char(text, 0, len);
    auto letter = [](char32_t ch) {
      return (ch < 0x80 && ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z')) ||
             (ch >= 0xAA && is_alphabetic(ch));
    };
    if (len == text.size()) return letter(c) || math_class_of_char(c) == MathClass::Alphabetic;
    for (std::size_t pos = 0; pos < text.size(); pos += len)
      if (!letter(decode_char(text, pos, len))) return false;
    return true;
  }

  void math_binding(std::size_t m, int p) {
    if (p < 3 && !had_trivia() && (at(K::LeftParen) || at(K::LeftBrace))) {
      math_delimited();
      wrap(m, K::Math);
    }
  }

  void math_expr(int p, KindSet stop) {
    if (at_limit()) {
      recover_depth_exceeded();
      return;
    }
    DepthGuard guard(*this);
    std::size_t m = marker();
    switch (kind()) {
      case K::Linebreak:
      case K::MathShorthand:
      case K::MathAlignPoint:
        eat();
        break;
      case K::Escape:
      case K::MathPrimes:
      case K::Str:
        eat();
        math_binding(m, p);
        break;
      case K::MathText: {
        bool alpha = math_text_alphabetic(token_.node.text());
        eat();
        if (alpha) math_binding(m, p);
        break;
      }
      case K::MathIdent:
      case K::MathFieldAccess:
        eat();
        if (p < 3 && at(K::LeftParen) && !had_trivia()) {
          math_args();
          wrap(m, K::MathCall);
        } else {
          math_binding(m, p);
        }
        break;
      case K::Hash:
        embedded_code();
        break;
      case K::LeftParen:
      case K::LeftBrace:
        math_delimited();
        break;
      case K::RightBrace:
        convert_and_eat(token_.node.text() == "|]" ? K::MathShorthand : K::MathText);
        break;
      case K::RightParen:
      case K::Comma:
      case K::Semicolon:
      case K::Dot:
      case K::Bang:
        convert_and_eat(K::MathText);
        break;
      case K::Root: {
        eat();
        std::size_t n = marker();
        math_expr(2, {});
        math_unparen(n);
        wrap(m, K::MathRoot);
        break;
      }
      default:
        expected("expression");
        break;
    }

    while (true) {
      SyntaxKind k = kind();
      if (stop.contains(k)) break;
      SyntaxKind result;
      int q;
      bool postfix = false;
      switch (k) {
        case K::Slash:
          result = K::MathFrac;
          q = 1;
          break;
        case K::Underscore:
        case K::Hat:
          result = K::MathAttach;
          q = 2;
          break;
        case K::MathPrimes:
          result = K::MathAttach;
          q = 2;
          postfix = true;
          break;
        case K::Bang:
          result = K::Math;
          q = 3;
          postfix = true;
          break;
        default:
          return;
      }
      if (postfix && had_trivia()) break;
      if (q < p) break;
      if (k == K::Bang) {
        convert_and_eat(K::MathText);
      } else {
        eat();
        if (k == K::Slash) math_unparen(m);
      }
      if (!postfix) {
        std::size_t n = marker();
        KindSet sub;
        if (k == K::Underscore) sub = KindSet{K::Hat};
        if (k == K::Hat) sub = KindSet{K::Underscore};
        math_expr(k == K::Slash ? q + 1 : q, sub);
        math_unparen(n);
      }
      if (result == K::MathAttach) {
        bool took_sub = k == K::Underscore, took_sup = k == K::Hat;
        bool primes = k == K::MathPrimes;
        while (true) {
          bool sub_next = at(K::Underscore) && !took_sub;
          bool sup_next = at(K::Hat) && !took_sup;
          if (!sub_next && !sup_next) break;
          if (primes && stop.contains(kind())) break;
          eat();
          if (sub_next)
            took_sub = true;
          else
            took_sup = true;
          KindSet rest;
          if (!took_sub) rest.add(K::Underscore);
          if (!took_sup) rest.add(K::Hat);
          std::size_t n = marker();
          math_expr(2, rest);
          math_unparen(n);
        }
      }
      wrap(m, result);
    }
  }

  void math_delimited() {
    std::size_t m = marker();
    convert_and_eat(token_.node.text() == "[|" ? K::MathShorthand : K::MathText);
    std::size_t b = marker();
    KindSet end{K::End, K::RightBrace, K::RightParen, K::Dollar};
    if (at_limit()) {
      recover_depth_exceeded(end);
    } else {
      while (!end.contains(kind())) {
        if (kMathStart.contains(kind()))
          math_expr(0, {});
        else
          unexpected();
      }
    }
    if (at(K::RightBrace) || at(K::RightParen)) {
      wrap(b, K::Math);
      convert_and_eat(token_.node.text() == "|]" ? K::MathShorthand : K::MathText);
      wrap(m, K::MathDelimited);
    } else {
      wrap(m, K::Math);
    }
  }

  void math_unparen(std::size_t i) {
    if (i >= nodes_.size()) return;
    SyntaxNode& node = nodes_[i];
    if (node.kind() != K::MathDelimited || !node.is_inner()) return;
    auto kids = node.children();
    if (kids.size() < 2 || kids.front().text() != "(" || kids.back().text() != ")") return;
    node.convert_child_kind(0, K::LeftParen);
    node.convert_child_kind(kids.size() - 1, K::RightParen);
    node.convert_kind(K::Math);
  }

  // The length of an identifier at the start of `s`, or 0.
  static std::size_t ident_prefix(std::string_view s) {
    if (s.empty()) return 0;
    std::size_t len = 0;
    if (!is_id_start(decode_char(s, 0, len))) return 0;
    std::size_t end = len;
    while (end < s.size() && is_id_continue(decode_char(s, end, len))) end += len;
    return end;
  }

  void math_args() {
    std::size_t m = marker();
    assert_kind(K::LeftParen);
    NameSet seen;
    KindSet close{K::End, K::RightParen, K::Dollar};
    KindSet value_end{K::End, K::RightParen, K::Comma, K::Semicolon, K::Dollar};
    while (!close.contains(kind())) {
      std::size_t a = marker();
      SyntaxKind arg = K::End;
      std::string_view rest = text_.substr(token_.start);
      bool spread = false;
      if (rest.starts_with("..") && rest.size() > 2) {
        std::size_t len = 0;
        char32_t c = decode_char(rest, 2, len);
        std::string_view after = rest.substr(2);
        spread = !is_whitespace(c) && !after.starts_with("//") && !after.starts_with("/*") &&
                 c != '$' && c != ')' && c != ',' && c != '.' && c != ';';
      }
      if (spread) {
        token_.node = SyntaxNode::leaf(K::Dots, "..");
        token_.kind = K::Dots;
        lexer_.jump(token_.start + 2);
        eat();
        arg = K::Spread;
      } else if (std::size_t n = ident_prefix(rest); n > 0 && rest.size() > n && rest[n] == ':' &&
                                                     !rest.substr(n).starts_with(":=") &&
                                                     !rest.substr(n).starts_with("::=")) {
        std::string_view name = rest.substr(0, n);
        token_.node = name == "_" ? SyntaxNode::error("expected identifier, found underscore", "_")
                                  : SyntaxNode::leaf(K::Ident, name);
        token_.kind = token_.node.kind();
        lexer_.jump(token_.start + n);
        std::size_t key_index = marker();
        eat();
        convert_and_eat(K::Colon);
        if (nodes_[key_index].kind() != K::Error) {
          if (seen.count(name))
            nodes_[key_index].convert_to_error("duplicate argument: " + std::string(name));
          else
            seen.insert(name);
        }
        arg = K::Named;
      }
      std::size_t v = marker();
      if (at_limit()) {
        recover_depth_exceeded(value_end);
      } else {
        std::size_t count = 0;
        while (!value_end.contains(kind())) {
          if (kMathStart.contains(kind())) {
            math_expr(0, {});
            ++count;
          } else {
            unexpected();
          }
        }
        if (count >= 2) {
          wrap(v, K::Math);
        } else if (count == 0) {
          if (arg != K::End) expected("expression");
          wrap(v, K::Math);
        }
      }
      if (arg != K::End) wrap(a, arg);
      if (at(K::Comma) || at(K::Semicolon)) {
        eat();
      } else if (!close.contains(kind())) {
        expected("comma or semicolon");
      }
    }
    expect_closing_delimiter(m, K::RightParen);
    wrap(m, K::MathArgs);
  }

  // ---- Code -------------------------------------------------------------

  void code_stmt(const KindSet& stop) {
    with_nl(nl(NlKind::StopUnlessElseOrDot), [&] {
      if (kExprStart.contains(kind())) {
        code_expr_prec(false, 0);
        if (stop.contains(kind())) {
        } else if (at(K::Semicolon)) {
          eat();
        } else {
          bool label = at(K::Label);
          auto index = expected("semicolon or line break");
          if (label && index) {
            nodes_[*index].add_hint("labels can only be applied in markup mode");
            nodes_[*index].add_hint("try wrapping your code in a markup block (`[ ]`)");
          }
        }
      } else {
        unexpected();
      }
    });
  }

  void code_expr() { code_expr_prec(false, 0); }

  static int binary_prec(SyntaxKind k) {
    switch (k) {
      case K::Star:
      case K::Slash:
        return 6;
      case K::Plus:
      case K::Minus:
        return 5;
      case K::EqEq:
      case K::ExclEq:
      case K::Lt:
      case K::LtEq:
      case K::Gt:
      case K::GtEq:
      case K::In:
        return 4;
      case K::And:
        return 3;
      case K::Or:
        return 2;
      case K::Eq:
      case K::PlusEq:
      case K::HyphEq:
      case K::StarEq:
      case K::SlashEq:
        return 1;
      default:
        return -1;
    }
  }

  void code_expr_prec(bool atomic, int min_prec) {
    if (at_limit()) {
      recover_depth_exceeded();
      return;
    }
    DepthGuard guard(*this);
    std::size_t m = marker();
    if (at(K::Plus) || at(K::Minus) || at(K::Not)) {
      if (!atomic) {
        int prec = at(K::Not) ? 4 : 7;
        eat();
        code_expr_prec(false, prec);
        wrap(m, K::Unary);
      } else {
        unexpected();
        if (SyntaxNode* n = last_node(); n && n->is_error())
          n->add_hint("to use a unary operator here, wrap the entire expression in parentheses");
      }
    } else {
      primary(atomic);
    }

    while (true) {
      if (!had_trivia() && (at(K::LeftParen) || at(K::LeftBracket))) {
        call_args();
        wrap(m, K::FuncCall);
        continue;
      }
      if (at(K::Dot)) {
        if (atomic) {
          if (had_trivia()) break;
          Lexer peek = lexer_;
          if (peek.next().first != K::Ident) break;
        }
        eat();
        expect(K::Ident);
        wrap(m, K::FieldAccess);
        continue;
      }
      if (atomic) break;
      if (at(K::Not) && min_prec <= 4) {
        eat();
        if (!at(K::In)) {
          expected_at(before_trivia(), "keyword `in`");
          break;
        }
        eat();
        code_expr_prec(false, 5);
        wrap(m, K::Binary);
        continue;
      }
      int prec = binary_prec(kind());
      if (prec < 0 || prec < min_prec) break;
      eat();
      code_expr_prec(false, prec == 1 ? 1 : prec + 1);
      wrap(m, K::Binary);
    }
  }

  void closure_from_params(std::size_t m) {
    wrap(m, K::Params);
    eat();  // the arrow
    code_expr();
    wrap(m, K::Closure);
  }

  void primary(bool atomic) {
    std::size_t m = marker();
    switch (kind()) {
      case K::Ident:
        eat();
        if (!atomic && at(K::Arrow)) closure_from_params(m);
        break;
      case K::Underscore:
        if (atomic) {
          unexpected();
          break;
        }
        eat();
        if (at(K::Arrow)) {
          closure_from_params(m);
        } else if (at(K::Eq)) {
          eat();
          code_expr();
          wrap(m, K::DestructAssignment);
        } else {
          nodes_[m].expected_found("expression");
        }
        break;
      case K::Label:
      case K::None:
      case K::Auto:
      case K::Bool:
      case K::Int:
      case K::Float:
      case K::Numeric:
      case K::Str:
      case K::Raw:
        eat();
        break;
      case K::LeftBrace:
        code_block();
        break;
      case K::LeftBracket:
        content_block_node();
        break;
      case K::LeftParen:
        paren_group(atomic);
        break;
      case K::Dollar:
        equation();
        break;
      case K::Let:
        let_binding();
        break;
      case K::Set:
        set_rule();
        break;
      case K::Show:
        show_rule();
        break;
      case K::Context:
        eat();
        code_expr_prec(atomic, 0);
        wrap(m, K::Contextual);
        break;
      case K::If:
        conditional();
        break;
      case K::For:
        for_loop();
        break;
      case K::While:
        eat();
        code_expr();
        block_body();
        wrap(m, K::WhileLoop);
        break;
      case K::Break:
        eat();
        wrap(m, K::LoopBreak);
        break;
      case K::Continue:
        eat();
        wrap(m, K::LoopContinue);
        break;
      case K::Return:
        eat();
        if (kExprStart.contains(kind())) code_expr();
        wrap(m, K::FuncReturn);
        break;
      case K::Import:
        module_import();
        break;
      case K::Include:
        eat();
        code_expr();
        wrap(m, K::ModuleInclude);
        break;
      default:
        if (atomic)
          unexpected();
        else
          expected("expression");
        break;
    }
  }

  void code_block() {
    std::size_t m = marker();
    KindSet end{K::End, K::RightBrace, K::RightBracket, K::RightParen};
    with_lex(LexMode::Code, [&] {
      with_nl(nl(NlKind::Ignore), [&] {
        assert_kind(K::LeftBrace);
        std::size_t body = marker();
        if (at_limit()) {
          recover_depth_exceeded(end);
        } else {
          while (!end.contains(kind())) code_stmt(end);
        }
        wrap(body, K::Code);
        expect_closing_delimiter(m, K::RightBrace);
      });
    });
    wrap(m, K::CodeBlock);
  }

  void content_block() {
    std::size_t m = marker();
    with_lex(LexMode::Markup, [&] {
      with_nl(nl(NlKind::Ignore), [&] {
        assert_kind(K::LeftBracket);
        std::size_t body = m + 1;
        if (at_limit())
          recover_depth_exceeded(KindSet{K::End, K::RightBracket});
        else
          markup_run(KindSet{K::End, K::RightBracket}, true);
        token_.n_trivia = 0;
        token_.prev_end = token_.start;
        wrap(body, K::Markup);
        expect_closing_delimiter(m, K::RightBracket);
      });
    });
  }

  void paren_group(bool atomic) {
    std::size_t m = marker();
    if (atomic) {
      wrap(m, collection());
      return;
    }
    std::size_t offset = token_.start;
    if (auto it = memo_.find(offset); it != memo_.end()) {
      const MemoEntry& e = it->second;
      if (e.nl_mode == nl_mode_ && depth_ + e.depth_delta < kMaxDepth) {
        nodes_.insert(nodes_.end(), e.nodes.begin(), e.nodes.end());
        lexer_.jump(e.cursor);
        lexer_.set_mode(e.lex_mode);
        token_ = e.token;
        return;
      }
    }
    NewlineMode entry_mode = nl_mode_;
    std::uint32_t entry_depth = depth_;
    std::uint32_t saved_max = max_depth_;
    max_depth_ = depth_;
    Checkpoint cp = checkpoint();
    SyntaxKind k = collection();
    wrap(m, k);
    bool reparsed = false;
    if (at(K::Eq) && k != K::Parenthesized) {
      restore(cp);
      NameSet set;
      destructuring(true, set);
      if (expect(K::Eq)) {
        code_expr();
        wrap(m, K::DestructAssignment);
        reparsed = true;
      }
    } else if (at(K::Arrow)) {
      restore(cp);
      params(m);
      wrap(m, K::Params);
      if (expect(K::Arrow)) {
        code_expr();
        wrap(m, K::Closure);
        reparsed = true;
      }
    }
    std::uint32_t delta = max_depth_ - entry_depth;
    max_depth_ = std::max(saved_max, max_depth_);
    if (reparsed && entry_depth + delta < kMaxDepth) {
      MemoEntry e;
      e.nodes.assign(nodes_.begin() + static_cast<std::ptrdiff_t>(m), nodes_.end());
      e.cursor = lexer_.cursor();
      e.lex_mode = lexer_.mode();
      e.token = token_;
      e.nl_mode = entry_mode;
      e.depth_delta = delta;
      memo_[offset] = std::move(e);
    }
  }

  // The comma-separated items of a parenthesized list, up to a terminator;
  // a token that cannot start an item is reported and skipped. Reports
  // whether a comma was eaten.
  template <class F>
  bool comma_list(const KindSet& start, F&& item) {
    bool comma = false;
    while (!kTerminators.contains(kind())) {
      if (!start.contains(kind())) {
        unexpected();
        continue;
      }
      item(marker());
      if (!kTerminators.contains(kind()) && expect(K::Comma)) comma = true;
    }
    return comma;
  }

  SyntaxKind collection() {
    enum class Decided { None, Array, Dict } decided = Decided::None;
    std::size_t count = 0;
    bool maybe_paren = true;
    NameSet keys;
    std::size_t m = marker();
    with_nl(nl(NlKind::Ignore), [&] {
      assert_kind(K::LeftParen);
      if (eat_if(K::Colon)) decided = Decided::Dict;
      bool commas = comma_list(kItemStart, [&](std::size_t item) {
        if (at(K::Dots)) {
          eat();
          code_expr();
          wrap(item, K::Spread);
          maybe_paren = false;
        } else {
          code_expr();
          if (at(K::Colon)) {
            eat();
            code_expr();
            SyntaxNode& key = nodes_[item];
            bool ident = key.kind() == K::Ident;
            std::optional<std::string_view> text;
            if (ident)
              text = keys.own(std::string(key.text()));
            else if (key.kind() == K::Str)
              text = keys.own(string_literal_value(key.text()));
            if (text) {
              if (keys.count(*text))
                key.convert_to_error("duplicate key: " + std::string(*text));
              else
                keys.insert(*text);
            }
            wrap(item, ident ? K::Named : K::Keyed);
            maybe_paren = false;
            if (decided == Decided::Array) {
              nodes_[item].convert_to_error("expected expression, found " +
                                            std::string(kind_display_name(nodes_[item].kind())));
            } else {
              decided = Decided::Dict;
            }
          } else if (decided == Decided::Dict) {
            nodes_[item].convert_to_error("expected named or keyed pair, found " +
                                          std::string(kind_display_name(nodes_[item].kind())));
          } else {
            decided = Decided::Array;
          }
        }
        ++count;
      });
      if (commas) maybe_paren = false;
      expect_closing_delimiter(m, K::RightParen);
    });
    if (count == 1 && maybe_paren) return K::Parenthesized;
    return decided == Decided::Dict ? K::Dict : K::Array;
  }

  // ---- Keyword constructs ----------------------------------------------

  void let_binding() {
    std::size_t m = marker();
    assert_kind(K::Let);
    if (at(K::Ident)) {
      std::size_t i = marker();
      eat();
      if (at(K::LeftParen) && !had_trivia()) {
        std::size_t p = marker();
        params(p);
        wrap(p, K::Params);
        if (expect(K::Eq)) code_expr();
        wrap(i, K::Closure);
      } else if (eat_if(K::Eq)) {
        code_expr();
      }
    } else {
      NameSet set;
      pattern(false, set, "binding");
      if (expect(K::Eq)) code_expr();
    }
    wrap(m, K::LetBinding);
  }

  void set_rule() {
    std::size_t m = marker();
    assert_kind(K::Set);
    std::size_t t = marker();
    expect(K::Ident);
    while (at(K::Dot)) {
      eat();
      expect(K::Ident);
      wrap(t, K::FieldAccess);
    }
    call_args();
    if (eat_if(K::If)) code_expr();
    wrap(m, K::SetRule);
  }

  void show_rule() {
    std::size_t m = marker();
    assert_kind(K::Show);
    std::size_t after = before_trivia();
    if (!at(K::Colon)) code_expr();
    if (eat_if(K::Colon))
      code_expr();
    else
      expected_at(after, "colon");
    wrap(m, K::ShowRule);
  }

  void block_body() {
    if (at(K::LeftBrace))
      code_block();
    else if (at(K::LeftBracket))
      content_block_node();
    else
      expected("block");
  }

  void conditional() {
    std::size_t m = marker();
    assert_kind(K::If);
    code_expr();
    block_body();
    if (eat_if(K::Else)) {
      if (at(K::If))
        conditional();
      else
        block_body();
    }
    wrap(m, K::Conditional);
  }

  void for_loop() {
    std::size_t m = marker();
    assert_kind(K::For);
    NameSet set;
    pattern(false, set, "binding");
    if (at(K::Comma)) {
      unexpected();
      if (SyntaxNode* n = last_node(); n && n->is_error())
        n->add_hint("destructuring patterns must be wrapped in parentheses");
      if (kPatternStart.contains(kind())) pattern(false, set, "binding");
    }
    expect(K::In);
    code_expr();
    block_body();
    wrap(m, K::ForLoop);
  }

  void module_import() {
    std::size_t m = marker();
    assert_kind(K::Import);
    code_expr();
    if (eat_if(K::As)) expect(K::Ident);
    if (eat_if(K::Colon)) {
      if (at(K::LeftParen)) {
        with_nl(nl(NlKind::Ignore), [&] {
          std::size_t p = marker();
          eat();
          import_items();
          expect_closing_delimiter(p, K::RightParen);
        });
      } else if (!eat_if(K::Star)) {
        import_items();
      }
    }
    wrap(m, K::ModuleImport);
  }

  void import_items() {
    std::size_t m = marker();
    while (!kTerminators.contains(kind())) {
      std::size_t item = marker();
      if (at(K::Ident))
        eat();
      else
        unexpected();
      while (eat_if(K::Dot)) expect(K::Ident);
      wrap(item, K::ImportItemPath);
      if (eat_if(K::As)) {
        expect(K::Ident);
        wrap(item, K::RenamedImportItem);
      }
      if (!kTerminators.contains(kind())) expect(K::Comma);
    }
    wrap(m, K::ImportItems);
  }

  // ---- Patterns, parameters, arguments --------------------------------

  void pattern(bool reassign, NameSet& set, std::string_view label) {
    if (at_limit()) {
      recover_depth_exceeded();
      return;
    }
    DepthGuard guard(*this);
    if (at(K::LeftParen))
      destructuring(reassign, set);
    else if (at(K::Underscore))
      eat();
    else
      pattern_leaf(reassign, set, label);
  }

  void pattern_leaf(bool reassign, NameSet& set, std::string_view label) {
    if (is_keyword(kind())) {
      eat_and_get().expected_found("pattern");
      return;
    }
    if (!kPatternLeaf.contains(kind())) {
      expected("pattern");
      return;
    }
    std::string_view text = text_.substr(token_.start, token_.node.len());
    std::size_t at_index = marker();
    code_expr_prec(true, 0);
    if (reassign || at_index >= nodes_.size()) return;
    SyntaxNode& node = nodes_[at_index];
    if (node.kind() != K::Ident) {
      node.convert_to_error("expected pattern, found " +
                            std::string(kind_display_name(node.kind())));
    } else if (set.count(text)) {
      node.convert_to_error("duplicate " + std::string(label) + ": " + std::string(text));
    } else {
      set.insert(text);
    }
  }

  // A key or name that must be an identifier.
  void require_ident(std::size_t item) {
    if (nodes_[item].kind() != K::Ident)
      nodes_[item].convert_to_error("expected identifier, found " +
                                    std::string(kind_display_name(nodes_[item].kind())));
  }

  // `..` with an optional binding; a second sink is an error.
  void sink_item(std::size_t item, bool reassign, NameSet& set, std::string_view label,
                 const char* twice, bool& sink) {
    eat();
    if (kPatternLeaf.contains(kind())) pattern_leaf(reassign, set, label);
    wrap(item, K::Spread);
    if (sink) nodes_[item].convert_to_error(twice);
    sink = true;
  }

  void destructuring(bool reassign, NameSet& set) {
    std::size_t m = marker();
    bool sink = false, maybe_paren = true;
    std::size_t count = 0;
    with_nl(nl(NlKind::Ignore), [&] {
      assert_kind(K::LeftParen);
      bool commas = comma_list(kDestructItem, [&](std::size_t item) {
        if (at(K::Dots)) {
          sink_item(item, reassign, set, "binding", "only one destructuring sink is allowed", sink);
          ++count;
        } else {
          bool named = false;
          Checkpoint cp = checkpoint();
          if (at(K::Ident)) {
            eat();
            if (at(K::Colon)) named = true;
          }
          if (!named) {
            restore(cp);
            pattern(reassign, set, "binding");
            named = at(K::Colon);
          }
          if (named) {
            eat();
            require_ident(item);
            maybe_paren = false;
            pattern(reassign, set, "binding");
            wrap(item, K::Named);
          }
          ++count;
        }
      });
      if (commas) maybe_paren = false;
      expect_closing_delimiter(m, K::RightParen);
    });
    wrap(m, count == 1 && maybe_paren && !sink ? K::Parenthesized : K::Destructuring);
  }

  void params(std::size_t m) {
    NameSet set;
    bool sink = false;
    with_nl(nl(NlKind::Ignore), [&] {
      assert_kind(K::LeftParen);
      comma_list(kDestructItem, [&](std::size_t item) {
        if (at(K::Dots)) {
          sink_item(item, false, set, "parameter", "only one argument sink is allowed", sink);
        } else {
          pattern(false, set, "parameter");
          if (eat_if(K::Colon)) {
            require_ident(item);
            code_expr();
            wrap(item, K::Named);
          }
        }
      });
      expect_closing_delimiter(m, K::RightParen);
    });
  }

  void call_args() {
    std::size_t m = marker();
    if (at(K::LeftParen) && !had_trivia()) {
      args_parens();
    } else if (at(K::LeftBracket) && !had_trivia()) {
    } else {
      bool paren = at(K::LeftParen);
      bool bracket = at(K::LeftBracket);
      auto index = expected("argument list");
      if ((paren || bracket) && index)
        nodes_[*index].add_hint("there may not be any spaces before the argument list");
      m = marker();
      if (paren) args_parens();
    }
    while (at(K::LeftBracket) && !had_trivia()) content_block_node();
    wrap(m, K::Args);
  }

  void args_parens() {
    NameSet names;
    with_nl(nl(NlKind::Ignore), [&] {
      std::size_t p = marker();
      assert_kind(K::LeftParen);
      comma_list(kItemStart, [&](std::size_t item) {
        if (at(K::Dots)) {
          eat();
          code_expr();
          wrap(item, K::Spread);
        } else {
          std::string_view text = text_.substr(token_.start, token_.node.len());
          code_expr();
          if (eat_if(K::Colon)) {
            if (nodes_[item].kind() != K::Ident)
              require_ident(item);
            else if (names.count(text))
              nodes_[item].convert_to_error("duplicate argument: " + std::string(text));
            else
              names.insert(text);
            code_expr();
            wrap(item, K::Named);
          }
        }
      });
      expect_closing_delimiter(p, K::RightParen);
    });
  }

  std::string_view text_;
  Lexer lexer_;
  NewlineMode nl_mode_;
  std::vector<SyntaxNode> nodes_;
  Token token_;
  std::uint32_t depth_ = 0;
  std::uint32_t max_depth_ = 0;
  std::unordered_map<std::size_t, MemoEntry> memo_;
};

}  // namespace

SyntaxNode parse_markup(std::string_view text) {
  Parser p(text, LexMode::Markup);
  p.markup_top();
  return p.finish(K::Markup);
}

SyntaxNode parse_code(std::string_view text) {
  Parser p(text, LexMode::Code);
  p.code_top();
  return p.finish(K::Code);
}

SyntaxNode parse_math(std::string_view text) {
  Parser p(text, LexMode::Math);
  p.math_top();
  return p.finish(K::Math);
}

}  // namespace orvel::syntax
