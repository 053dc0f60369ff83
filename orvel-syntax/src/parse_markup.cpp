// The markup grammar: text, strong and emphasized content, headings, list,
// enum and term items, references, content blocks and code embedded after
// `#`; and the markup entry.
#include "orvel-syntax/parser.h"
#include "parser_internal.h"

namespace orvel::syntax {

namespace detail {

namespace {
// The ends of the markup bodies, made once rather than on every body.
constexpr KindSet kBlockEnd{K::End, K::RightBracket};
constexpr KindSet kHeadingEnd{K::End, K::Label, K::RightBracket};
constexpr KindSet kTermEnd{K::End, K::Colon, K::RightBracket};
}  // namespace

void Parser::markup_top() {
  // One bracket count for the whole text, so that `[` and `]` pair up
  // across the top level.
  std::size_t nesting = 0;
  bool at_start = true;
  while (token_.kind != K::End) {
    markup_expr(at_start, nesting);
    at_start = token_.newline.has_value();
  }
}

// The markup of a body up to a token of `stop`. Brackets that open in the
// body are plain text, and so are the closing brackets that match them.
void Parser::markup_run(const KindSet& stop, bool first_at_start) {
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

// Markers of headings and items only count at the start of a line; the
// lexer cannot tell, so elsewhere they become text here.
void Parser::markup_expr(bool at_start, std::size_t& nesting) {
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

void Parser::strong_or_emph(SyntaxKind delim, SyntaxKind node_kind) {
  with_newline_mode({NewlineKind::StopAtParbreak}, [&] {
    std::size_t delimited = marker();
    assert_kind(delim);
    std::size_t body = marker();
    markup_run(kBlockEnd.with(delim), token_.newline.has_value());
    // Spaces before the closing delimiter belong to the body; a paragraph
    // break that ends an unclosed one stays outside.
    if (at(delim)) {
      token_.trivia_count = 0;
      token_.prev_end = token_.start;
    }
    wrap(body, K::Markup);
    bool closed = expect_closing_delimiter(delimited, delim);
    wrap(delimited, node_kind);
    if (closed && nodes_[delimited].len() == 2) {
      bool star = delim == K::Star;
      nodes_[delimited].attach_warning(star ? "no text within stars"
                                            : "no text within underscores");
      nodes_[delimited].add_hint(star ? "using multiple consecutive stars (e.g. **) has no "
                                        "additional effect"
                                      : "using multiple consecutive underscores (e.g. __) has "
                                        "no additional effect");
    }
  });
}

// A heading is one line; a label ends its body and follows it as a sibling.
void Parser::heading() {
  with_newline_mode({NewlineKind::Stop}, [&] {
    std::size_t heading = marker();
    assert_kind(K::HeadingMarker);
    std::size_t body = marker();
    markup_run(kHeadingEnd, token_.newline.has_value());
    wrap(body, K::Markup);
    wrap(heading, K::Heading);
  });
}

// The column of the item marker: lines indented deeper continue the item.
std::size_t Parser::item_column() const {
  if (token_.newline && token_.newline->column) return *token_.newline->column;
  // The marker opens the text or a content block: no line break before it.
  return column_at(text_, token_.start);
}

// The body's first expression counts as at a line start, so `- - a` is an
// item in an item.
void Parser::list_item(SyntaxKind marker_kind, SyntaxKind item_kind) {
  std::size_t column = item_column();
  with_newline_mode({NewlineKind::StopAtColumn, column}, [&] {
    std::size_t item = marker();
    assert_kind(marker_kind);
    std::size_t body = marker();
    markup_run(kBlockEnd, true);
    wrap(body, K::Markup);
    wrap(item, item_kind);
  });
}

// The term ends at its line's end; the description, after the colon, runs
// on over indented lines like a list item's body.
void Parser::term_item() {
  std::size_t column = item_column();
  NewlineMode saved = newline_mode_;
  newline_mode_ = {NewlineKind::Stop};
  std::size_t item = marker();
  assert_kind(K::TermMarker);
  std::size_t term = marker();
  markup_run(kTermEnd, token_.newline.has_value());
  wrap(term, K::Markup);
  newline_mode_ = {NewlineKind::StopAtColumn, column};
  recompute();
  expect(K::Colon);
  std::size_t description = marker();
  markup_run(kBlockEnd, true);
  wrap(description, K::Markup);
  wrap(item, K::TermItem);
  restore_newline_mode(saved, {NewlineKind::StopAtColumn, column});
}

// A supplement in brackets belongs to the reference only when it follows
// the marker directly.
void Parser::reference() {
  std::size_t ref = marker();
  assert_kind(K::RefMarker);
  if (at(K::LeftBracket) && !had_trivia()) content_block_node();
  wrap(ref, K::Ref);
}

void Parser::content_block_node() {
  std::size_t block = marker();
  content_block();
  wrap(block, K::ContentBlock);
}

void Parser::content_block() {
  std::size_t bracket = marker();
  const LexMode outer = lexer_.mode();
  with_lex_mode(LexMode::Markup, [&] {
    with_newline_mode({NewlineKind::Ignore}, [&] {
      assert_kind(K::LeftBracket);
      // The body begins right after the bracket, with the spaces there.
      std::size_t body = bracket + 1;
      if (at_limit())
        recover_depth_exceeded(kBlockEnd);
      else
        markup_run(kBlockEnd, true);
      // ... and ends with the spaces before the closing one.
      token_.trivia_count = 0;
      token_.prev_end = token_.start;
      wrap(body, K::Markup);
      close_in(bracket, K::RightBracket, outer);
    });
  });
}

// One code expression after `#`, ended by the line's end. No node wraps it:
// the hash and the expression are siblings in the markup.
void Parser::embedded_code() {
  with_lex_mode(LexMode::Code, [&] {
    with_newline_mode({NewlineKind::Stop}, [&] {
      assert_kind(K::Hash);
      if (had_trivia() || at(K::End)) {
        expected("expression");
        return;
      }
      SyntaxKind first = kind();
      bool statement = first == K::Let || first == K::Set || first == K::Show ||
                       first == K::Import || first == K::Include || first == K::Return;
      // Atomic: `#x + 1` is the code `x` and the text ` + 1`.
      code_expr_prec(true, 0);
      if (statement) {
        if (at(K::End) || at(K::RightBracket)) {
        } else if (at(K::Semicolon)) {
          eat();
        } else {
          expected("semicolon or line break");
        }
      } else if (at(K::Semicolon) && !had_trivia()) {
        // `#x;` ends the code without leaving the semicolon as text.
        eat();
      }
    });
  });
}

}  // namespace detail

SyntaxNode parse_markup(std::string_view text) {
  detail::Parser parser(text, LexMode::Markup);
  parser.markup_top();
  return parser.finish(SyntaxKind::Markup);
}

}  // namespace orvel::syntax
