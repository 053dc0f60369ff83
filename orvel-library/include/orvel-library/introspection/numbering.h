// Numberings as the introspector stores them per page: a pattern of
// (prefix, counting kind) pieces and a suffix, or a function that turns the
// numbers into what is shown.
//
// Contract: a Numbering is immutable and copied by sharing its parts. Its
// hash feeds the variant, then the pattern's pieces, suffix and trimmed
// flag, or the function value. Parsing pattern text and applying a pattern
// to numbers live with the elements that own numberings; here is only what
// the introspector and the location methods need: the data, equality,
// hashing, and printing a pattern back to its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// The thirty counting kinds, in their fixed order (the index identifies a
// kind in equality and hashing).
enum class NumberingKind : uint8_t {
  Arabic,
  CircledArabic,
  DoubleCircledArabic,
  LowerLatin,
  UpperLatin,
  LowerRoman,
  UpperRoman,
  LowerGreek,
  UpperGreek,
  LowerArmenian,
  UpperArmenian,
  Hebrew,
  LowerSimplifiedChinese,
  UpperSimplifiedChinese,
  LowerTraditionalChinese,
  UpperTraditionalChinese,
  HiraganaAiueo,
  HiraganaIroha,
  KatakanaAiueo,
  KatakanaIroha,
  KoreanJamo,
  KoreanSyllable,
  EasternArabic,
  ArabicAbjad,
  Persian,
  Devanagari,
  Tibetan,
  Bengali,
  BengaliLetters,
  Symbols,
};

// The character that stands for the kind in pattern text; nothing for the
// two traditional Chinese kinds, which no pattern text produces.
std::optional<char32_t> numbering_kind_shorthand(NumberingKind kind);

struct NumberingPiece {
  Str prefix;
  NumberingKind kind = NumberingKind::Arabic;
};

struct NumberingPattern {
  std::vector<NumberingPiece> pieces;
  Str suffix;
  bool trimmed = false;
};

class Numbering {
 public:
  static Numbering pattern(NumberingPattern p);
  // Any callable value.
  static Numbering func(Value f);

  bool is_pattern() const { return pattern_.get() != nullptr; }
  const NumberingPattern& as_pattern() const;
  const Value& as_func() const { return func_; }

 private:
  struct Shared : RcObject {
    NumberingPattern pattern;
  };
  Rc<Shared> pattern_;
  Value func_;
};

// Each piece's prefix and its kind's shorthand, then the suffix; a kind
// without a shorthand is a broken invariant.
Str numbering_pattern_to_str(const NumberingPattern& p);
bool numbering_equal(const Numbering& a, const Numbering& b);
void hash_numbering_dyn(DynHasher& h, const Numbering& n);
Hash128 hash_numbering(const Numbering& n);

}  // namespace orvel::library
