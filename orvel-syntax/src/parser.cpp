// The parser's core: tokens and their trivia, the newline and lexer modes,
// error reporting and recovery, wrapping and checkpoints.
#include <limits>

#include "fatal.h"
#include "node_access.h"
#include "orvel-syntax/chars.h"
#include "parser_internal.h"

namespace orvel::syntax::detail {

namespace {

bool stops(const NewlineMode& mode, const Newline& newline, SyntaxKind kind) {
  switch (mode.kind) {
    case NewlineKind::Ignore:
      return false;
    case NewlineKind::Stop:
      return true;
    case NewlineKind::StopUnlessElseOrDot:
      return kind != K::Else && kind != K::Dot;
    case NewlineKind::StopAtParbreak:
      return newline.parbreak;
    case NewlineKind::StopAtColumn:
      // Without a column (outside lexed markup) nothing stops.
      return newline.column && *newline.column <= mode.column;
  }
  return false;
}

}  // namespace

std::size_t column_at(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  // Walk back to the previous line break (all of them end in one of these
  // bytes: 0x0A-0x0D, the last byte of U+0085 or of U+2028/U+2029).
  std::size_t line_start = offset;
  while (line_start > 0) {
    auto byte = static_cast<unsigned char>(text[line_start - 1]);
    if (byte >= 0x0A && byte <= 0x0D) break;
    if (byte == 0x85 && line_start >= 2 && static_cast<unsigned char>(text[line_start - 2]) == 0xC2)
      break;
    if ((byte == 0xA8 || byte == 0xA9) && line_start >= 3 &&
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

void NameSet::insert(std::string_view name) {
  if (!big_.empty()) {
    big_.insert(name);
  } else if (small_count_ < kSmall) {
    small_[small_count_++] = name;
  } else {
    big_.insert(small_.begin(), small_.end());
    big_.insert(name);
  }
}

SyntaxNode Parser::finish(SyntaxKind root) {
  check(token_.kind == K::End, "the parser to end at the end of the text");
  return SyntaxNode::inner_moved(root, nodes_);
}

void Parser::lex_token() {
  token_.prev_end = token_.start = lexer_.cursor();
  token_.trivia_count = 0;
  bool newline = false, parbreak = false;
  SyntaxKind kind = lexer_.next_into(token_.node);
  while (is_trivia(kind)) {
    newline = newline || lexer_.newline();
    parbreak = parbreak || kind == K::Parbreak;
    nodes_.push_back(std::move(token_.node));
    ++token_.trivia_count;
    token_.start = lexer_.cursor();
    kind = lexer_.next_into(token_.node);
  }
  if (newline) {
    Newline record;
    if (lexer_.mode() == LexMode::Markup) record.column = column_at(text_, token_.start);
    record.parbreak = parbreak;
    token_.newline = record;
  } else {
    token_.newline.reset();
  }
  // Only a line break before the token can stop the running construct.
  token_.kind = newline ? effective(kind) : kind;
}

SyntaxKind Parser::effective(SyntaxKind real) const {
  if (token_.newline && stops(newline_mode_, *token_.newline, real)) return K::End;
  return real;
}

void Parser::assert_kind(SyntaxKind wanted) {
  if (!at(wanted))
    fatal("assertion failed: `(left == right)`: left: " + std::string(kind_name(token_.kind)) +
          ", right: " + std::string(kind_name(wanted)));
  eat();
}

void Parser::convert_and_eat(SyntaxKind new_kind) {
  if (token_.node.kind() == K::Error) fatal("cannot convert an error to a different kind");
  token_.node.convert_kind(new_kind);
  eat();
}

// Removes the zero-length errors just before the current token's trivia, so
// that a more precise report of the same spot replaces them.
void Parser::trim_errors() {
  std::size_t end = before_trivia();
  std::size_t start = end;
  while (start > 0 && nodes_[start - 1].kind() == K::Error && nodes_[start - 1].len() == 0) --start;
  nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(start),
               nodes_.begin() + static_cast<std::ptrdiff_t>(end));
}

void Parser::expected_at(std::size_t index, std::string_view thing) {
  std::string message = "expected ";
  message += thing;
  nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(index),
                SyntaxNode::error(message, ""));
}

// Reports a missing thing; returns the index of the error that stands for
// it, if one was made here. A lexer error at the spot stands for it itself,
// and one error before the spot is enough.
std::optional<std::size_t> Parser::expected(std::string_view thing) {
  if (at(K::Error)) {
    trim_errors();
    std::size_t index = marker();
    eat();
    return index;
  }
  std::size_t end = before_trivia();
  if (end > 0 && nodes_[end - 1].kind() == K::Error) return std::nullopt;
  expected_at(end, thing);
  return end;
}

bool Parser::expect(SyntaxKind wanted) {
  if (at(wanted)) {
    eat();
    return true;
  }
  if (wanted == K::Ident && is_keyword(token_.kind)) {
    trim_errors();
    eat_and_get().expected_found("identifier");
    return false;
  }
  expected(kind_display_name(wanted));
  return false;
}

// Eats the current token as an error "unexpected <kind>"; a lexer error
// keeps its own message.
void Parser::unexpected() {
  trim_errors();
  SyntaxKind real = token_.node.kind();
  if (real == K::End && lexer_.cursor() >= text_.size() && token_.node.len() == 0) return;
  SyntaxNode& node = eat_and_get();
  node.convert_to_error("unexpected " + std::string(kind_display_name(real)));
}

// The last node before the current token's trivia, if any.
SyntaxNode* Parser::last_node() {
  std::size_t end = before_trivia();
  return end > 0 ? &nodes_[end - 1] : nullptr;
}

void Parser::hint_backslash_escape() {
  if (SyntaxNode* last = last_node(); last && (last->is_error() || last->is_warned()))
    last->add_hint("try using a backslash escape: \\]");
}

// The nodes from `from` up to the current token's trivia become one inner
// node; a marker past that point is taken as the point (an empty node).
void Parser::wrap(std::size_t from, SyntaxKind node_kind) {
  std::size_t end = before_trivia();
  std::size_t start = std::min(from, end);
  if (end > start) {
    // Shrinking lets go of empty leaves only.
    nodes_.resize(
        NodeAccess::wrap_in_place(nodes_.data(), start, end, nodes_.size(), node_kind));
  } else {
    nodes_.insert(nodes_.begin() + static_cast<std::ptrdiff_t>(start),
                  SyntaxNode::inner_moved(node_kind, {}));
  }
}

bool Parser::expect_closing_delimiter(std::size_t opening, SyntaxKind closing) {
  if (eat_if(closing)) return true;
  nodes_[opening].convert_to_error("unclosed delimiter");
  return false;
}

// Nothing of the construct reads the token after its delimiter, so lexing it
// in the outer mode gives what with_lex_mode's second lexing would.
bool Parser::close_in(std::size_t opening, SyntaxKind closing, LexMode outer) {
  if (!at(closing)) return expect_closing_delimiter(opening, closing);
  lexer_.set_mode(outer);
  eat();
  return true;
}

// Stands in for a grammar function once the depth limit is reached: without
// a stop set it takes one token or one bracketed group, with one it takes
// everything up to a token of the set outside brackets, and it replaces
// what it took by a single error over the same text. Newlines do not stop
// it, so the error always covers whole groups.
void Parser::recover_depth_exceeded(std::optional<KindSet> stop) {
  std::size_t start = marker();
  NewlineMode saved = newline_mode_;
  newline_mode_ = NewlineMode{};
  std::size_t open_groups = 0;
  while (token_.node.kind() != K::End || lexer_.cursor() < text_.size()) {
    SyntaxKind current = kind();
    if (current == K::LeftBrace || current == K::LeftBracket || current == K::LeftParen) {
      if (open_groups < std::numeric_limits<std::size_t>::max()) ++open_groups;
    } else if (current == K::RightBrace || current == K::RightBracket || current == K::RightParen) {
      if (open_groups > 0) --open_groups;
    }
    eat();
    if (at(K::End)) break;
    if (stop ? !(open_groups > 0 || !stop->contains(kind())) : open_groups == 0) break;
  }
  restore_newline_mode(saved, NewlineMode{});
  std::size_t end = before_trivia();
  std::size_t len = 0;
  for (std::size_t i = start; i < end; ++i) len += nodes_[i].len();
  nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(start),
               nodes_.begin() + static_cast<std::ptrdiff_t>(end));
  std::size_t text_end = token_.prev_end;
  nodes_.insert(
      nodes_.begin() + static_cast<std::ptrdiff_t>(start),
      SyntaxNode::error("maximum parsing depth exceeded", text_.substr(text_end - len, len)));
}

// Back under the outer mode, a token after a line break is judged again: a
// stop only the inner construct wanted is lifted, one the outer construct
// wants takes effect.
void Parser::restore_newline_mode(NewlineMode saved, NewlineMode inner) {
  newline_mode_ = saved;
  if (token_.newline && !(saved == inner)) recompute();
}

Checkpoint Parser::checkpoint() const {
  return Checkpoint{nodes_.size(), lexer_.cursor(), lexer_.mode(), token_};
}

void Parser::restore(const Checkpoint& saved) {
  nodes_.resize(saved.node_count);
  lexer_.jump(saved.cursor);
  lexer_.set_mode(saved.lex_mode);
  token_ = saved.token;
}

}  // namespace orvel::syntax::detail
