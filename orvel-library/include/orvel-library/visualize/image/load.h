// Image loading: an image element becomes a shared `Image`. The format is
// the element's, else the chain's, else found from the path's extension
// and then the bytes; a raster is decoded through the process-wide cache,
// an SVG parsed with the engine's fonts (the text style's families) and
// its linked pictures resolved against the SVG file, or against the file
// of the call for bytes; equal inputs (bytes, format, profile, fonts,
// linked pictures, alternative text, scaling) give the same `Image` record.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/image/image_elem.h"

namespace orvel::library {

// Errors at `span`: "unknown image format" or the decoder's text; an SVG's
// failure is placed in its file when it has a position, a PDF's ("failed
// to load PDF (...)") on the source argument. SVG data holding
// "<foreignObject" and a PDF with optional content load with a warning.
SourceResult<Rc<Image>> load_image(const ImageElem& elem, SpanBits span, EngineContext& engine,
                                   const StyleChain& chain);

Rc<Image> create_image_cached(Rc<RasterImage> raster, std::optional<Str> alt,
                              std::optional<ImageScaling> scaling);
Rc<Image> create_image_cached(Rc<SvgImage> svg, std::optional<Str> alt, std::optional<ImageScaling> scaling);
Rc<Image> create_image_cached(Rc<PdfImage> pdf, std::optional<Str> alt, std::optional<ImageScaling> scaling);

}  // namespace orvel::library
