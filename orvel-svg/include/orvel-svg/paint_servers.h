// Gradient and tiling paints as SVG paint servers: the transform that lays
// a paint over a shape or a glyph, the registration of gradients and
// tilings in the page's tables, and the "defs" sections that define them.
//
// Contract: a gradient is defined once per page for each aspect ratio it
// is stretched over, and referenced through a placed copy ("r") when its
// paint transform is not the identity. Linear and radial gradients are
// SVG's own, with stops added where a viewer's straight sRGB blend would
// leave the gradient's own colours by more than 0.001; a conic gradient is
// a pattern of 360 wedges, each its own two-stop gradient ("s"). A tiling
// is defined once per distinct cell ("t", keyed by the cell box, the
// offset and the cell's drawn text) and placed through "p" the same way.
// Within one export a tiling record's cell is drawn once for its key,
// however often and however deeply nested it is used. A state transform
// that cannot be inverted places a parent-relative paint by the identity.
#pragma once

#include "orvel-library/layout/frame_item.h"
#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

// The transform from the paint's unit square (a gradient) or cell grid (a
// tiling) to the shape's coordinates: the shape's box, with the stroke or
// without, for a self-relative gradient; the container for a
// parent-relative one; the identity otherwise.
library::Transform paint_transform(const DrawState& ds, const library::Paint& paint,
                                   const library::Shape& shape, bool with_stroke);
// The same for text, whose automatic placement is the parent.
library::Transform text_paint_transform(const DrawState& ds, const library::Paint& paint);

DefId register_gradient(SvgExportState& state, const library::Rc<library::GradientRecord>& gradient,
                        double aspect_ratio, const library::Transform& transform);
DefId register_tiling(SvgExportState& state, const library::Rc<library::TilingRecord>& tiling,
                      const library::Transform& transform);

// The sections, in the page's order: definitions ("f", which adds the
// conic wedges), references ("r"), wedges ("s"), tiles ("t"), tile
// references ("p"). Each writes nothing for an empty table.
void write_gradient_defs(SvgExportState& state, XmlWriter& w);
void write_gradient_refs(SvgExportState& state, XmlWriter& w);
void write_conic_wedges(SvgExportState& state, XmlWriter& w);
void write_tile_defs(SvgExportState& state, XmlWriter& w);
void write_tiling_refs(SvgExportState& state, XmlWriter& w);

// The stops of a linear or radial gradient as written, offsets as ratios:
// each own stop and the adaptive ones between.
struct WrittenStop {
  double offset = 0;
  library::Color color;
  library::ProcessColor srgb;  // the colour as a viewer shows it
};
std::vector<WrittenStop> written_stops(const library::GradientRecord& g);

}  // namespace orvel::svg
