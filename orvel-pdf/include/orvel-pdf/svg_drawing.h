// Drawing an SVG picture's tree on the writer's surface: groups with their
// transforms and clip paths, paths with colour, gradient and pattern
// paints and strokes, and the pictures inside, all as vector content.
//
// Contract: the tree is drawn into the rectangle from the origin to
// (width, height) in points and clipped to it. Gradients that repeat or
// reflect are drawn as padded gradients with their stops repeated over the
// painted box; a pattern is drawn as its tile repeated over the path's box
// (at most `kMaxPatternTiles` tiles). A group with an opacity below 1 or
// a mask is drawn as a transparency group, the mask as a luminosity soft
// mask. A raster the writer cannot take is left out.
#pragma once

#include "orvel-library/visualize/image/svg/tree.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/frame_drawing.h"

namespace orvel::pdf {

inline constexpr std::size_t kMaxPatternTiles = 4096;

void draw_svg_tree(const library::SvgTree& tree, float width, float height, Surface& surface, ExportContext& ctx);

}  // namespace orvel::pdf
