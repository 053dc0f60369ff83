// Images embedded as data URLs, so that a page's SVG stands alone.
//
// Contract: an image is prepared for the web once per process, keyed by
// its hash: exchange-format rasters keep the bytes they were loaded from
// (never decoded and encoded again), raw pixels are encoded as PNG in their
// own layout. Its data URL is built once per prepared image. Both caches
// are shared by every export and safe from any thread; a cached URL is
// handed out shared, so a page copies it only into its own text.
#pragma once

#include <memory>
#include <string>

#include "orvel-library/visualize/image/image.h"
#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

enum class WebFormat : uint8_t { Png = 0, Jpeg = 1, Gif = 2, Webp = 3, Svg = 4 };
std::string_view web_format_mime(WebFormat f);

struct PreparedImage {
  library::Rc<library::ByteSource> bytes;
  WebFormat format = WebFormat::Png;
};

PreparedImage image_for_web_embedding(const library::Image& image);
// "data:" MIME ";base64," and the bytes in Base64.
std::shared_ptr<const std::string> image_data_url(const PreparedImage& image);

// An "image" element of the drawn size: "transform" when not the identity,
// "xlink:href", "width", "height", "preserveAspectRatio" = "none", and the
// "style" of the image's scaling when it has one.
void write_image(XmlWriter& w, const DrawState& ds, const library::Image& image, library::Size size);

// Decoded samples as a PNG file in their own layout.
std::vector<uint8_t> encode_png(const library::DecodedRaster& raster);

}  // namespace orvel::svg
