// What a raster's decoding depends on, as written into the keys of the
// decoded-raster cache, of the loaded-picture cache and of a raster's
// identity: the input's content hash, the format, and the imposed
// profile's presence and content hash.
#pragma once

#include "orvel-library/visualize/image/raster.h"

namespace orvel::library::image_detail {

void hash_raster_input(const ByteSource& data, const RasterFormat& format, const ByteSource* icc,
                       Hasher& h);

}  // namespace orvel::library::image_detail
