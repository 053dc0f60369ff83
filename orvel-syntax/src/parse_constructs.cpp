// The code grammar's keyword constructs (`let`, `set`, `show`, `if`, `for`,
// `import`), patterns and destructuring, closure parameters and call
// arguments.
#include "parser_internal.h"

namespace orvel::syntax::detail {

namespace {

constexpr KindSet kPatternStart = kExprStart.without(K::Plus).without(K::Minus).without(K::Not);
// A pattern that is neither a group nor the placeholder `_`.
constexpr KindSet kPatternLeaf = kPatternStart.without(K::Underscore);
// What can start an item of a destructuring or parameter list: `..` sinks.
constexpr KindSet kDestructItem = kPatternStart.with(K::Dots);

}  // namespace

// `let x = v`, `let f(x) = v` (a closure named f) or `let (a, b) = v`.
void Parser::let_binding() {
  std::size_t binding = marker();
  assert_kind(K::Let);
  if (at(K::Ident)) {
    std::size_t closure = marker();
    eat();
    if (at(K::LeftParen) && !had_trivia()) {
      std::size_t params_start = marker();
      params(params_start);
      wrap(params_start, K::Params);
      if (expect(K::Eq)) code_expr();
      wrap(closure, K::Closure);
    } else if (eat_if(K::Eq)) {
      code_expr();
    }
  } else {
    NameSet bindings;
    pattern(false, bindings, "binding");
    if (expect(K::Eq)) code_expr();
  }
  wrap(binding, K::LetBinding);
}

// `set target(args) if condition`; the target may be a field path.
void Parser::set_rule() {
  std::size_t rule = marker();
  assert_kind(K::Set);
  std::size_t target = marker();
  expect(K::Ident);
  while (at(K::Dot)) {
    eat();
    expect(K::Ident);
    wrap(target, K::FieldAccess);
  }
  call_args();
  if (eat_if(K::If)) code_expr();
  wrap(rule, K::SetRule);
}

// `show selector: transformation`, or `show: transformation` for all.
void Parser::show_rule() {
  std::size_t rule = marker();
  assert_kind(K::Show);
  std::size_t after_keyword = before_trivia();
  if (!at(K::Colon)) code_expr();
  if (eat_if(K::Colon))
    code_expr();
  else
    expected_at(after_keyword, "colon");
  wrap(rule, K::ShowRule);
}

void Parser::block_body() {
  if (at(K::LeftBrace))
    code_block();
  else if (at(K::LeftBracket))
    content_block_node();
  else
    expected("block");
}

void Parser::conditional() {
  std::size_t if_expr = marker();
  assert_kind(K::If);
  code_expr();
  block_body();
  if (eat_if(K::Else)) {
    if (at(K::If))
      conditional();
    else
      block_body();
  }
  wrap(if_expr, K::Conditional);
}

void Parser::for_loop() {
  std::size_t loop = marker();
  assert_kind(K::For);
  NameSet bindings;
  pattern(false, bindings, "binding");
  if (at(K::Comma)) {
    // `for a, b in ...`: the comma is reported and the second pattern taken,
    // so that the rest parses as meant.
    unexpected();
    if (SyntaxNode* last = last_node(); last && last->is_error())
      last->add_hint("destructuring patterns must be wrapped in parentheses");
    if (kPatternStart.contains(kind())) pattern(false, bindings, "binding");
  }
  expect(K::In);
  code_expr();
  block_body();
  wrap(loop, K::ForLoop);
}

// `import source`, `import source as name`, `import source: *` or
// `import source: a, b.c as d`, with or without parentheses around the items.
void Parser::module_import() {
  std::size_t import_expr = marker();
  assert_kind(K::Import);
  code_expr();
  if (eat_if(K::As)) expect(K::Ident);
  if (eat_if(K::Colon)) {
    if (at(K::LeftParen)) {
      with_newline_mode({NewlineKind::Ignore}, [&] {
        std::size_t paren = marker();
        eat();
        import_items();
        expect_closing_delimiter(paren, K::RightParen);
      });
    } else if (!eat_if(K::Star)) {
      import_items();
    }
  }
  wrap(import_expr, K::ModuleImport);
}

void Parser::import_items() {
  std::size_t items = marker();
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
  wrap(items, K::ImportItems);
}

// A binding pattern or, with `reassign`, the target of a destructuring
// assignment, where any atomic expression (`a.b`, `x`) may stand. Names
// bound twice in one pattern are errors; `label` names them in the message.
void Parser::pattern(bool reassign, NameSet& bindings, std::string_view label) {
  if (at_limit()) {
    recover_depth_exceeded();
    return;
  }
  DepthGuard guard(*this);
  if (at(K::LeftParen))
    destructuring(reassign, bindings);
  else if (at(K::Underscore))
    eat();
  else
    pattern_leaf(reassign, bindings, label);
}

void Parser::pattern_leaf(bool reassign, NameSet& bindings, std::string_view label) {
  if (is_keyword(kind())) {
    eat_and_get().expected_found("pattern");
    return;
  }
  if (!kPatternLeaf.contains(kind())) {
    expected("pattern");
    return;
  }
  std::string_view text = text_.substr(token_.start, token_.node.len());
  std::size_t leaf = marker();
  code_expr_prec(true, 0);
  if (reassign || leaf >= nodes_.size()) return;
  SyntaxNode& node = nodes_[leaf];
  if (node.kind() != K::Ident) {
    node.convert_to_error("expected pattern, found " + std::string(kind_display_name(node.kind())));
  } else if (bindings.count(text)) {
    node.convert_to_error("duplicate " + std::string(label) + ": " + std::string(text));
  } else {
    bindings.insert(text);
  }
}

// A key or name that must be an identifier.
void Parser::require_ident(std::size_t item) {
  if (nodes_[item].kind() != K::Ident)
    nodes_[item].convert_to_error("expected identifier, found " +
                                  std::string(kind_display_name(nodes_[item].kind())));
}

// `..` with an optional binding; a second sink is an error.
void Parser::sink_item(std::size_t item, bool reassign, NameSet& bindings, std::string_view label,
                       const char* twice, bool& sink) {
  eat();
  if (kPatternLeaf.contains(kind())) pattern_leaf(reassign, bindings, label);
  wrap(item, K::Spread);
  if (sink) nodes_[item].convert_to_error(twice);
  sink = true;
}

// `(a, b: c, ..rest)`; a single item without a comma, `(a)`, is only a
// parenthesized pattern.
void Parser::destructuring(bool reassign, NameSet& bindings) {
  std::size_t group = marker();
  bool sink = false, maybe_paren = true;
  std::size_t count = 0;
  with_newline_mode({NewlineKind::Ignore}, [&] {
    assert_kind(K::LeftParen);
    bool commas = comma_list(kDestructItem, [&](std::size_t item) {
      if (at(K::Dots)) {
        sink_item(item, reassign, bindings, "binding", "only one destructuring sink is allowed",
                  sink);
        ++count;
      } else {
        // `name: pattern` needs a look past the name; anything else is
        // parsed as a pattern, which may still turn out to be a key.
        bool named = false;
        Checkpoint before = checkpoint();
        if (at(K::Ident)) {
          eat();
          if (at(K::Colon)) named = true;
        }
        if (!named) {
          restore(before);
          pattern(reassign, bindings, "binding");
          named = at(K::Colon);
        }
        if (named) {
          eat();
          require_ident(item);
          maybe_paren = false;
          pattern(reassign, bindings, "binding");
          wrap(item, K::Named);
        }
        ++count;
      }
    });
    if (commas) maybe_paren = false;
    expect_closing_delimiter(group, K::RightParen);
  });
  wrap(group, count == 1 && maybe_paren && !sink ? K::Parenthesized : K::Destructuring);
}

// A closure's parameters: patterns, `name: default` and one `..sink`.
void Parser::params(std::size_t group) {
  NameSet names;
  bool sink = false;
  with_newline_mode({NewlineKind::Ignore}, [&] {
    assert_kind(K::LeftParen);
    comma_list(kDestructItem, [&](std::size_t item) {
      if (at(K::Dots)) {
        sink_item(item, false, names, "parameter", "only one argument sink is allowed", sink);
      } else {
        pattern(false, names, "parameter");
        if (eat_if(K::Colon)) {
          require_ident(item);
          code_expr();
          wrap(item, K::Named);
        }
      }
    });
    expect_closing_delimiter(group, K::RightParen);
  });
}

// `(args)` and any number of content blocks after them, `f(x)[a][b]`, with
// nothing in between.
void Parser::call_args() {
  std::size_t args = marker();
  if (at(K::LeftParen) && !had_trivia()) {
    args_parens();
  } else if (at(K::LeftBracket) && !had_trivia()) {
  } else {
    // A set rule without arguments, or with a space before them.
    bool paren = at(K::LeftParen);
    bool bracket = at(K::LeftBracket);
    auto index = expected("argument list");
    if ((paren || bracket) && index)
      nodes_[*index].add_hint("there may not be any spaces before the argument list");
    args = marker();
    if (paren) args_parens();
  }
  while (at(K::LeftBracket) && !had_trivia()) content_block_node();
  wrap(args, K::Args);
}

void Parser::args_parens() {
  NameSet names;
  with_newline_mode({NewlineKind::Ignore}, [&] {
    std::size_t paren = marker();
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
    expect_closing_delimiter(paren, K::RightParen);
  });
}

}  // namespace orvel::syntax::detail
