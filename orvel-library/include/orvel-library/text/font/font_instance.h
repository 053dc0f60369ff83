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
// immutable once made and may be used from any thread. The font's math
// constants are `font_math_constants` (math_constants.h).
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "orvel-library/text/font.h"
#include "orvel-library/text/font/font_metrics.h"
#include "orvel-library/text/font/variation_coords.h"

struct hb_font_t;

namespace orvel::library {

class FontInstance : public RcObject {
 public:
  FontInstance(Font font, VariationCoords coords);
  ~FontInstance();
  FontInstance(const FontInstance&) = delete;
  FontInstance& operator=(const FontInstance&) = delete;

  FontMetrics metrics;
  // The face parsed afresh from the font's bytes, with the coordinates set.
  hb_font_t* face() const { return face_; }
  const Font& font() const { return font_; }
  const VariationCoords& coordinates() const { return coords_; }

 private:
  Font font_;  // keeps the bytes the face reads
  VariationCoords coords_;
  hb_font_t* face_ = nullptr;
};

// `size` in absolute units; `variations` the raw property as read from the
// style chain. Never fails.
Rc<const FontInstance> font_instance_cached(const Font& font, const FontVariant& variant,
                                            double size, const FontVariations& variations);

}  // namespace orvel::library
