/*
 * Turns an image into a frame sized for the region it is given. lay_out_image loads the image,
 * reads its fit and hands both to image_frame. That function works with three sizes: the natural
 * size from pixels and dpi, the target the frame takes up, and the fitted size the picture is
 * drawn at. The picture sits centred in the target and is clipped where it covers more than that.
 */
#include "orvel-layout/image/image_layout.h"

#include <algorithm>
#include <cmath>

#include "orvel-library/layout/align.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/image/load.h"

namespace orvel::layout {

namespace lib = library;

namespace {

// An image with a zero side makes the ratio 0, infinite or NaN, and products such as 0 times
// infinity would carry NaN into the sizes.
double zero_if_nan(double v) { return std::isnan(v) ? 0.0 : v; }

lib::Curve rect_curve(lib::Size s) {
  using K = lib::CurveItem::Kind;
  lib::Curve c;
  c.items.push_back({K::Move, {{0, 0}}});
  c.items.push_back({K::Line, {{s.x, 0}}});
  c.items.push_back({K::Line, {{s.x, s.y}}});
  c.items.push_back({K::Line, {{0, s.y}}});
  c.items.push_back({K::Close, {}});
  return c;
}

}  // namespace

lib::Frame image_frame(lib::Rc<lib::Image> image, lib::ImageFit fit,
                       const lib::LayoutRegion& region, lib::SpanBits span) {
  double px_w = image->width(), px_h = image->height();
  // An SVG's user units are CSS pixels, 96 to the inch; a PDF page's are
  // points.
  double dpi = image->kind == lib::Image::Kind::Raster ? image->raster->dpi.value_or(72.0)
               : image->kind == lib::Image::Kind::Svg  ? 96.0
                                                       : 72.0;
  // A raster 288 pixels wide at 144 dpi is 288 / 144 * 72 = 144pt wide.
  lib::Size natural{px_w / dpi * 72.0 * lib::kUnitsPerPt, px_h / dpi * 72.0 * lib::kUnitsPerPt};
  double ratio = px_w / px_h;

  double w = region.size.x, h = region.size.y;
  // An expanding axis takes the region's full length. With no expansion the image never grows past
  // its natural size: 144pt by 72pt in a 100pt square gives 100pt by 50pt.
  lib::Size target;
  if (region.expand.x && region.expand.y)
    target = {w, h};
  else if (region.expand.x)
    target = {w, std::min(h, zero_if_nan(w / ratio))};
  else if (region.expand.y)
    target = {std::min(w, zero_if_nan(h * ratio)), h};
  else
    target = {std::min({natural.x, w, zero_if_nan(h * ratio)}),
              std::min({natural.y, h, zero_if_nan(w / ratio)})};

  // For ratio 2 in a 100 by 100 target this is true: Contain fills the width and gives 100 by 50,
  // Cover fills the height and gives 200 by 100.
  bool wide = ratio > target.x / target.y;
  lib::Size fitted;
  if (fit == lib::ImageFit::Stretch)
    fitted = target;
  else if ((fit == lib::ImageFit::Contain) == wide)
    fitted = {target.x, zero_if_nan(target.x / ratio)};
  else
    fitted = {zero_if_nan(target.y * ratio), target.y};

  lib::Frame frame = lib::frame_new(fitted);
  auto item = lib::make_rc<lib::ImageItem>();
  item->image = std::move(image);
  item->size = fitted;
  item->span = span;
  // Centred in the target at once, the offset as a centring resize of the
  // fitted frame computes it, so the list is written only once.
  const lib::Point centred =
      lib::Point{} + lib::Point{lib::nan_to_zero(lib::nan_to_zero(target.x - fitted.x) * 0.5),
                                lib::nan_to_zero(lib::nan_to_zero(target.y - fitted.y) * 0.5)};
  lib::push_frame_item(frame, centred, lib::FrameItem::image(std::move(item)));
  // Set before the clip, whose curve is taken from the frame's size.
  frame.size = target;
  if (fit == lib::ImageFit::Cover && (fitted.x - target.x > 1e-4 || fitted.y - target.y > 1e-4))
    lib::clip_frame(frame, rect_curve(frame.size));
  return frame;
}

SourceResult<lib::Frame> lay_out_image(const lib::ContentValue& elem, lib::EngineContext& engine,
                                       const lib::Locator&, lib::StyleChain styles,
                                       const lib::LayoutRegion& region) {
  const auto& image = static_cast<const lib::ImageElem&>(*elem.v.as_content().header);
  LW_TRY(lib::Rc<lib::Image> loaded, lib::load_image(image, elem.v.span(), engine, styles));
  lib::ImageFit fit = *lib::field_get_or_style<&lib::ImageElem::fit>(image, styles);
  return image_frame(std::move(loaded), fit, region, elem.v.span());
}

}  // namespace orvel::layout
