// Raster decoding: PNG, JPEG, GIF and WebP files and raw pixel data become
// a `RasterImage` with the file's colour profile, resolution and EXIF
// orientation (applied to the pixels).
//
// Contract: a failure is one line of text without a position (the caller
// places it): "file is too large" when the picture would need more than
// the decoders' memory limit, else "failed to decode image (...)" with the
// decoder's own words, or one of the raw-pixel checks' messages. The
// declared format is trusted: bytes of another format fail in its decoder.
// EXIF and resolution problems are never errors. `decode_raster_cached`
// decodes each (data, format, imposed profile) once per process, failures
// included, and is safe from any thread.
#pragma once

#include "orvel-library/visualize/image/image.h"
#include "support/result.h"

namespace orvel::library {

using RasterResult = support::Result<Rc<RasterImage>, Str>;

// `icc` (null: none) is imposed over any profile the file embeds.
RasterResult decode_raster_cached(const Rc<ByteSource>& data, const RasterFormat& format,
                                  const Rc<ByteSource>& icc);
RasterResult decode_raster_image(const Rc<ByteSource>& data, const RasterFormat& format,
                                 const Rc<ByteSource>& icc);

// The format's variant, then its exchange index, or the encoding, width
// and height of raw pixels.
void hash_image_decode_key(const RasterFormat& format, Hasher& h);
// What makes two rasters the same picture: the input's content hash, the
// format, and the profile's presence and content hash.
void hash_raster_identity(const RasterImage& raster, Hasher& h);

}  // namespace orvel::library
