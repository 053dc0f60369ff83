// Clip paths of clipped groups: each distinct curve at each offset is one
// "clipPath" definition of the page.
//
// Contract: the key is the curve's item count, each item's kind and
// points, and the offset; equal keys share one definition, whose path text
// starts with an absolute move to the offset (points) and is computed only
// for a new key. The curve's linear transform is not applied: the path is
// read in the user space of the group's "g".
#pragma once

#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

DefId register_clip_path(SvgExportState& state, const library::Curve& curve, library::Point offset);

// One "defs" of a "clipPath" (with a "path") per definition; nothing when
// there is none.
void write_clip_path_section(SvgExportState& state, XmlWriter& w);

}  // namespace orvel::svg
