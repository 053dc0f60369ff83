// The image items of a frame on the writer's surface, and the conversions
// behind them: a raster to the writer's image (memoized for the process by
// the picture and the interpolation flag, failures too), a PDF picture's
// page to the objects the writer copies in (memoized too), the split into an
// 8-bit colour channel and an alpha channel, the JPEG header scan, and the
// transform that draws a JPEG's stored pixels in its EXIF orientation.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/embedded_pdf.h"
#include "orvel-pdf/frame_drawing.h"
#include "support/result.h"

namespace orvel::pdf {

// Interpolated only when the image asks for smooth scaling. A raster the
// writer cannot take fails with "failed to process image (...)" at the
// item's span, with everything pushed for it undone.
library::SourceResult<void> draw_image_item(FrameContext& fc, const library::ImageItem& item, Surface& surface,
                                            ExportContext& ctx);

using ConvertedRaster = support::Result<std::shared_ptr<const RasterImageData>, std::string>;
ConvertedRaster convert_raster_image(const library::Rc<library::RasterImage>& raster, bool interpolate);

// A PDF picture's page read for embedding, once per process for each file
// content and page index; qpdf's failures are the error text.
EmbeddedPdfResult convert_pdf_document(const library::PdfImage& image);

// Gray or RGB samples at 8 bits (alpha dropped), and the alpha bytes when
// the layout has alpha.
struct ColorChannels {
  std::string color;
  std::optional<std::string> alpha;
};
ColorChannels split_channels(const library::DecodedRaster& pixels);

// What the writer needs of a JPEG file, read from its markers up to the
// first scan; a precision other than 8 bits is an error.
struct JpegFacts {
  std::uint32_t width = 0, height = 0;
  int components = 0;
  int precision = 0;
  bool adobe = false;  // an Adobe segment: CMYK inks are stored inverted
};
support::Result<JpegFacts, std::string> scan_jpeg(std::span<const std::uint8_t> data);

// Maps the stored pixel grid, drawn at (width, height), onto the item's box
// of (w, h) in the orientation's sense; 5 to 8 swap the drawn sides.
struct OrientedBox {
  library::Transform transform;
  double width = 0, height = 0;
};
OrientedBox exif_orientation_transform(std::uint32_t orientation, double w, double h);

}  // namespace orvel::pdf
