// Image layout: one image element becomes a frame holding one image item,
// sized from the picture's natural size (pixels over its resolution, else
// 72 dpi), the region's size and expansion, and the element's `fit`.
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/visualize/image/image.h"

namespace orvel::layout {

using library::SourceResult;

library::SourceResult<library::Frame> lay_out_image(const library::ContentValue& elem,
                                                    library::EngineContext& engine,
                                                    const library::Locator& locator,
                                                    library::StyleChain styles,
                                                    const library::LayoutRegion& region);

// The frame for a loaded picture: centred in the target area, clipped to
// it under "cover" when it overflows. The frame's item takes over the
// given hold on the picture.
library::Frame image_frame(library::Rc<library::Image> image, library::ImageFit fit,
                           const library::LayoutRegion& region, library::SpanBits span);

}  // namespace orvel::layout
