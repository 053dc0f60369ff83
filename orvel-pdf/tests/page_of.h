#pragma once

#include <utility>

#include "orvel-library/layout/frame.h"
#include "orvel-pdf/export_input.h"

namespace orvel::pdf::testing {

// A page of the frame's own size.
inline ExportPage page_of(library::Frame frame) {
  ExportPage p;
  p.width = frame.size.x;
  p.height = frame.size.y;
  p.frame = std::move(frame);
  return p;
}

}  // namespace orvel::pdf::testing
