// FontInstance: a Font at concrete variation coordinates, with its metrics
// there; what every run of text is shaped and measured with.
//
//   Rc<const FontInstance> inst = font_instance_cached(font, variant, size, variations);
//   double strike = inst->metrics.strikethrough.position * size;
//
// Instances are made once per font and coordinate list and shared by every
// request that ends in the same coordinates, in two process-wide memo
// tables (the request, then the coordinates), so a font without axes is
// parsed and measured once whatever the variant and size. An instance is
// immutable once made, apart from its math constants, which are read on
// first use under a one-time initialisation; it may be used from any
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font/font_metrics.h"
#include "orvel-library/text/font/variation_coords.h"

struct hb_font_t;

namespace orvel::library {

// The constants of the face's MATH table at the instance's coordinates, in
// font units, in the table's own order (as HarfBuzz numbers them).
struct MathConstants {
  static constexpr size_t kCount = 56;
  bool present = false;  // whether the face has a MATH table
  std::array<int32_t, kCount> values{};
};

class FontInstance : public RcObject {
 public:
  FontInstance(Font font, VariationCoords coords);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  // Read on first use.
  const MathConstants& math_constants() const;

  FontMetrics metrics;
  // The face parsed afresh from the font's bytes, with the coordinates set.
  hb_font_t* face() const { return face_; }
  const Font& font() const { return font_; }
  const VariationCoords& coordinates() const { return coords_; }

 private:
  Font font_;  // keeps the bytes the face reads
  VariationCoords coords_;
  hb_font_t* face_ = nullptr;
  mutable std::once_flag math_once_;
  mutable MathConstants math_;
};

// `size` in absolute units; `variations` the raw property as read from the
// style chain. Never fails.
Rc<const FontInstance> font_instance_cached(const Font& font, const FontVariant& variant,
                                            double size, const FontVariations& variations);

}  // namespace orvel::library
