// The blocks shapes are made in, kept per thread: Shape's own operator new
// and delete take and give them, and code that makes shapes at a high rate
// may take a kept block in line, without the call, and construct the shape
// in it (deleting it then gives the block back as for any shape).
#pragma once

#include "orvel-library/layout/frame_item.h"
#include "orvel-utils/recycled_memory.h"

namespace orvel::library {

using ShapeMemory = utils::RecycledMemory<sizeof(Shape), 16>;

}  // namespace orvel::library
