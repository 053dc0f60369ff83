// Growing glyphs: a delimiter, radical, brace, accent or large operator
// made as big as its surroundings ask, from the MATH table of its font:
// first a larger pre-drawn variant, else an assembly of parts with the
// extenders repeated and the connector overlaps spread evenly. And the
// metrics of a glyph fragment after its glyphs changed, and its centring on
// the math axis.
//
//   StretchDecision d = decide_stretch_axis(fragment, item.h_stretch, item.v_stretch);
//   if (d.kind == StretchDecision::Kind::Stretch)
//     assemble_stretched_glyph(engine, fragment, d.axis, d.target, d.short_fall);
//
// Contract: nothing fails; a font without the data leaves the glyph as it
// is. Lengths are absolute; every NaN or infinite intermediate counts 0.
// An assembly is measured with n = 0, 1, 2 ... repetitions of its
// extenders, at most 1024, and never with more than 65,536 glyphs in all;
// measuring allocates nothing, only the final glyph list is built. Font
// defects are reported as warnings at the glyph's span through the
// engine's tracked sink, so memoized callers replay them.
#pragma once

#include <string_view>

#include "orvel-layout/math/font.h"
#include "orvel-layout/math/fragment.h"
#include "orvel-library/math/ir/glyph_item.h"

namespace orvel::layout::math {

// Where the hints of font-defect warnings send the user.
inline constexpr std::string_view kIssueTracker = "https://larkwell.studio/issues";

// The most glyphs a built assembly may hold.
inline constexpr size_t kMaxAssemblyGlyphs = 65536;
inline constexpr size_t kMaxExtenderRepeats = 1024;

// What one axis's request asks of a glyph: nothing, a stretch to a target
// (the font has a construction on the axis), or more than the glyph has.
struct StretchOutcome {
  enum class Kind : uint8_t { None, Stretch, Unmet };
  Kind kind = Kind::None;
  double target = 0;
  double short_fall = 0;
};

struct StretchDecision {
  enum class Kind : uint8_t { Nothing, Stretch, Conflict, Unmet };
  Kind kind = Kind::Nothing;
  Axis axis = Axis::Vertical;
  double target = 0;
  double short_fall = 0;
};

// The target is ratio × base + absolute part; a nested request scales once
// more by its outer size. The base is the explicit reference size, else a
// display-size large operator's minimum height (vertically), else the
// glyph's own extent.
StretchOutcome evaluate_stretch_request(const GlyphFragment& fragment,
                                        const library::math::StretchRequest& request, Axis axis,
                                        bool has_horizontal, bool has_vertical);
// Both axes together: stretch along the one that can, a conflict when both
// can, unmet when a request cannot be met.
StretchDecision decide_stretch_axis(const GlyphFragment& fragment,
                                    const library::math::StretchRequest& horizontal,
                                    const library::math::StretchRequest& vertical);

// Grows the fragment along the axis to reach `target` (falling short by at
// most `short_fall` for a variant); a vertical stretch ends centred on the
// axis, also when nothing grew.
void assemble_stretched_glyph(library::EngineContext& engine, GlyphFragment& fragment, Axis axis,
                              double target, double short_fall);

// Width, height, baseline, italics correction, accent attachments and the
// extended-shape flag from the glyph list; the first glyph's x advance
// gains the italics correction unless it is an extended shape.
void update_glyph_metrics(GlyphFragment& fragment);

// The baseline moved so that the glyph's box is centred on the math axis;
// the alignment offset keeps the drawing in place. Idempotent.
void center_on_axis(GlyphFragment& fragment);

// The warning of a glyph with constructions on both axes and requests on
// both: "glyph has both vertical and horizontal constructions".
void warn_stretch_conflict(library::EngineContext& engine, library::SpanBits span);

}  // namespace orvel::layout::math
