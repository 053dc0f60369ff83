// Paints and resolved strokes as frames carry them: a paint is a colour, a
// gradient or a tiling (the last two shared by reference); a FixedStroke
// has every part set; a Stroke of absolute lengths may leave any part unset
// until fix_stroke resolves it against a default.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

class Paint {
 public:
  using Data = std::variant<Color, Rc<GradientRecord>, Rc<TilingRecord>>;
  Paint() = default;
  explicit Paint(Data d) : data_(std::move(d)) {}
  static Paint black() { return Paint(Color{}); }
  const Data& data() const { return data_; }

 private:
  Data data_ = Color{};
};

// A colour, gradient or tiling value as a paint; other values fail naming
// the three.
HintedResult<Paint> cast_paint(const Value& v);
Value paint_to_value(const Paint& p);
// Same kind, then equal colour or the same shared gradient or tiling.
bool paint_eq(const Paint& a, const Paint& b);
void hash_paint_dyn(const Paint& p, DynHasher& h);
std::string debug_paint(const Paint& p);

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

template <class T>
struct DashPattern {
  std::vector<T> array;
  double phase = 0;  // absolute
};

// A dash entry before the stroke is resolved: a length, or the line width.
struct DashLength {
  bool line_width = false;
  double length = 0;  // absolute, when not the line width
};

struct FixedStroke {
  Paint paint;
  double thickness = 127;  // 1pt
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  std::optional<DashPattern<double>> dash;
  double miter_limit = 4.0;
};

// A stroke of absolute lengths whose parts may be unset. The dash is unset,
// set to no dash (a set optional holding nothing), or a pattern.
struct StrokeParts {
  std::optional<Paint> paint;
  std::optional<double> thickness;
  std::optional<LineCap> cap;
  std::optional<LineJoin> join;
  std::optional<std::optional<DashPattern<DashLength>>> dash;
  std::optional<double> miter_limit;
};

// Every unset part taken from `fallback`; line-width dash entries become
// the resolved thickness.
FixedStroke fix_stroke(StrokeParts stroke, FixedStroke fallback);

}  // namespace orvel::library
