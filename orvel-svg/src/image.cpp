/*
 * Pictures become SVG image elements whose source is a data URL. Writing one first gets bytes in a
 * format for the web, with its format tag, then the base64 text made from them, and last emits
 * placement, size and scaling style. Both preparation steps go through memo caches that outlive a
 * single export, so a picture placed repeatedly can reuse earlier work.
 */
#include "orvel-svg/image.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/base64.h"
#include "orvel-utils/memo.h"
#include "pdf_page_svg.h"

namespace orvel::svg {

std::string_view web_format_mime(WebFormat f) {
  switch (f) {
    case WebFormat::Png: return "image/png";
    case WebFormat::Jpeg: return "image/jpeg";
    case WebFormat::Gif: return "image/gif";
    case WebFormat::Webp: return "image/webp";
    case WebFormat::Svg: return "image/svg+xml";
  }
  return "image/png";
}

namespace {

WebFormat web_format_of(library::ExchangeFormat f) {
  switch (f) {
    case library::ExchangeFormat::Png: return WebFormat::Png;
    case library::ExchangeFormat::Jpg: return WebFormat::Jpeg;
    case library::ExchangeFormat::Gif: return WebFormat::Gif;
    case library::ExchangeFormat::Webp: return WebFormat::Webp;
  }
  return WebFormat::Png;
}

PreparedImage prepare(const library::Image& image) {
  // An SVG picture is embedded as the bytes it was loaded from.
  if (image.kind == library::Image::Kind::Svg) return {image.svg->data, WebFormat::Svg};
  if (image.kind == library::Image::Kind::Pdf) {
    const library::PdfImage& pdf = *image.pdf;
    std::optional<std::string> drawn =
        pdf_page_to_svg(pdf.document->data->bytes(), pdf.page_index, pdf.width, pdf.height);
    // A page poppler cannot read leaves its place empty, of the picture's
    // size, rather than failing the export of a document that loaded it.
    std::string svg = drawn ? std::move(*drawn)
                            : "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(pdf.width) +
                                  "\" height=\"" + std::to_string(pdf.height) + "\"/>";
    return {library::make_rc<library::VecBytes>(std::vector<uint8_t>(svg.begin(), svg.end())), WebFormat::Svg};
  }
  const library::RasterImage& raster = *image.raster;
  // A raster still in an exchange format goes out as its own encoded bytes, without a second
  // encoding; any other is encoded as PNG from its pixels.
  if (raster.format.kind == library::RasterFormat::Kind::Exchange)
    return {raster.data, web_format_of(raster.format.exchange)};
  return {library::make_rc<library::VecBytes>(encode_png(*raster.pixels)), WebFormat::Png};
}

}  // namespace

PreparedImage image_for_web_embedding(const library::Image& image) {
  static utils::MemoCache<PreparedImage> cache("svg_image_for_web");
  return utils::memoized(cache, image.hash(), [&] { return prepare(image); });
}

std::shared_ptr<const std::string> image_data_url(const PreparedImage& image) {
  static utils::MemoCache<std::shared_ptr<const std::string>> cache("svg_image_data_url");
  // The format is part of the key because it decides the MIME type: the same bytes under two
  // formats need two different URLs.
  utils::Hasher h;
  h.write_hash(library::bytes_hash(*image.bytes));
  h.write_u8(static_cast<uint8_t>(image.format));
  // The cached value is a shared pointer, so a hit hands out the existing string instead of
  // copying a text that grows by a third over the image's bytes.
  return utils::memoized(cache, h.finish(), [&] {
    auto url = std::make_shared<std::string>("data:");
    *url += web_format_mime(image.format);
    *url += ";base64,";
    std::span<const uint8_t> bytes = image.bytes->bytes();
    utils::append_base64(*url, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return std::shared_ptr<const std::string>(std::move(url));
  });
}

// The size comes in raw units and is divided by 127, so a width of 1270 is written as 10. An
// identity transform is left out, as it would change nothing.
void write_image(XmlWriter& w, const DrawState& ds, const library::Image& image, library::Size size) {
  std::shared_ptr<const std::string> url = image_data_url(image_for_web_embedding(image));
  w.start("image");
  if (!library::transform_is_identity(ds.transform)) {
    append_transform(w.raw_attr("transform"), ds.transform);
    w.close_attr();
  }
  // Base64 and the MIME type need no escaping.
  w.raw_attr("xlink:href").append(*url);
  w.close_attr();
  w.attr_number("width", size.x / 127.0);
  w.attr_number("height", size.y / 127.0);
  // Stretches the picture to exactly the given width and height; the default would keep its
  // proportions and leave part of the box empty.
  w.attr("preserveAspectRatio", "none");
  // With no scaling set, no style is written and the viewer picks its own.
  if (image.scaling) {
    w.attr("style", *image.scaling == library::ImageScaling::Smooth ? "image-rendering: smooth"
                                                                      : "image-rendering: pixelated");
  }
  w.end();
}

}  // namespace orvel::svg
