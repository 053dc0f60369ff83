// Image XObjects: a raster picture's stream with its colour space, and its
// alpha channel as a soft-mask image.
#pragma once

#include "orvel-pdf/document.h"
#include "orvel-pdf/objects.h"

namespace orvel::pdf {

Ref write_image_xobject(Objects& objects, const RasterImageData& image);

}  // namespace orvel::pdf
