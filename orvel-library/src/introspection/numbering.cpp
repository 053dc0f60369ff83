/*
 * Holds a numbering, which is either a pattern of counting pieces or a function value, and gives
 * its text form, equality and hash. The two factories fill one side each, and the other functions
 * ask is_pattern() first to learn which side to read. Equality and hashing cover the same parts of
 * a pattern, so a field added to one must be added to the other.
 */
#include "orvel-library/introspection/numbering.h"

#include <array>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

namespace {

// In kind order; 0 marks the kinds without a shorthand.
constexpr std::array<char32_t, 30> kShorthands = {
    U'1',      U'\u2460', U'\u24F5', U'a',      U'A',      U'i',      U'I',      U'\u03B1',
    U'\u0391', U'\u0561', U'\u0531', U'\u05D0', U'\u4E00', U'\u58F9', 0,         0,
    U'\u3042', U'\u3044', U'\u30A2', U'\u30A4', U'\u3131', U'\uAC00', U'\u0661', U'\u0623',
    U'\u06F1', U'\u0967', U'\u0F21', U'\u09E7', U'\u0995', U'*',
};

}  // namespace

// The kind is used as the index without a range check, so kinds must run from 0 to 29 in table
// order. Kinds 14 and 15 hold 0 and give nullopt.
std::optional<char32_t> numbering_kind_shorthand(NumberingKind kind) {
  char32_t c = kShorthands[static_cast<size_t>(kind)];
  if (c == 0) return std::nullopt;
  return c;
}

Numbering Numbering::pattern(NumberingPattern p) {
  Numbering n;
  n.pattern_ = make_rc<Shared>();
  // The record was made on the line before and has no other owner yet, so it can be filled in
  // place.
  n.pattern_.make_mut().pattern = std::move(p);
  return n;
}

Numbering Numbering::func(Value f) {
  Numbering n;
  n.func_ = std::move(f);
  return n;
}

const NumberingPattern& Numbering::as_pattern() const {
  // Calling this on a function numbering breaks the precondition; ask is_pattern() first.
  support::expect(is_pattern(), "a pattern numbering");
  return pattern_->pattern;
}

// Writes each piece as its prefix followed by its shorthand, then the suffix: prefix "(" with kind
// 3 and suffix ")" gives "(a)". The trimmed flag leaves no trace in the text.
Str numbering_pattern_to_str(const NumberingPattern& p) {
  std::string out;
  for (const NumberingPiece& piece : p.pieces) {
    out += piece.prefix.view();
    auto symbol = numbering_kind_shorthand(piece.kind);
    // A kind without a shorthand cannot be written back as text, so it ends in a fatal error
    // rather than a shortened pattern.
    if (!symbol) fatal("a numbering pattern holds a counting kind without a shorthand");
    utils::append_utf8(out, *symbol);
  }
  out += p.suffix.view();
  return Str(out);
}

bool numbering_equal(const Numbering& a, const Numbering& b) {
  if (a.is_pattern() != b.is_pattern()) return false;
  if (!a.is_pattern()) return value_equal(a.as_func(), b.as_func());
  const NumberingPattern& x = a.as_pattern();
  const NumberingPattern& y = b.as_pattern();
  if (x.suffix != y.suffix || x.trimmed != y.trimmed || x.pieces.size() != y.pieces.size())
    return false;
  for (size_t i = 0; i < x.pieces.size(); ++i)
    if (x.pieces[i].prefix != y.pieces[i].prefix || x.pieces[i].kind != y.pieces[i].kind)
      return false;
  return true;
}

void hash_numbering_dyn(DynHasher& h, const Numbering& n) {
  // The leading 0 or 1 keeps a pattern and a function from feeding the hasher the same input.
  h.write_len(n.is_pattern() ? 0 : 1);
  if (!n.is_pattern()) {
    hash_value_dyn(h, n.as_func());
    return;
  }
  const NumberingPattern& p = n.as_pattern();
  // The count marks where the pieces end and the suffix begins.
  h.write_len(p.pieces.size());
  for (const NumberingPiece& piece : p.pieces) {
    h.write_str(piece.prefix.view());
    h.write_u8(static_cast<uint8_t>(piece.kind));
  }
  h.write_str(p.suffix.view());
  h.write_u8(p.trimmed ? 1 : 0);
}

Hash128 hash_numbering(const Numbering& n) {
  Hasher h;
  hash_numbering_dyn(h, n);
  return h.finish();
}

}  // namespace orvel::library
