/*
 * Describes pixel layouts, and gives a loaded SVG, PDF or raster image one common way to report
 * its format, size and hash. Image switches on its kind and follows the handle belonging to it, so
 * the two must agree. The hash joins the identity of the source with the alt text and scaling, and
 * goes through hash_.
 */
#include "orvel-library/visualize/image/image.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/image/pdf_image.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-library/visualize/image/svg/svg_load.h"

namespace orvel::library {

uint32_t pixel_encoding_channels(PixelEncoding e) {
  switch (e) {
    case PixelEncoding::Rgb8: return 3;
    case PixelEncoding::Rgba8: return 4;
    case PixelEncoding::Luma8: return 1;
    case PixelEncoding::Lumaa8: return 2;
  }
  return 1;
}

uint32_t DecodedRaster::channels(Layout l) {
  switch (l) {
    case Layout::Gray8:
    case Layout::Gray16: return 1;
    case Layout::GrayAlpha8:
    case Layout::GrayAlpha16: return 2;
    case Layout::Rgb8:
    case Layout::Rgb16: return 3;
    case Layout::Rgba8:
    case Layout::Rgba16: return 4;
  }
  return 1;
}

uint32_t DecodedRaster::bytes_per_sample(Layout l) {
  // Depends on the enum's order: the 16-bit layouts must all come from Gray16 onward, after the
  // 8-bit ones.
  return l >= Layout::Gray16 ? 2 : 1;
}

// Alpha adds one channel to gray (1) or RGB (3), so counts of 2 and 4 are the ones that have it.
bool DecodedRaster::has_alpha(Layout l) { return channels(l) % 2 == 0; }

bool DecodedRaster::is_gray(Layout l) { return channels(l) <= 2; }

ImageFormat Image::format() const {
  switch (kind) {
    case Kind::Svg: return ImageFormat::of(VectorFormat::Svg);
    case Kind::Pdf: return ImageFormat::of(VectorFormat::Pdf);
    case Kind::Raster: break;
  }
  return ImageFormat::of(raster->format);
}

double Image::width() const {
  switch (kind) {
    case Kind::Svg: return svg->width;
    case Kind::Pdf: return pdf->width;
    case Kind::Raster: break;
  }
  return raster->pixels->width;
}

double Image::height() const {
  switch (kind) {
    case Kind::Svg: return svg->height;
    case Kind::Pdf: return pdf->height;
    case Kind::Raster: break;
  }
  return raster->pixels->height;
}

void hash_pdf_identity(const PdfImage& pdf, Hasher& h) {
  h.write_hash(bytes_hash(*pdf.document->data));
  // Pages of one document share its bytes; the index tells them apart.
  h.write_u64(pdf.page_index);
}

void hash_svg_identity(const SvgImage& svg, Hasher& h) {
  h.write_hash(bytes_hash(*svg.data));
  h.write_hash(svg.font_hash);
  h.write_u16(svg.base);
  // The count comes first, so that the end of this list cannot blur into what is hashed next.
  h.write_len(svg.linked.size());
  for (const Hash128& l : svg.linked) h.write_hash(l);
}

Hash128 Image::hash() const {
  return hash_.get_or_compute([&] {
    Hasher h;
    h.write_len(static_cast<uint64_t>(kind));
    if (kind == Kind::Svg)
      hash_svg_identity(*svg, h);
    else if (kind == Kind::Pdf)
      hash_pdf_identity(*pdf, h);
    else
      hash_raster_identity(*raster, h);
    // Keeps a missing alt text distinct from an empty one.
    h.write_presence(alt.has_value());
    if (alt) h.write_str(alt->view());
    h.write_presence(scaling.has_value());
    if (scaling) h.write_u8(static_cast<uint8_t>(*scaling));
    return h.finish();
  });
}

}  // namespace orvel::library
