// An SVG tree written back as a plain SVG document: only paths, groups,
// gradients, patterns, clip paths, masks and embedded pictures, every
// reference resolved, text already outlines. Rendering it shows what the
// tree holds, so a viewer of the original file can judge the tree.
//
// Contract: the output is well-formed UTF-8 XML with the same size and
// coordinates as the tree; numbers are written with enough digits to
// read back the same doubles; ids are made here ("g1", "c2", ...).
#pragma once

#include <string>

#include "orvel-library/visualize/image/svg/tree.h"

namespace orvel::library {

std::string write_svg_tree(const SvgTree& tree);

}  // namespace orvel::library
