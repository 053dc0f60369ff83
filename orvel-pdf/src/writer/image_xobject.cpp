/*
 * Writes a raster image as up to three PDF objects: colour profile, soft mask, then the picture
 * that refers to them. Small helpers keep the component count, device space name and size entries
 * consistent between these. JPEG bytes are passed through, while samples are compressed or
 * produced later by the object layer.
 */
#include "writer/image_xobject.h"

namespace orvel::pdf {

namespace {

int components(RasterImageData::Space space) {
  switch (space) {
    case RasterImageData::Gray: return 1;
    case RasterImageData::Rgb: return 3;
    case RasterImageData::Cmyk: return 4;
  }
  return 3;
}

const char* device_space(RasterImageData::Space space) {
  switch (space) {
    case RasterImageData::Gray: return "DeviceGray";
    case RasterImageData::Rgb: return "DeviceRGB";
    case RasterImageData::Cmyk: return "DeviceCMYK";
  }
  return "DeviceRGB";
}

void image_header(Dict& d, const RasterImageData& image) {
  d.name("Type", "XObject").name("Subtype", "Image");
  d.integer("Width", image.width).integer("Height", image.height);
  d.integer("BitsPerComponent", 8);
  if (image.interpolate) d.key("Interpolate").boolean(true);
}

}  // namespace

Ref write_image_xobject(Objects& objects, const RasterImageData& image) {
  std::optional<Ref> profile;
  if (image.icc) {
    profile = objects.alloc();
    Dict p = objects.stream(*profile, *image.icc, true);
    p.integer("N", components(image.space));
    p.name("Alternate", device_space(image.space));
  }
  std::optional<Ref> mask;
  if (image.alpha) {
    mask = objects.alloc();
    Dict m = objects.deferred_stream(*mask, image.alpha);
    image_header(m, image);
    m.name("ColorSpace", "DeviceGray");
  }

  Ref ref = objects.alloc();
  bool jpeg = image.encoding == RasterImageData::Jpeg;
  // JPEG data is already encoded, so it is stored uncompressed; plain bytes ask for compression,
  // and shared samples are deferred until finish().
  Dict d = jpeg || !image.samples ? objects.stream(ref, image.data, !jpeg) : objects.deferred_stream(ref, image.samples);
  image_header(d, image);
  if (profile) {
    // Scoped to this block so the bracket closes before SMask goes into the same buffer.
    Array cs = d.key("ColorSpace").array();
    cs.push().name("ICCBased");
    cs.ref(*profile);
  } else {
    d.name("ColorSpace", device_space(image.space));
  }
  if (jpeg) {
    // Compression is off for JPEG, so this is the sole Filter entry.
    d.name("Filter", "DCTDecode");
    // Inverted inks read back through a decode array.
    if (image.inverted) d.key("Decode").array().integer(1).integer(0).integer(1).integer(0).integer(1).integer(0).integer(1).integer(0);
  }
  if (mask) d.ref("SMask", *mask);
  return ref;
}

}  // namespace orvel::pdf
