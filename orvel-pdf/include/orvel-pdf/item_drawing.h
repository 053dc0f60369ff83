// The converters of the frame walk, one per item kind: shapes (with the
// curve conversion clip paths share), text runs with their fonts, and link
// areas. Each is called with the item's position already in the top state.
#pragma once

#include <memory>
#include <optional>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/frame_drawing.h"

namespace orvel::pdf {

class FontProgram;

// Appends the curve to the path, coordinates in points. The path keeps a
// move right after a move as one, drops a close after a close, and starts
// a line or cubic after a close at the last move's point.
void curve_to_path(const library::Curve& curve, Path& path);
// Whether `curve_to_path` of the curve yields a path worth drawing: more
// than one element and finite bounds.
bool curve_is_drawable(const library::Curve& curve);

library::SourceResult<void> draw_shape_item(FrameContext& fc, const library::Shape& shape, Surface& surface,
                                            ExportContext& ctx, library::SpanBits span, library::ArtifactKind artifact);

library::SourceResult<void> draw_text_item(FrameContext& fc, const library::TextItem& text, Surface& surface,
                                           ExportContext& ctx);

// The ink box of the run (min x, min y, max x, max y) in engine units, y up
// from the baseline; empty (+inf, +inf, -inf, -inf) without any outline.
// Memoized for the process by the whole item's hash.
struct TextBox {
  double x0, y0, x1, y1;
};
TextBox text_bbox(const library::TextItem& text);

// The font's embeddable program, memoized for the process by the font's
// content hash and face index; none when the face cannot be embedded.
std::shared_ptr<const FontProgram> convert_font(const library::Font& font);

library::SourceResult<void> collect_link(FrameContext& fc, const library::LinkItem& link, ExportContext& ctx);

}  // namespace orvel::pdf
