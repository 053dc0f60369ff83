#include "orvel-layout/inline/linebreak/plain_lines.h"

#include <array>

#include "orvel-layout/inline/linebreak/segmenter.h"

namespace orvel::layout {
namespace {

using Class = PlainLineBreaks::Class;

// The first byte of a three-byte plain character; no class of its own.
constexpr Class kLead = static_cast<Class>(PlainLineBreaks::LF + 1);

constexpr std::array<Class, 256> make_classes() {
  std::array<Class, 256> t{};  // Other throughout, non-ASCII bytes included
  for (int c = 'a'; c <= 'z'; ++c) t[c] = Class::AL;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = Class::AL;
  for (unsigned char c : std::string_view("#&*<=>@^_`~")) t[c] = Class::AL;
  for (int c = '0'; c <= '9'; ++c) t[c] = Class::NU;
  for (unsigned char c : std::string_view(",.;:")) t[c] = Class::IS;
  t['!'] = t['?'] = Class::EX;
  t['"'] = t['\''] = Class::QU;
  t['('] = t['['] = Class::OP;
  t[')'] = t[']'] = Class::CP;
  t['-'] = Class::HY;
  t[' '] = Class::SP;
  t['\n'] = Class::LF;
  t[0xE2] = kLead;
  return t;
}
constexpr std::array<Class, 256> kClasses = make_classes();

Class class_of(char c) { return kClasses[static_cast<unsigned char>(c)]; }

// The character of plain text at `at`: its class and byte length; Other for
// any other character.
struct PlainChar {
  Class cls;
  std::size_t len;
};
inline PlainChar char_at(std::string_view text, std::size_t at) {
  const Class c = class_of(text[at]);
  if (c != kLead) return {c, 1};
  switch (plain_punctuation_at(text, at)) {
    case 0: return {Class::Other, 1};
    case 0x93: return {Class::BA, 3};  // en dash
    case 0x94: return {Class::B2, 3};  // em dash
    default: return {Class::QU, 3};    // a curly quote
  }
}

}  // namespace

// Byte by byte, decoding only at a lead byte: the scan runs over every
// paragraph before its walk.
bool PlainLineBreaks::covers(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const Class c = class_of(text[at]);
    if (c == Class::Other) return false;
    if (c == kLead) {
      if (char_at(text, at).cls == Class::Other) return false;
      at += 2;
    }
  }
  return true;
}

namespace {

// The pair rules of the line-breaking algorithm, in their order, as they
// apply to the plain classes, for a break between `a` and `b`: `last` is
// the last class before the spaces that end at `a`, `opens` says whether
// `a` is a hyphen that opens a word and `digit_after` whether a digit
// follows `b`. Where ICU departs from the plain rules, ICU is followed: a
// digit after , . ; : stays with it, and so does a word after a hyphen that
// opens it; a space breaks before , . ; : that open a number.
constexpr bool breaks_between(Class a, Class b, Class last, bool opens, bool digit_after) {
  using enum PlainLineBreaks::Class;
  if (a == Other) return false;  // the start of the text
  if (a == LF) return true;
  if (b == LF || b == SP) return false;
  if (b == CP || b == EX) return false;
  if (last == OP) return false;             // after "(" and any spaces
  if (b == OP && last == QU) return false;  // a quote, spaces, then "("
  if (b == IS) return a == SP && digit_after;
  if (b == B2 && last == B2) return false;  // em dashes, with spaces between
  if (a == SP) return true;
  if (a == QU || b == QU) return false;
  if (b == HY || b == BA) return false;
  switch (a) {
    case AL:
    case NU: return !(b == AL || b == NU || b == OP);
    case HY: return !(b == NU || (b == AL && opens));
    case IS: return !(b == AL || b == NU);
    case CP: return !(b == AL || b == NU);
    default: return true;
  }
}

// The answer for each pair of classes where it depends on the pair alone
// (away from spaces the last class is the one before), else kAsk: prose
// mostly walks this table, with one well-predicted branch a character.
enum Answer : uint8_t { kHold, kBreak, kAsk };
constexpr int kClassCount = PlainLineBreaks::LF + 1;
using Pairs = std::array<std::array<Answer, kClassCount>, kClassCount>;
constexpr Pairs make_pairs() {
  Pairs t{};
  for (int a = 0; a < kClassCount; ++a) {
    for (int b = 0; b < kClassCount; ++b) {
      const Class ca = static_cast<Class>(a), cb = static_cast<Class>(b);
      const bool context = ca == PlainLineBreaks::SP || (ca == PlainLineBreaks::HY && cb == PlainLineBreaks::AL);
      t[a][b] = context ? kAsk : breaks_between(ca, cb, ca, false, false) ? kBreak : kHold;
    }
  }
  return t;
}
constexpr Pairs kPairs = make_pairs();

}  // namespace

std::size_t PlainLineBreaks::next() {
  if (!started_) {
    started_ = true;
    return 0;
  }
  // The walk's state in locals: kept in the object, it went through memory
  // at every character.
  std::size_t at = at_;
  Class prev = prev_, last = last_;
  bool opens = opens_;
  std::size_t found = kNoSegment;
  for (; at < text_.size(); ++at) {
    Class b = class_of(text_[at]);
    std::size_t len = 1;
    if (b == kLead) {
      const PlainChar ch = char_at(text_, at);
      b = ch.cls;
      len = ch.len;
    }
    Answer answer = kPairs[prev][b];
    if (answer == kAsk) {
      const bool digit_after = at + len < text_.size() && class_of(text_[at + len]) == NU;
      answer = breaks_between(prev, b, last, opens, digit_after) ? kBreak : kHold;
    }
    // Not after "(" and spaces, which hold on to what follows them anyway.
    opens = b == HY && (prev == Other || prev == LF || (prev == SP && last != OP));
    prev = b;
    if (b != SP) last = b;
    if (answer == kBreak) {
      found = at;
      at += len;
      break;
    }
    at += len - 1;
    // Letters hold on to letters: the rest of a word is skipped at once.
    if (b == AL)
      while (at + 1 < text_.size() && class_of(text_[at + 1]) == AL) ++at;
  }
  if (found == kNoSegment && at == text_.size() && !text_.empty()) found = at++;
  at_ = at;
  prev_ = prev;
  last_ = last;
  opens_ = opens;
  return found;
}

}  // namespace orvel::layout
