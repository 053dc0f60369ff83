// The math grammar: equations, fractions, attachments, roots, delimited
// groups and function calls with their arguments; and the math entry.
//
// Precedences, from loosest to tightest:
//   1  `a / b`            fraction, left-associative (`a / b / c` is
//                         `(a / b) / c`: the right side is parsed at 2)
//   2  `a_b`, `a^b`, `a'` attachments, right-associative (`a^b^c` is
//                         `a^(b^c)`), one subscript and one superscript each
//   3  `a!`               factorial, postfix
// Tighter still, an atom takes a group that follows it directly: `f(x)` is a
// call and `x[y]` one node, so `1/f(x)` divides by the call. (Operands are
// parsed at precedence 2 at most, so the "below 3" tests always hold.)
#include "orvel-syntax/chars.h"
#include "orvel-syntax/parser.h"
#include "parser_internal.h"

namespace orvel::syntax {

namespace detail {

namespace {

// What can start a math expression; a sequence reports anything else with
// `unexpected`.
constexpr KindSet kMathStart{
    K::Linebreak,     K::Escape,         K::MathText,   K::MathIdent, K::MathFieldAccess,
    K::MathShorthand, K::MathAlignPoint, K::MathPrimes, K::Hash,      K::LeftBrace,
    K::RightBrace,    K::LeftParen,      K::RightParen, K::Comma,     K::Semicolon,
    K::Dot,           K::Root,           K::Bang,       K::Str};

// Whether a math text is a letter or word that a following group binds to,
// as in `a(b)`; digits and symbols do not take one.
bool math_text_alphabetic(std::string_view text) {
  if (text.empty()) return true;
  std::size_t len = 0;
  char32_t first = decode_char(text, 0, len);
  auto letter = [](char32_t ch) {
    return (ch < 0x80 && ((ch | 0x20) >= 'a' && (ch | 0x20) <= 'z')) ||
           (ch >= 0xAA && is_alphabetic(ch));
  };
  if (len == text.size())
    return letter(first) || math_class_of_char(first) == MathClass::Alphabetic;
  for (std::size_t pos = 0; pos < text.size(); pos += len)
    if (!letter(decode_char(text, pos, len))) return false;
  return true;
}

// The length of an identifier at the start of `text`, or 0.
std::size_t ident_prefix(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t len = 0;
  if (!is_id_start(decode_char(text, 0, len))) return 0;
  std::size_t end = len;
  while (end < text.size() && is_id_continue(decode_char(text, end, len))) end += len;
  return end;
}

}  // namespace

void Parser::math_top() { math_sequence(KindSet{K::End}); }

void Parser::equation() {
  std::size_t equation = marker();
  equation_body();
  wrap(equation, K::Equation);
}

// Line breaks, even paragraph breaks, do not end an equation.
void Parser::equation_body() {
  std::size_t dollar = marker();
  const LexMode outer = lexer_.mode();
  with_lex_mode(LexMode::Math, [&] {
    with_newline_mode({NewlineKind::Ignore}, [&] {
      assert_kind(K::Dollar);
      std::size_t body = marker();
      if (at_limit())
        recover_depth_exceeded(KindSet{K::End, K::Dollar});
      else
        math_sequence(KindSet{K::End, K::Dollar});
      wrap(body, K::Math);
      close_in(dollar, K::Dollar, outer);
    });
  });
}

// Math expressions up to a token of `stop`; returns how many.
std::size_t Parser::math_sequence(const KindSet& stop) {
  std::size_t count = 0;
  while (!stop.contains(kind())) {
    if (kMathStart.contains(kind())) {
      math_expr(0, {});
      ++count;
    } else {
      unexpected();
    }
  }
  return count;
}

// An atom followed directly by a group takes it: `a(b)` or `x[y]` becomes
// one `Math` node, which the operators after it then take as a whole.
void Parser::math_binding(std::size_t atom, int min_prec) {
  if (min_prec < 3 && !had_trivia() && (at(K::LeftParen) || at(K::LeftBrace))) {
    math_delimited();
    wrap(atom, K::Math);
  }
}

// One expression: an atom, then the infix and postfix operators of at least
// `min_prec` (table at the top of the file). `stop` keeps an attachment's
// operand from taking the other attachment: in `a_b^c` the `^c` belongs to
// `a`, not to `b`.
void Parser::math_expr(int min_prec, KindSet stop) {
  if (at_limit()) {
    recover_depth_exceeded();
    return;
  }
  DepthGuard guard(*this);
  std::size_t expr = marker();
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
      math_binding(expr, min_prec);
      break;
    case K::MathText: {
      bool alphabetic = math_text_alphabetic(token_.node.text());
      eat();
      if (alphabetic) math_binding(expr, min_prec);
      break;
    }
    case K::MathIdent:
    case K::MathFieldAccess:
      eat();
      if (min_prec < 3 && at(K::LeftParen) && !had_trivia()) {
        math_args();
        wrap(expr, K::MathCall);
      } else {
        math_binding(expr, min_prec);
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
      // An unmatched closer is text; `|]` is the shorthand it also spells.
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
      std::size_t radicand = marker();
      math_expr(2, {});
      math_unparen(radicand);
      wrap(expr, K::MathRoot);
      break;
    }
    default:
      expected("expression");
      break;
  }

  while (true) {
    SyntaxKind op = kind();
    if (stop.contains(op)) break;
    SyntaxKind result_kind;
    int prec;
    bool postfix = false;
    switch (op) {
      case K::Slash:
        result_kind = K::MathFrac;
        prec = 1;
        break;
      case K::Underscore:
      case K::Hat:
        result_kind = K::MathAttach;
        prec = 2;
        break;
      case K::MathPrimes:
        result_kind = K::MathAttach;
        prec = 2;
        postfix = true;
        break;
      case K::Bang:
        result_kind = K::Math;
        prec = 3;
        postfix = true;
        break;
      default:
        return;
    }
    // `a !` and `a '` are two atoms, not a postfix.
    if (postfix && had_trivia()) break;
    if (prec < min_prec) break;
    if (op == K::Bang) {
      convert_and_eat(K::MathText);
    } else {
      eat();
      // `(a + b) / 2`: the parentheses only group the numerator.
      if (op == K::Slash) math_unparen(expr);
    }
    if (!postfix) {
      std::size_t operand = marker();
      KindSet other_attachment;
      if (op == K::Underscore) other_attachment = KindSet{K::Hat};
      if (op == K::Hat) other_attachment = KindSet{K::Underscore};
      // Fractions take the right side one level tighter (left-associative),
      // attachments at their own level (right-associative).
      math_expr(op == K::Slash ? prec + 1 : prec, other_attachment);
      math_unparen(operand);
    }
    if (result_kind == K::MathAttach) {
      // The other attachment may follow: `a_b^c`, `a^c_b`, `a'_b^c`.
      bool took_sub = op == K::Underscore, took_sup = op == K::Hat;
      bool primes = op == K::MathPrimes;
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
        std::size_t operand = marker();
        math_expr(2, rest);
        math_unparen(operand);
      }
    }
    wrap(expr, result_kind);
  }
}

// A group between delimiters, which become math text (or the shorthands
// `[|` and `|]`). Without a closer, the opener and the rest are a plain
// `Math` node.
void Parser::math_delimited() {
  std::size_t delimited = marker();
  convert_and_eat(token_.node.text() == "[|" ? K::MathShorthand : K::MathText);
  std::size_t body = marker();
  KindSet end{K::End, K::RightBrace, K::RightParen, K::Dollar};
  if (at_limit())
    recover_depth_exceeded(end);
  else
    math_sequence(end);
  if (at(K::RightBrace) || at(K::RightParen)) {
    wrap(body, K::Math);
    convert_and_eat(token_.node.text() == "|]" ? K::MathShorthand : K::MathText);
    wrap(delimited, K::MathDelimited);
  } else {
    wrap(delimited, K::Math);
  }
}

// Parentheses around an operand only group it (`(a+b)/2`, `x^(2n)`): the
// delimited node becomes a plain `Math` sequence with `LeftParen` and
// `RightParen` at its ends.
void Parser::math_unparen(std::size_t index) {
  if (index >= nodes_.size()) return;
  SyntaxNode& node = nodes_[index];
  if (node.kind() != K::MathDelimited || !node.is_inner()) return;
  auto children = node.children();
  if (children.size() < 2 || children.front().text() != "(" || children.back().text() != ")")
    return;
  node.convert_child_kind(0, K::LeftParen);
  node.convert_child_kind(children.size() - 1, K::RightParen);
  node.convert_kind(K::Math);
}

// The arguments of a math call. The math lexer knows neither `..` nor
// `name:`, so both are recognised here from the source text and the token
// stream is cut to match. Commas and semicolons both end an argument.
void Parser::math_args() {
  std::size_t args = marker();
  assert_kind(K::LeftParen);
  NameSet seen;
  KindSet close{K::End, K::RightParen, K::Dollar};
  KindSet value_end{K::End, K::RightParen, K::Comma, K::Semicolon, K::Dollar};
  while (!close.contains(kind())) {
    std::size_t arg = marker();
    SyntaxKind arg_kind = K::End;  // End: positional
    std::string_view rest = text_.substr(token_.start);
    bool spread = false;
    if (rest.starts_with("..") && rest.size() > 2) {
      // `..x` spreads; `..` before a space, a comment or punctuation is left
      // to the lexer.
      std::size_t len = 0;
      char32_t after_dots = decode_char(rest, 2, len);
      std::string_view after = rest.substr(2);
      spread = !is_whitespace(after_dots) && !after.starts_with("//") && !after.starts_with("/*") &&
               after_dots != '$' && after_dots != ')' && after_dots != ',' && after_dots != '.' &&
               after_dots != ';';
    }
    if (spread) {
      token_.node = SyntaxNode::leaf(K::Dots, "..");
      token_.kind = K::Dots;
      lexer_.jump(token_.start + 2);
      eat();
      arg_kind = K::Spread;
    } else if (std::size_t name_len = ident_prefix(rest);
               name_len > 0 && rest.size() > name_len && rest[name_len] == ':' &&
               !rest.substr(name_len).starts_with(":=") &&
               !rest.substr(name_len).starts_with("::=")) {
      // `name: value`, but not the shorthands `:=` and `::=`.
      std::string_view name = rest.substr(0, name_len);
      token_.node = name == "_" ? SyntaxNode::error("expected identifier, found underscore", "_")
                                : SyntaxNode::leaf(K::Ident, name);
      token_.kind = token_.node.kind();
      lexer_.jump(token_.start + name_len);
      std::size_t key = marker();
      eat();
      convert_and_eat(K::Colon);
      if (nodes_[key].kind() != K::Error) {
        if (seen.count(name))
          nodes_[key].convert_to_error("duplicate argument: " + std::string(name));
        else
          seen.insert(name);
      }
      arg_kind = K::Named;
    }
    std::size_t value = marker();
    if (at_limit()) {
      recover_depth_exceeded(value_end);
    } else {
      // A value of several expressions is one `Math` sequence; a missing
      // value is an empty one.
      std::size_t count = math_sequence(value_end);
      if (count >= 2) {
        wrap(value, K::Math);
      } else if (count == 0) {
        if (arg_kind != K::End) expected("expression");
        wrap(value, K::Math);
      }
    }
    if (arg_kind != K::End) wrap(arg, arg_kind);
    if (at(K::Comma) || at(K::Semicolon)) {
      eat();
    } else if (!close.contains(kind())) {
      expected("comma or semicolon");
    }
  }
  expect_closing_delimiter(args, K::RightParen);
  wrap(args, K::MathArgs);
}

}  // namespace detail

SyntaxNode parse_math(std::string_view text) {
  detail::Parser parser(text, LexMode::Math);
  parser.math_top();
  return parser.finish(SyntaxKind::Math);
}

}  // namespace orvel::syntax
