// Augmentation lines of a matrix: horizontal lines between rows, vertical
// ones between columns, and the stroke they are drawn with.
//
// Contract: `Augment` is a plain value. Its offset lists keep the order
// written, duplicates and all; an offset of 2 draws a line after the
// second row (or column), negative ones count from the end, and nothing is
// checked against the matrix's size here. A list keeps one offset inside
// itself, so the usual single line allocates nothing. An auto stroke is
// decided when the matrix is laid out. The matrix field holds an optional
// augmentation (none draws no lines); set rules fold: an own none wins,
// the lines come from the innermost setting alone, and the strokes fold
// part by part.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/smart.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library::math {

class AugmentOffsets {
 public:
  AugmentOffsets() = default;
  AugmentOffsets(std::initializer_list<int64_t> offsets) {
    for (int64_t o : offsets) push_back(o);
  }

  void push_back(int64_t offset) {
    if (heap_.empty() && n_ == 0) {
      inline_ = offset;
      n_ = 1;
      return;
    }
    if (heap_.empty()) heap_.push_back(inline_);
    heap_.push_back(offset);
  }
  size_t size() const { return heap_.empty() ? n_ : heap_.size(); }
  bool empty() const { return size() == 0; }
  const int64_t* begin() const { return heap_.empty() ? &inline_ : heap_.data(); }
  const int64_t* end() const { return begin() + size(); }
  int64_t operator[](size_t i) const { return begin()[i]; }
  // Whether the offsets live inside the list (no storage of their own).
  bool is_inline() const { return heap_.empty(); }
  friend bool operator==(const AugmentOffsets& a, const AugmentOffsets& b);

 private:
  int64_t inline_ = 0;
  uint8_t n_ = 0;
  std::vector<int64_t> heap_;  // holds every offset once there are two
};

struct Augment {
  AugmentOffsets hline;
  AugmentOffsets vline;
  Smart<LengthStroke> stroke;
};

// The lists offset by offset, the strokes both auto or equal part by part.
bool augment_eq(const Augment& a, const Augment& b);

// None; an integer n (one vertical line at n); a dictionary whose "hline",
// "vline" and "stroke" are read in that order, missing ones empty or auto,
// other keys ignored; else "expected integer, dictionary, or none, found T".
HintedResult<std::optional<Augment>> cast_augment(Value v);
// An integer, or an array of integers ("expected integer, found T" at the
// first other item); else "expected integer or array, found T".
HintedResult<AugmentOffsets> cast_augment_offsets(Value v);
// Every named "augment" cast in order; the first failure at its value's
// span, else the last one.
SourceResult<std::optional<std::optional<Augment>>> take_named_augment(Args& args);
// The bare offset for one vertical line with an auto stroke, else the
// dictionary of "hline", "vline" and "stroke".
Value augment_to_value(const Augment& a);
// Always an array, also for no offset or one.
Value augment_offsets_to_value(const AugmentOffsets& offsets);
// `inner` over `outer`, in place: a none on either side keeps `inner`;
// otherwise the lines of `inner` and the strokes folded (an auto inner
// stroke takes the outer one, two strokes fold part by part).
void fold_augment(std::optional<Augment>& inner, const std::optional<Augment>& outer);

}  // namespace orvel::library::math

namespace orvel::library {

template <>
struct Cast<std::optional<math::Augment>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Int) || v.is(ValueKind::Dict) || v.is(ValueKind::None);
  }
  static HintedResult<std::optional<math::Augment>> cast(Value v) {
    return math::cast_augment(std::move(v));
  }
  static CastInfo describe() {
    return cast_info_union(cast_info_union(CastInfo::of(ValueKind::Int), CastInfo::of(ValueKind::Dict)),
                           CastInfo::of(ValueKind::None));
  }
};
// Hashed as the lists (each its length, then the offsets), whether the
// stroke is custom, then the stroke. Debug text "Augment { hline:
// AugmentOffsets([]), vline: AugmentOffsets([1]), stroke: Auto }", or
// "None" for no augmentation.
template <>
struct FieldType<std::optional<math::Augment>> {
  static Value to_value(const std::optional<math::Augment>& a) {
    return a ? math::augment_to_value(*a) : Value::none();
  }
  static void hash(DynHasher& h, const std::optional<math::Augment>& a);
  static bool eq(const std::optional<math::Augment>& a, const std::optional<math::Augment>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return math::augment_eq(*a, *b);
  }
  static std::string debug(const std::optional<math::Augment>& a);
};

}  // namespace orvel::library
