// The parser shared by the grammar files: parser.cpp holds the core (tokens,
// trivia, newline and lexer modes, error reporting, wrapping), and
// parse_markup.cpp, parse_math.cpp, parse_code.cpp and parse_constructs.cpp
// the grammars, each with its parse entry.
//
// The parser keeps a flat list of finished nodes and builds the tree bottom
// up: a construct remembers the list length when it begins (its marker) and,
// once its parts are in the list, `wrap` turns everything from the marker on
// into one inner node. Trivia are moved into the list as they are lexed; the
// current token's own trivia are always the list's last `trivia_count`
// entries, and `wrap` leaves them outside the node it makes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kind_set.h"
#include "orvel-syntax/lexer.h"
#include "orvel-syntax/node.h"
#include "record_run.h"

namespace orvel::syntax::detail {

using K = SyntaxKind;

// Deeper nesting becomes one "maximum parsing depth exceeded" error, which
// bounds the grammar's recursion and so its use of the stack.
inline constexpr std::uint32_t kMaxDepth = 256;
// More than the levels either reading of a group of plain names goes down.
inline constexpr std::uint32_t kPlainParamsDepth = 16;

inline constexpr KindSet kExprStart{
    K::Raw,    K::Label, K::LeftBrace, K::LeftBracket, K::LeftParen, K::Underscore,
    K::Dollar, K::Plus,  K::Minus,     K::Not,         K::None,      K::Auto,
    K::Let,    K::Set,   K::Show,      K::Context,     K::If,        K::For,
    K::While,  K::Break, K::Continue,  K::Return,      K::Import,    K::Include,
    K::Ident,  K::Bool,  K::Int,       K::Float,       K::Numeric,   K::Str};
// What can start an item of a collection or argument list: `..` spreads.
inline constexpr KindSet kItemStart = kExprStart.with(K::Dots);
// The tokens that end a parenthesized list or a statement.
inline constexpr KindSet kTerminators{K::End, K::RightBrace, K::RightBracket, K::RightParen,
                                      K::Semicolon};

// What a line break before the next token does to the running construct.
// A stop consumes nothing: the token's effective kind becomes `End`, so
// every loop of the grammar ends as if the text ended there, and the outer
// construct judges the token again under its own mode.
enum class NewlineKind : std::uint8_t {
  Ignore,  // never stops: inside braces, brackets, parentheses, equations
  Stop,    // always stops: headings, term texts, code embedded in markup
  // Code statements: a next line starting with `else` or `.` continues.
  StopUnlessElseOrDot,
  StopAtParbreak,  // strong and emphasized text run over single line breaks
  // List and enum items: a line indented no deeper than the marker (the
  // column) ends the item; deeper lines continue it.
  StopAtColumn,
};

struct NewlineMode {
  NewlineKind kind = NewlineKind::Ignore;
  std::size_t column = 0;  // for StopAtColumn
  friend bool operator==(const NewlineMode&, const NewlineMode&) = default;
};

// The line break in the trivia before a token.
struct Newline {
  // Characters from the line start to the token; only lexed markup has
  // columns (list items need them), elsewhere they are not computed.
  std::optional<std::size_t> column;
  bool parbreak = false;
};

struct Token {
  std::optional<Newline> newline;
  SyntaxNode node;
  std::size_t trivia_count = 0;
  std::size_t start = 0;     // byte offset of the token
  std::size_t prev_end = 0;  // where the previous token ended, before the trivia
  // The node's kind, or `End` while the newline mode stops here.
  SyntaxKind kind = K::End;
};

// The characters between the previous line break (or the text start) and
// `offset`, which is moved down to a character boundary.
std::size_t column_at(std::string_view text, std::size_t offset);

// Names seen in one list (bindings, parameters, arguments, keys). Lists are
// short, so a few names are searched in place; long lists move to a hash
// set. A set is made for every argument list, so an empty one allocates
// nothing.
class NameSet {
 public:
  bool count(std::string_view name) const {
    if (!big_.empty()) return big_.count(name) > 0;
    return std::find(small_.begin(), small_.begin() + small_count_, name) !=
           small_.begin() + small_count_;
  }
  void insert(std::string_view name);

  // Keeps a computed name (a string key's value) alive for the set; list
  // nodes stay where they are, so the view stays good.
  std::string_view own(std::string name) { return owned_.emplace_front(std::move(name)); }

 private:
  static constexpr std::size_t kSmall = 8;
  std::array<std::string_view, kSmall> small_;
  std::size_t small_count_ = 0;
  std::unordered_set<std::string_view> big_;
  std::forward_list<std::string> owned_;
};

// A point to parse again from; restoring cuts the node list back to its
// length then.
struct Checkpoint {
  std::size_t node_count;
  std::size_t cursor;
  LexMode lex_mode;
  Token token;
};

// A parenthesized group re-parsed as parameters or a destructuring target:
// its nodes and the parser state after them (see `paren_group`).
struct MemoEntry {
  std::vector<SyntaxNode> nodes;
  std::size_t cursor;
  LexMode lex_mode;
  Token token;
  NewlineMode newline_mode;   // the mode the group was parsed under
  std::uint32_t depth_delta;  // how much deeper than its start the parse went
};

class Parser {
 public:
  Parser(std::string_view text, LexMode mode) : text_(text), lexer_(text, mode) {
    nodes_.reserve(text.size() / 16 + 16);
    lex_token();
  }

  // The whole node list as the root's children.
  SyntaxNode finish(SyntaxKind root);

  void markup_top();
  void code_top();
  void math_top();

 private:
  // ---- Core (parser.cpp) -------------------------------------------------

  // Counts one level of the grammar's recursion for as long as it lives.
  struct DepthGuard {
    Parser& parser;
    explicit DepthGuard(Parser& owner) : parser(owner) {
      ++parser.depth_;
      parser.max_depth_ = std::max(parser.max_depth_, parser.depth_);
    }
    ~DepthGuard() { --parser.depth_; }
  };

  bool at_limit() const { return depth_ >= kMaxDepth; }
  SyntaxKind kind() const { return token_.kind; }
  bool at(SyntaxKind wanted) const { return token_.kind == wanted; }
  bool had_trivia() const { return token_.trivia_count > 0; }
  std::size_t marker() const { return nodes_.size(); }
  // The list length without the current token's trivia.
  std::size_t before_trivia() const { return nodes_.size() - token_.trivia_count; }

  void lex_token();
  // The kind the grammar sees for a token of kind `real` under the mode.
  SyntaxKind effective(SyntaxKind real) const;
  void recompute() { token_.kind = effective(token_.node.kind()); }

  // The moved-from token node is an empty leaf, and lex_token replaces it.
  void eat() {
    nodes_.push_back(std::move(token_.node));
    lex_token();
  }
  SyntaxNode& eat_and_get() {
    std::size_t index = nodes_.size();
    eat();
    return nodes_[index];
  }
  bool eat_if(SyntaxKind wanted) {
    if (!at(wanted)) return false;
    eat();
    return true;
  }
  // Eats a token the grammar has already checked for.
  void assert_kind(SyntaxKind wanted);
  void convert_and_eat(SyntaxKind new_kind);

  void trim_errors();
  void expected_at(std::size_t index, std::string_view thing);
  std::optional<std::size_t> expected(std::string_view thing);
  bool expect(SyntaxKind wanted);
  void unexpected();
  SyntaxNode* last_node();
  void hint_backslash_escape();
  void wrap(std::size_t from, SyntaxKind node_kind);
  bool expect_closing_delimiter(std::size_t opening, SyntaxKind closing);
  // The same as the last step of a construct run by with_lex_mode from
  // `outer`: the token after the delimiter is lexed in `outer` at once.
  bool close_in(std::size_t opening, SyntaxKind closing, LexMode outer);
  void recover_depth_exceeded(std::optional<KindSet> stop = std::nullopt);

  void restore_newline_mode(NewlineMode saved, NewlineMode inner);

  // Runs `parse` under another newline mode.
  template <class F>
  void with_newline_mode(NewlineMode mode, F&& parse) {
    NewlineMode saved = newline_mode_;
    newline_mode_ = mode;
    parse();
    restore_newline_mode(saved, mode);
  }

  // Runs `parse`, which begins by eating its opening token, in another lexer
  // mode: the mode is set before the opener is eaten, so the token after it
  // is already lexed in the new mode. Afterwards the token that follows the
  // construct was lexed in the inner mode; it is dropped with its trivia and
  // lexed again, in the outer mode, from the end of the construct. A
  // construct that ends with its closing delimiter (`close_in`) has lexed
  // that token in the outer mode already.
  template <class F>
  void with_lex_mode(LexMode mode, F&& parse) {
    LexMode saved = lexer_.mode();
    lexer_.set_mode(mode);
    parse();
    if (lexer_.mode() != saved) {
      lexer_.set_mode(saved);
      nodes_.resize(nodes_.size() - token_.trivia_count);
      lexer_.jump(token_.prev_end);
      lex_token();
    }
  }

  Checkpoint checkpoint() const;
  void restore(const Checkpoint& saved);

  // ---- Markup (parse_markup.cpp) -----------------------------------------

  void markup_run(const KindSet& stop, bool first_at_start);
  void markup_expr(bool at_start, std::size_t& nesting);
  void strong_or_emph(SyntaxKind delim, SyntaxKind node_kind);
  void heading();
  std::size_t item_column() const;
  void list_item(SyntaxKind marker_kind, SyntaxKind item_kind);
  void term_item();
  void reference();
  void content_block_node();
  void content_block();
  void embedded_code();

  // ---- Math (parse_math.cpp) ---------------------------------------------

  void equation();
  void equation_body();
  std::size_t math_sequence(const KindSet& stop);
  void math_binding(std::size_t atom, int min_prec);
  void math_expr(int min_prec, KindSet stop);
  void math_delimited();
  void math_unparen(std::size_t index);
  void math_args();

  // ---- Code expressions (parse_code.cpp) ---------------------------------

  void code_stmt(const KindSet& stop);
  void code_expr() { code_expr_prec(false, 0); }
  void code_expr_prec(bool atomic, int min_prec);
  void closure_from_params(std::size_t params);
  void primary(bool atomic);
  void code_block();
  void paren_group(bool atomic);
  bool plain_params_ahead() const;
  bool plain_params_lexed() const;
  SyntaxKind collection();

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

  // ---- Keyword constructs, patterns, arguments (parse_constructs.cpp) ----

  void let_binding();
  void set_rule();
  void show_rule();
  void block_body();
  void conditional();
  void for_loop();
  void module_import();
  void import_items();
  void pattern(bool reassign, NameSet& bindings, std::string_view label);
  void pattern_leaf(bool reassign, NameSet& bindings, std::string_view label);
  void require_ident(std::size_t item);
  void sink_item(std::size_t item, bool reassign, NameSet& bindings, std::string_view label,
                 const char* twice, bool& sink);
  void destructuring(bool reassign, NameSet& bindings);
  void params(std::size_t group);
  void call_args();
  void args_parens();

  // First, so that it is open before the first token is lexed.
  RecordRun records_;
  std::string_view text_;
  Lexer lexer_;
  NewlineMode newline_mode_;
  std::vector<SyntaxNode> nodes_;
  Token token_;
  std::uint32_t depth_ = 0;
  // The deepest `depth_` reached, for the memo's depth check.
  std::uint32_t max_depth_ = 0;
  // Re-parsed groups by the byte offset of their opening parenthesis.
  std::unordered_map<std::size_t, MemoEntry> memo_;
  // Parenthesized groups being read for the first time, which may yet be
  // read again from their start (see `paren_group`).
  std::uint32_t open_trials_ = 0;
};

}  // namespace orvel::syntax::detail
