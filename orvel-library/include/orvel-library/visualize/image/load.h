// Image loading: an image element becomes a shared `Image`. The format is
// the element's, else the chain's, else found from the path's extension
// and then the bytes; a raster is decoded through the process-wide cache,
// and equal inputs (bytes, format, profile, alternative text, scaling)
// give the same `Image` record.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/image/image_elem.h"

namespace orvel::library {

// Errors at `span`: "unknown image format", the decoder's text, or
// "SVG images are not supported yet" / "PDF images are not supported yet"
// for the vector kinds, which this build cannot draw.
SourceResult<Rc<Image>> load_image(const ImageElem& elem, SpanBits span, EngineContext& engine,
                                   const StyleChain& chain);

Rc<Image> create_image_cached(Rc<RasterImage> raster, std::optional<Str> alt,
                              std::optional<ImageScaling> scaling);

}  // namespace orvel::library
