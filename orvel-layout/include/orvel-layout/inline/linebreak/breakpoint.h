// Break opportunities of a paragraph: every byte offset at which a line may
// end, in strictly increasing order, each with its kind. The walk combines
// the Unicode line segmenter, forced breaks from the Line_Break property,
// the pieces of web addresses and the hyphenation points of purely
// alphabetic words. It passes each opportunity to its consumer as it finds
// it and keeps no state beyond the call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-layout/inline/hyph/hyphenate.h"
#include "orvel-layout/inline/linebreak/segmenter.h"
#include "orvel-syntax/lexer.h"

namespace orvel::layout {

struct Breakpoint {
  enum class Kind : uint8_t { Normal, Mandatory, Hyphen };
  Kind kind = Kind::Normal;
  // For `Hyphen`: the word's characters before and after the break, each
  // saturated at 255.
  uint8_t before = 0;
  uint8_t after = 0;
  // Always zero: four bytes are copied and passed in one move, where three
  // were put together from narrow stores and read back wide, which stalled.
  uint8_t unused = 0;

  static Breakpoint normal() { return {}; }
  static Breakpoint mandatory() { return {Kind::Mandatory, 0, 0}; }
  static Breakpoint hyphen(std::size_t before, std::size_t after) {
    return {Kind::Hyphen, static_cast<uint8_t>(std::min<std::size_t>(before, 255)),
            static_cast<uint8_t>(std::min<std::size_t>(after, 255))};
  }
  bool is_mandatory() const { return kind == Kind::Mandatory; }
  bool is_hyphen() const { return kind == Kind::Hyphen; }
  friend bool operator==(const Breakpoint&, const Breakpoint&) = default;
};

// The paragraph's hyphenation: off, on, or varying from text to text.
enum class HyphenateMode : uint8_t { Off, On, Varies };
// The text `hyphenate` property of the item covering an offset; auto (also
// when unset) follows the paragraph's justification.
enum class ItemHyphenate : uint8_t { NotText, Auto, On, Off };

// What the walk reads of a prepared paragraph. The hyphenation language of
// a word is asked of `lang_at` at the word's start; with `Varies`, the
// setting at a hyphenation point is asked of `item_hyphenate`.
struct BreakText {
  std::string_view text;
  HyphenateMode hyphenate = HyphenateMode::Off;
  bool justify = false;
  bool cj = false;  // the paragraph's language is exactly "ja" or "zh"
  const void* context = nullptr;
  std::optional<HyphLang> (*lang_at)(const void* context, std::size_t offset) = nullptr;
  ItemHyphenate (*item_hyphenate)(const void* context, std::size_t offset) = nullptr;

  bool hyphenate_at(std::size_t offset) const {
    if (hyphenate != HyphenateMode::Varies) return hyphenate == HyphenateMode::On;
    switch (item_hyphenate ? item_hyphenate(context, offset) : ItemHyphenate::NotText) {
      case ItemHyphenate::NotText: return false;
      case ItemHyphenate::On: return true;
      case ItemHyphenate::Off: return false;
      case ItemHyphenate::Auto: return justify;
    }
    return false;
  }
};

namespace detail {

// Calls emit(offset) for the opportunities inside a web address, relative
// to its start.
template <class Emit>
void for_each_address_break(std::string_view url, Emit&& emit) {
  enum Class { Alpha, Digit, Open, Other };
  auto class_of = [](char32_t c) {
    if (c == '(' || c == '[') return Open;
    if (is_alphabetic(c)) return Alpha;
    if (is_numeric(c)) return Digit;
    return Other;
  };
  Class prev = Other;
  std::size_t piece = 0;
  for (std::size_t at = 0; at < url.size();) {
    CharAt ch = char_after(url, at);
    Class cls = class_of(ch.c);
    if (at > 0 && prev != Open &&
        ((cls == Other && prev == Other) || (cls != Other && cls != prev))) {
      // Short pieces give one opportunity; only long ones open up entirely.
      if (at - piece < 16) {
        emit(at);
      } else {
        for (std::size_t i = piece; i < at;) {
          i += char_after(url, i).len;
          emit(i);
        }
      }
      piece = at;
    }
    prev = cls;
    at += ch.len;
  }
}

// Calls emit(offset, before, after) for the hyphenation points of the
// word span[start, end) when it is purely alphabetic (`ascii_letters`: it
// is known to be ASCII letters only); `from` is where span starts in the
// paragraph.
template <class Emit>
void hyphen_points_of_word(const BreakText& p, std::size_t from, std::string_view span,
                           std::size_t start, std::size_t end, std::vector<uint32_t>& breaks,
                           Emit& emit, bool ascii_letters = false) {
  std::string_view word = span.substr(start, end - start);
  bool alphabetic = !word.empty();
  std::size_t chars = ascii_letters ? word.size() : 0;
  for (std::size_t i = 0; i < word.size() && alphabetic && !ascii_letters;) {
    CharAt ch = char_after(word, i);
    alphabetic = is_alphabetic(ch.c);
    i += ch.len;
    ++chars;
  }
  if (!alphabetic) return;
  const std::size_t w = from + start;
  std::optional<HyphLang> lang = p.lang_at ? p.lang_at(p.context, w) : std::nullopt;
  if (!lang) return;
  hyphenate_remembered(word, *lang, breaks);
  std::size_t last = 0, k = 0;
  for (uint32_t b : breaks) {
    k += count_chars(word.substr(last, b - last));
    last = b;
    const std::size_t offset = w + b;
    if (!p.hyphenate_at(offset)) continue;
    if (!ascii_letters && lb_is_glue(char_before(word, b).c)) continue;
    emit(offset, k, chars - k);
  }
}

// What a byte is to the plain-word check: a letter, a byte that joins no
// word (ASCII punctuation, spaces and controls), the first byte of a dash
// or curly quote, or one that may join or make words (a digit, "_", or a
// byte of another character).
enum class WordByte : uint8_t { Apart, Letter, Lead, Unsure };
inline constexpr auto kWordBytes = [] {
  std::array<WordByte, 256> t{};
  for (std::size_t c = 0x80; c < 256; ++c) t[c] = WordByte::Unsure;
  for (std::size_t c = '0'; c <= '9'; ++c) t[c] = WordByte::Unsure;
  t['_'] = WordByte::Unsure;
  for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = WordByte::Letter;
  t[0xE2] = WordByte::Lead;
  return t;
}();

// Calls emit(start, end) for the alphabetic words of a text of ASCII
// letters and punctuation, the en and em dashes and the curly quotes, as
// the word-boundary rules find them: its runs of letters, where runs joined
// by one "'", "." or single curly quote make one word, which is not
// alphabetic. Returns false, having emitted nothing, for any other text.
template <class Emit>
bool for_each_plain_word(std::string_view text, Emit&& emit) {
  auto kind = [&](std::size_t i) { return kWordBytes[static_cast<unsigned char>(text[i])]; };
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const WordByte k = kind(i);
    if (k == WordByte::Unsure) return false;
    if (k == WordByte::Lead) {
      if (plain_punctuation_at(text, i) == 0) return false;
      i += 2;
    }
  }
  bool joined = false;  // the run before holds on to this one
  for (std::size_t i = 0; i < n;) {
    // No byte of a longer character is a letter.
    while (i < n && kind(i) != WordByte::Letter) ++i;
    if (i == n) break;
    const std::size_t start = i;
    while (i < n && kind(i) == WordByte::Letter) ++i;
    std::size_t joiner = 0;
    if (i < n && (text[i] == '\'' || text[i] == '.'))
      joiner = 1;
    else if (text.substr(i, 3) == "\u2018" || text.substr(i, 3) == "\u2019")
      joiner = 3;
    const bool joins = joiner > 0 && i + joiner < n && kind(i + joiner) == WordByte::Letter;
    if (!joined && !joins) emit(start, i);
    joined = joins;
  }
  return true;
}

// Calls emit(offset, before, after) for the hyphenation points of the
// purely alphabetic words of text[from, to).
template <class Emit>
void for_each_hyphen_point(const BreakText& p, std::size_t from, std::size_t to,
                           std::vector<uint32_t>& breaks, Emit&& emit) {
  std::string_view span = p.text.substr(from, to - from);
  // Plain words need no word segmenter.
  if (for_each_plain_word(span, [&](std::size_t start, std::size_t end) {
        hyphen_points_of_word(p, from, span, start, end, breaks, emit, true);
      }))
    return;
  WordSegments words(span);
  std::size_t start = 0;
  for (std::size_t end = words.next(); end != kNoSegment; start = end, end = words.next())
    hyphen_points_of_word(p, from, span, start, end, breaks, emit);
}

}  // namespace detail

// Calls consume(offset, Breakpoint) once per opportunity of the paragraph,
// in strictly increasing offset order; the text's end is always the last,
// `Mandatory`, and offset 0 is never reported (except as the one
// opportunity of an empty text).
template <class Consumer>
void for_each_breakpoint(const BreakText& p, Consumer&& consume) {
  const std::string_view text = p.text;
  if (text.empty()) {
    consume(std::size_t{0}, Breakpoint::mandatory());
    return;
  }
  const bool hyphenate = p.hyphenate != HyphenateMode::Off;
  std::vector<uint32_t> breaks;
  if (hyphenate) breaks.reserve(16);
  LineSegments segments(text, p.cj);
  std::size_t last = 0;
  std::size_t address_checked = kNoSegment;
  for (;;) {
    if (address_checked != last &&
        (text.substr(0, last).ends_with("://") || text.substr(last).starts_with("www."))) {
      address_checked = last;
      std::string_view url = syntax::link_prefix(text.substr(last));
      const std::size_t base = last;
      detail::for_each_address_break(url, [&](std::size_t at) { consume(base + at, Breakpoint::normal()); });
      last += url.size();
    }
    std::size_t point = segments.next();
    while (point != kNoSegment && point < last) point = segments.next();
    if (point == kNoSegment) return;
    if (point == 0) continue;

    const CharAt before = char_before(text, point);
    Breakpoint kind = Breakpoint::normal();
    if (point == text.size() || lb_is_mandatory(before.c)) {
      kind = Breakpoint::mandatory();
    } else if (lb_is_combining(before.c) && last + before.len == point &&
               text.substr(point).starts_with("\uFFFC")) {
      // A lone mark before an inline object stays with it.
      continue;
    }
    if (hyphenate && last < point) {
      detail::for_each_hyphen_point(p, last, point, breaks, [&](std::size_t at, std::size_t b, std::size_t a) {
        consume(at, Breakpoint::hyphen(b, a));
      });
    }
    consume(point, kind);
    last = point;
  }
}

}  // namespace orvel::layout
