// OpenType tags and the raw feature and variation settings of text.
//
// A tag is four printable ASCII bytes, written as one to four characters and
// padded with spaces. FontFeatures and FontVariations keep the pairs in the
// order the author gave them (a repeated tag stays: shaping applies the
// entries in order); each keeps two pairs inline, so the usual short lists
// and the empty default allocate nothing. Both are plain values, copied
// whole, and are boxed into style properties by the text element.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

struct OpenTypeTag {
  std::array<char, 4> bytes = {' ', ' ', ' ', ' '};

  static constexpr OpenTypeTag of(std::string_view text) {
    OpenTypeTag t;
    for (size_t i = 0; i < text.size() && i < 4; ++i) t.bytes[i] = text[i];
    return t;
  }
  // The four characters, trailing padding included.
  std::string_view text() const { return {bytes.data(), 4}; }
  // Big-endian, as OpenType numbers tags.
  uint32_t number() const {
    return uint32_t(uint8_t(bytes[0])) << 24 | uint32_t(uint8_t(bytes[1])) << 16 |
           uint32_t(uint8_t(bytes[2])) << 8 | uint32_t(uint8_t(bytes[3]));
  }
  friend bool operator==(const OpenTypeTag&, const OpenTypeTag&) = default;
};

// A string or symbol as a tag: printable ASCII (checked per grapheme
// cluster), one to four bytes, spaces only as padding.
HintedResult<OpenTypeTag> tag_from_value(Value v);
// "occurred in tag at index 3 (`\"liga=0\"`)", the key as a string literal.
Str tag_index_hint(size_t index, std::string_view key);

// Tag-value pairs with two kept inline.
template <class V>
class TagPairs {
 public:
  struct Pair {
    OpenTypeTag tag;
    V value{};
    friend bool operator==(const Pair&, const Pair&) = default;
  };

  TagPairs() = default;
  TagPairs(std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs) push_back(p);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Pair* begin() const { return size_ <= kInline ? inline_ : heap_.data(); }
  const Pair* end() const { return begin() + size_; }
  const Pair& operator[](size_t i) const { return begin()[i]; }
  void reserve(size_t n) {
    if (n > kInline) heap_.reserve(n);
  }

  void push_back(const Pair& p) {
    if (size_ < kInline) {
      inline_[size_++] = p;
      return;
    }
    if (size_ == kInline) heap_.assign(inline_, inline_ + kInline);
    heap_.push_back(p);
    ++size_;
  }
  // Appends every pair of `more` after the own ones.
  void append(const TagPairs& more) {
    reserve(size_ + more.size_);
    for (const Pair& p : more) push_back(p);
  }

  friend bool operator==(const TagPairs& a, const TagPairs& b) {
    if (a.size_ != b.size_) return false;
    for (size_t i = 0; i < a.size_; ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  static constexpr uint32_t kInline = 2;
  uint32_t size_ = 0;
  Pair inline_[kInline] = {};
  std::vector<Pair> heap_;  // every pair once there are more than two
};

using FontFeatures = TagPairs<uint32_t>;
using FontVariations = TagPairs<float>;

// The feature list of one "features" argument: an array of tags (each
// enabled with 1) or a dictionary of tags to unsigned values.
HintedResult<FontFeatures> cast_font_features(Value v);
// A dictionary of axis tags to numbers.
HintedResult<FontVariations> cast_font_variations(Value v);
// A dictionary from each tag to its value, in list order; a repeated tag
// keeps its first place and its last value.
Value font_features_into_value(const FontFeatures& f);
Value font_variations_into_value(const FontVariations& v);

template <>
struct Cast<FontFeatures> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Array) || v.is(ValueKind::Dict); }
  static HintedResult<FontFeatures> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Dict);
  }
};
template <>
struct Cast<FontVariations> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Dict); }
  static HintedResult<FontVariations> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Dict); }
};

template <>
struct FieldType<FontFeatures> {
  static Value to_value(const FontFeatures& f) { return font_features_into_value(f); }
  static void hash(DynHasher& h, const FontFeatures& f);
  static bool eq(const FontFeatures& a, const FontFeatures& b) { return a == b; }
  // "FontFeatures([(Tag(liga), 1)])".
  static std::string debug(const FontFeatures& f);
};
template <>
struct FieldType<FontVariations> {
  static Value to_value(const FontVariations& v) { return font_variations_into_value(v); }
  static void hash(DynHasher& h, const FontVariations& v);
  static bool eq(const FontVariations& a, const FontVariations& b) { return a == b; }
  // "FontVariations([(Tag(wght), AxisValue(400.0))])".
  static std::string debug(const FontVariations& v);
};

}  // namespace orvel::library
