// Paint: what a shape, a text run or a stroke is drawn with. A solid colour,
// a gradient or a tiling; the last two are shared by reference, so copying a
// paint copies a colour or takes a reference.
#pragma once

#include <string>
#include <variant>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

class CastInfo;
class DebugFormatter;

class Paint {
 public:
  // The alternatives' order is the kind index that hashing writes first.
  using Data = std::variant<Color, Rc<GradientRecord>, Rc<TilingRecord>>;
  Paint() = default;
  explicit Paint(Data d) : data_(std::move(d)) {}
  static Paint black() { return Paint(Color{}); }
  const Data& data() const { return data_; }
  size_t kind() const { return data_.index(); }

 private:
  Data data_ = Color{};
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
