// The math data of a font instance, read through HarfBuzz's MATH API on the
// instance's face at its default scale (units per em, no ppem), so every
// value here is in raw font units; and the per-family step of the search
// for an equation's math font.
//
//   std::vector<GlyphVariant> v = glyph_variants(*font, glyph, Axis::Vertical);
//   std::optional<double> k = math_kern_value(*font, glyph, Corner::TopRight, 0.4);
//
// Contract: nothing here fails. A font without a MATH table, a glyph
// without a construction, a missing assembly, box or vertical metric reads
// as empty, 0 or none as each function says. Every query is read-only and
// may run on many threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/opentype.h"

namespace orvel::layout::math {

using library::GlyphId;

enum class Axis : uint8_t { Horizontal, Vertical };

// The glyph corners of the MATH kern tables, in this order.
enum class Corner : uint8_t { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };
// The diagonally opposite corner.
Corner opposite_corner(Corner c);

struct GlyphVariant {
  GlyphId glyph = 0;
  double advance = 0;  // the advance measurement along the axis
};

struct GlyphPart {
  GlyphId glyph = 0;
  double start_connector = 0;
  double end_connector = 0;
  double full_advance = 0;
  bool extender = false;
};

struct GlyphAssembly {
  double italics_correction = 0;
  std::vector<GlyphPart> parts;
};

bool has_math_table(const library::FontInstance& font);
// Whether the glyph has a construction (variants or an assembly) on the axis.
bool has_construction(const library::FontInstance& font, GlyphId glyph, Axis axis);
std::vector<GlyphVariant> glyph_variants(const library::FontInstance& font, GlyphId glyph,
                                         Axis axis);
// None without an assembly (an assembly of no parts counts as none).
std::optional<GlyphAssembly> glyph_assembly(const library::FontInstance& font, GlyphId glyph,
                                            Axis axis);
double min_connector_overlap(const library::FontInstance& font, Axis axis);
// 0 when the glyph has none.
double glyph_italics_correction(const library::FontInstance& font, GlyphId glyph);
std::optional<double> glyph_top_accent_attachment(const library::FontInstance& font,
                                                  GlyphId glyph);
bool is_extended_shape(const library::FontInstance& font, GlyphId glyph);
// The kern value of the glyph's table at the corner for a height in em:
// the value after the last correction height below it (in em, compared as
// floating point); none without a kern table there.
std::optional<double> math_kern_value(const library::FontInstance& font, GlyphId glyph,
                                      Corner corner, double height_em);
// The same for two heights at once, reading the table once.
struct KernValues {
  double value[2] = {0, 0};
  bool found[2] = {false, false};
};
void math_kern_values(const library::FontInstance& font, GlyphId glyph, Corner corner,
                      double height1_em, double height2_em, KernValues& out);

// The ink box; none for a glyph without ink or one the font lacks.
std::optional<library::GlyphBox> glyph_bounds(const library::FontInstance& font, GlyphId glyph);
double glyph_h_advance(const library::FontInstance& font, GlyphId glyph);
// The advance down the page, only when the face has vertical metrics.
std::optional<double> glyph_v_advance(const library::FontInstance& font, GlyphId glyph);
// Whether the face's GSUB feature list holds the tag, by bisection over the
// sorted feature records.
bool has_gsub_feature(const library::FontInstance& font, library::OpenTypeTag tag);

// The family's face for the variant out of the world's font book, loaded
// and instanced; none when the book has no such face, the face does not
// load, or the family is restricted to a coverage (restricted families never
// serve as the math font). The MATH table is not looked at.
library::Rc<const library::FontInstance> math_font_of_family(
    library::EngineContext& engine, const library::FontVariant& variant, double size,
    const library::FontVariations& variations, const library::FontFamily& family);

}  // namespace orvel::layout::math
