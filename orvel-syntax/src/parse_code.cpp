// The code grammar's expressions: statements, operators by precedence,
// calls and field accesses, blocks, and parenthesized groups with the memo
// that keeps their re-parsing linear; and the code entry.
#include "literals.h"
#include "orvel-syntax/parser.h"
#include "parser_internal.h"

namespace orvel::syntax {

namespace detail {

namespace {

// Binary operators; higher binds tighter, -1 for other tokens. Unary `+`
// and `-` bind at 7, unary `not` at 4 (see `code_expr_prec`). Assignments
// are right-associative, the others left-associative.
int binary_prec(SyntaxKind op) {
  switch (op) {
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

}  // namespace

void Parser::code_top() {
  while (token_.kind != K::End) code_stmt(KindSet{K::End});
}

// A statement ends at a line break, a semicolon or a token of `stop`; a
// line that starts with `else` or `.` continues it.
void Parser::code_stmt(const KindSet& stop) {
  with_newline_mode({NewlineKind::StopUnlessElseOrDot}, [&] {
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

// An expression whose binary operators bind at least at `min_prec`. An
// argument list follows its callee directly (`f (x)` is no call). Atomic
// expressions (code embedded in markup or math, pattern leaves) take no
// binary or unary operators, and a field access only when an identifier
// follows the dot directly.
void Parser::code_expr_prec(bool atomic, int min_prec) {
  if (at_limit()) {
    recover_depth_exceeded();
    return;
  }
  DepthGuard guard(*this);
  std::size_t expr = marker();
  if (at(K::Plus) || at(K::Minus) || at(K::Not)) {
    if (!atomic) {
      int prec = at(K::Not) ? 4 : 7;
      eat();
      code_expr_prec(false, prec);
      wrap(expr, K::Unary);
    } else {
      unexpected();
      if (SyntaxNode* last = last_node(); last && last->is_error())
        last->add_hint("to use a unary operator here, wrap the entire expression in parentheses");
    }
  } else {
    primary(atomic);
  }

  while (true) {
    if (!had_trivia() && (at(K::LeftParen) || at(K::LeftBracket))) {
      call_args();
      wrap(expr, K::FuncCall);
      continue;
    }
    if (at(K::Dot)) {
      if (atomic) {
        // In markup `#x.` ends a sentence: the dot is a field access only
        // when an identifier follows it directly.
        if (had_trivia()) break;
        Lexer peek = lexer_;
        if (peek.next().first != K::Ident) break;
      }
      eat();
      expect(K::Ident);
      wrap(expr, K::FieldAccess);
      continue;
    }
    if (atomic) break;
    if (at(K::Not) && min_prec <= 4) {
      // `not in`, at the precedence of `in`.
      eat();
      if (!at(K::In)) {
        expected_at(before_trivia(), "keyword `in`");
        break;
      }
      eat();
      code_expr_prec(false, 5);
      wrap(expr, K::Binary);
      continue;
    }
    int prec = binary_prec(kind());
    if (prec < 0 || prec < min_prec) break;
    eat();
    // The right side binds one level tighter, which makes the operator
    // left-associative; assignments keep their level: `a = b = c` is
    // `a = (b = c)`.
    code_expr_prec(false, prec == 1 ? 1 : prec + 1);
    wrap(expr, K::Binary);
  }
}

void Parser::closure_from_params(std::size_t params) {
  wrap(params, K::Params);
  eat();  // the arrow
  code_expr();
  wrap(params, K::Closure);
}

void Parser::primary(bool atomic) {
  std::size_t expr = marker();
  switch (kind()) {
    case K::Ident:
      eat();
      if (!atomic && at(K::Arrow)) closure_from_params(expr);
      break;
    case K::Underscore:
      if (atomic) {
        unexpected();
        break;
      }
      eat();
      if (at(K::Arrow)) {
        closure_from_params(expr);
      } else if (at(K::Eq)) {
        eat();
        code_expr();
        wrap(expr, K::DestructAssignment);
      } else {
        nodes_[expr].expected_found("expression");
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
      wrap(expr, K::Contextual);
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
      wrap(expr, K::WhileLoop);
      break;
    case K::Break:
      eat();
      wrap(expr, K::LoopBreak);
      break;
    case K::Continue:
      eat();
      wrap(expr, K::LoopContinue);
      break;
    case K::Return:
      eat();
      if (kExprStart.contains(kind())) code_expr();
      wrap(expr, K::FuncReturn);
      break;
    case K::Import:
      module_import();
      break;
    case K::Include:
      eat();
      code_expr();
      wrap(expr, K::ModuleInclude);
      break;
    default:
      if (atomic)
        unexpected();
      else
        expected("expression");
      break;
  }
}

void Parser::code_block() {
  std::size_t block = marker();
  static constexpr KindSet end{K::End, K::RightBrace, K::RightBracket, K::RightParen};
  const LexMode outer = lexer_.mode();
  with_lex_mode(LexMode::Code, [&] {
    with_newline_mode({NewlineKind::Ignore}, [&] {
      assert_kind(K::LeftBrace);
      std::size_t body = marker();
      if (at_limit()) {
        recover_depth_exceeded(end);
      } else {
        while (!end.contains(kind())) code_stmt(end);
      }
      wrap(body, K::Code);
      close_in(block, K::RightBrace, outer);
    });
  });
  wrap(block, K::CodeBlock);
}

// A parenthesized group is first parsed as an expression: a parenthesized
// one, an array or a dictionary. Only the token after it shows whether it
// was really a closure's parameters (`=>`) or a destructuring target (`=`);
// then the group is parsed again as that.
//
// Re-parsing nests: in `(f: (x) => x) => f` the inner closure is parsed once
// in the first pass and again in the second, and each level of such nesting
// would double the work. So a re-parsed group's result is kept in the memo
// under its offset, and a later parse of the same group replays it. A replay
// must give what a fresh parse would: the group was parsed under the same
// newline mode, and from the current depth the fresh parse would not reach
// the depth limit (which would turn part of it into an error).
void Parser::paren_group(bool atomic) {
  std::size_t group = marker();
  if (atomic) {
    wrap(group, collection());
    return;
  }
  std::size_t offset = token_.start;
  if (auto it = memo_.find(offset); it != memo_.end()) {
    const MemoEntry& entry = it->second;
    if (entry.newline_mode == newline_mode_ && depth_ + entry.depth_delta < kMaxDepth) {
      nodes_.insert(nodes_.end(), entry.nodes.begin(), entry.nodes.end());
      lexer_.jump(entry.cursor);
      lexer_.set_mode(entry.lex_mode);
      token_ = entry.token;
      return;
    }
  }
  NewlineMode entry_mode = newline_mode_;
  std::uint32_t entry_depth = depth_;
  // Measure how deep this group goes on its own.
  std::uint32_t saved_max = max_depth_;
  max_depth_ = depth_;
  // Plain names before `=>` on the same line are a closure's parameters:
  // read so at once, the group gives what its second reading would. Not
  // near the depth limit, where the first reading may stop short, nor
  // inside a group read for the first time, which remembers this one.
  if (open_trials_ == 0 && depth_ + kPlainParamsDepth < kMaxDepth && plain_params_ahead()) {
    params(group);
    wrap(group, K::Params);
    if (expect(K::Arrow)) {
      code_expr();
      wrap(group, K::Closure);
    }
    max_depth_ = std::max(saved_max, max_depth_);
    return;
  }
  Checkpoint before = checkpoint();
  ++open_trials_;
  SyntaxKind group_kind = collection();
  wrap(group, group_kind);
  --open_trials_;
  bool reparsed = false;
  // `(a) = 1` assigns to a parenthesized expression; it stays a `Binary`.
  if (at(K::Eq) && group_kind != K::Parenthesized) {
    restore(before);
    NameSet bindings;
    destructuring(true, bindings);
    if (expect(K::Eq)) {
      code_expr();
      wrap(group, K::DestructAssignment);
      reparsed = true;
    }
  } else if (at(K::Arrow)) {
    restore(before);
    params(group);
    wrap(group, K::Params);
    if (expect(K::Arrow)) {
      code_expr();
      wrap(group, K::Closure);
      reparsed = true;
    }
  }
  std::uint32_t delta = max_depth_ - entry_depth;
  max_depth_ = std::max(saved_max, max_depth_);
  // Only a group around this one that is read again can ask for it again.
  if (reparsed && open_trials_ > 0 && entry_depth + delta < kMaxDepth) {
    MemoEntry entry;
    entry.nodes.assign(nodes_.begin() + static_cast<std::ptrdiff_t>(group), nodes_.end());
    entry.cursor = lexer_.cursor();
    entry.lex_mode = lexer_.mode();
    entry.token = token_;
    entry.newline_mode = entry_mode;
    entry.depth_delta = delta;
    memo_[offset] = std::move(entry);
  }
}

// A parenthesized expression, an array or a dictionary: `(a)`, `(a,)`,
// `(a: 1)`, `(:)`. The first item decides between array and dictionary; an
// item of the other kind is an error.
// Whether the group opened by the current `(` holds only names, commas and
// spaces and is followed, on the same line, by `=>`. The bytes are looked at
// first: most groups hold a literal or an operator, or no `=>` follows
// them, and those are passed over without lexing a token.
bool Parser::plain_params_ahead() const {
  const std::string_view t = text_;
  std::size_t at = lexer_.cursor();
  for (bool in_word = false; at < t.size() && t[at] != ')'; ++at) {
    const char b = t[at];
    const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    if (letter || (in_word && ((b >= '0' && b <= '9') || b == '_' || b == '-'))) {
      in_word = true;
    } else if (b == ',' || b == ' ' || b == '\t' || b == '\n' || b == '\r') {
      in_word = false;
    } else {
      return false;  // a number, a literal, an operator, or beyond ASCII
    }
  }
  for (++at; at < t.size() && (t[at] == ' ' || t[at] == '\t');) ++at;
  return t.substr(std::min(at, t.size()), 2) == "=>" && plain_params_lexed();
}

// The same, asked of the tokens (keywords are no names).
[[gnu::noinline]] bool Parser::plain_params_lexed() const {
  Lexer peek = lexer_;
  for (;;) {
    const SyntaxKind k = peek.next().first;
    if (k == K::RightParen) break;
    if (k != K::Ident && k != K::Comma && k != K::Space) return false;
  }
  for (;;) {
    const SyntaxKind k = peek.next().first;
    if (k != K::Space) return k == K::Arrow;
    if (peek.newline()) return false;
  }
}

SyntaxKind Parser::collection() {
  enum class Decided { None, Array, Dict } decided = Decided::None;
  std::size_t count = 0;
  bool maybe_paren = true;
  NameSet keys;
  std::size_t paren = marker();
  with_newline_mode({NewlineKind::Ignore}, [&] {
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
    expect_closing_delimiter(paren, K::RightParen);
  });
  if (count == 1 && maybe_paren) return K::Parenthesized;
  return decided == Decided::Dict ? K::Dict : K::Array;
}

}  // namespace detail

SyntaxNode parse_code(std::string_view text) {
  detail::Parser parser(text, LexMode::Code);
  parser.code_top();
  return parser.finish(SyntaxKind::Code);
}

}  // namespace orvel::syntax
