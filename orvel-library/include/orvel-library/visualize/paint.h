// Paint: what a shape, a text run or a stroke is drawn with. A solid colour,
// a gradient or a tiling; the last two are shared by reference, so copying a
// paint copies a colour or takes a reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

class CastInfo;
class DebugFormatter;

// A tagged union rather than a variant: every shape, stroke and text run
// copies and drops its paints, and for the solid colour nearly all of them
// hold, copying and dropping happen in line without a dispatch.
class Paint {
 public:
  // The kind index that hashing writes first.
  enum Kind : uint8_t { kSolid = 0, kGradient = 1, kTiling = 2 };

  Paint() noexcept : Paint(Color{}) {}
  explicit Paint(Color c) noexcept : kind_(kSolid) { new (&color_) Color(std::move(c)); }
  explicit Paint(Rc<GradientRecord> g) noexcept : kind_(kGradient) {
    new (&gradient_) Rc<GradientRecord>(std::move(g));
  }
  explicit Paint(Rc<TilingRecord> t) noexcept : kind_(kTiling) {
    new (&tiling_) Rc<TilingRecord>(std::move(t));
  }
  Paint(const Paint& o) : kind_(o.kind_) {
    if (kind_ == kSolid)
      new (&color_) Color(o.color_);
    else
      copy_shared(o);
  }
  Paint(Paint&& o) noexcept : kind_(o.kind_) {
    if (kind_ == kSolid)
      new (&color_) Color(std::move(o.color_));
    else
      move_shared(o);
  }
  Paint& operator=(const Paint& o) {
    if (this != &o) {
      Paint copy(o);  // made first, so a failed copy leaves this paint whole
      *this = std::move(copy);
    }
    return *this;
  }
  Paint& operator=(Paint&& o) noexcept {
    if (this != &o) {
      this->~Paint();
      new (this) Paint(std::move(o));
    }
    return *this;
  }
  ~Paint() {
    if (kind_ == kSolid)
      color_.~Color();
    else
      drop_shared();
  }

  static Paint black() { return Paint(Color{}); }
  size_t kind() const { return kind_; }
  // The alternative held, or null for the other kinds.
  const Color* color() const { return kind_ == kSolid ? &color_ : nullptr; }
  const Rc<GradientRecord>* gradient() const { return kind_ == kGradient ? &gradient_ : nullptr; }
  const Rc<TilingRecord>* tiling() const { return kind_ == kTiling ? &tiling_ : nullptr; }

 private:
  // The shared records' cases, out of line: rare, and they need the
  // records' full types to drop them.
  void copy_shared(const Paint& o);
  void move_shared(Paint& o) noexcept;
  void drop_shared() noexcept;

  union {
    Color color_;
    Rc<GradientRecord> gradient_;
    Rc<TilingRecord> tiling_;
  };
  uint8_t kind_;
};

// A colour, gradient or tiling value as a paint; other values fail naming
// the three.
HintedResult<Paint> cast_paint(const Value& v);
CastInfo paint_cast_info();
Value paint_to_value(const Paint& p);
// Same kind, then equal colour or the same (or an equal) gradient or tiling.
bool paint_eq(const Paint& a, const Paint& b);
void hash_paint_dyn(const Paint& p, DynHasher& h);
// The value's code form: the colour, gradient or tiling as its constructor.
std::string paint_repr(const Paint& p);
// No name of its own: the colour's, gradient's or tiling's debug text.
void debug_paint(DebugFormatter& f, const Paint& p);
std::string debug_paint(const Paint& p);

}  // namespace orvel::library
