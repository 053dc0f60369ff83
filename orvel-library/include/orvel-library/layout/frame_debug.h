// The debug text of laid-out frames: "Frame " and the list of its items,
// positions left out, each item by its own text (a group by its frame, a
// text by its characters, shapes, images, links and tags by their data).
//
// Contract: pure; fails only through the formatter's sink.
#pragma once

#include "orvel-library/foundations/debug.h"
#include "orvel-library/layout/frame.h"

namespace orvel::library {

void debug_frame(DebugFormatter& f, const Frame& frame);
void debug_frame_item(DebugFormatter& f, const FrameItem& item);
// Tiling(TilingInner { frame, size, spacing, offset, relative }).
void debug_tiling(DebugFormatter& f, const TilingRecord& t);

}  // namespace orvel::library
