// The shapes that draw a rectangle's fill and per-side strokes with rounded
// corners: every box, block, shape element and highlight background goes
// through here.
//
// Contract: pure; shapes are positioned at the rectangle's top-left corner
// and returned in drawing order: the fill, the stroked runs, then the
// banded runs. One stroke on all four sides and square corners is a single
// rectangle. Otherwise the outline is split into runs of sides that draw as
// one piece: a stroked path along the border's middle line, or, where the
// widths of adjacent sides differ or a corner is tighter than the stroke,
// the band between the stroke's outer and inner edges filled with its
// paint. A radius is taken of twice its limit (half the shorter side, plus
// the thinner half stroke where both sides are stroked) and clamped to it.
// A negative size mirrors the rectangle to the other side of the origin.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <utility>

#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/text_decoration.h"

namespace orvel::layout {

struct RectShape {
  library::Point pos;
  library::Rc<library::Shape> shape;
};

// At most the fill and four runs: no allocation beyond the shapes. Slots
// are built only as shapes are added, so making one (most rectangles draw
// a single shape) does not first clear all five.
class RectShapes {
 public:
  static constexpr size_t kCapacity = 5;
  RectShapes() noexcept {}
  // One shape, built in its slot: the plain rectangle's result.
  explicit RectShapes(RectShape only) noexcept : n_(1) {
    new (&slots_.items[0]) RectShape(std::move(only));
  }
  RectShapes(const RectShapes& other) {
    for (const RectShape& s : other) new (&slots_.items[n_++]) RectShape(s);
  }
  RectShapes(RectShapes&& other) noexcept {
    for (RectShape& s : other) new (&slots_.items[n_++]) RectShape(std::move(s));
  }
  RectShapes& operator=(const RectShapes&) = delete;
  RectShapes& operator=(RectShapes&&) = delete;
  ~RectShapes() {
    for (RectShape& s : *this) s.~RectShape();
  }

  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  RectShape& operator[](size_t i) { return slots_.items[i]; }
  const RectShape& operator[](size_t i) const { return slots_.items[i]; }
  RectShape* begin() { return slots_.items; }
  RectShape* end() { return slots_.items + n_; }
  const RectShape* begin() const { return slots_.items; }
  const RectShape* end() const { return slots_.items + n_; }
  void push_back(RectShape s);
  void insert(size_t at, RectShape s);

 private:
  union Slots {
    Slots() {}
    ~Slots() {}
    RectShape items[kCapacity];
  } slots_;
  size_t n_ = 0;
};

RectShapes rect_background_shapes(library::Size size,
                                  const library::Corners<library::AbsRel>& radius,
                                  const std::optional<library::Paint>& fill,
                                  const library::Sides<std::optional<library::FixedStroke>>& strokes);

}  // namespace orvel::layout
