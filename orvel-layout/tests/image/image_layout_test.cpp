/*
 * Checks the frame that image_frame builds for a picture: the frame's size, the picture's size and
 * offset inside it, and whether a clip is applied. One table drives everything. Each case builds a
 * raster or SVG image that has dimensions but no picture data, lays it out in a region, then
 * searches the resulting frame for the image item. Expected values are in points and are scaled by
 * kPt just before comparison.
 */
#include <gtest/gtest.h>

#include "orvel-layout/image/image_layout.h"
#include "orvel-library/layout/frame.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

namespace lib = library;

using orvel::layout::testing::kPt;

// Only the dimensions, the pixel layout and the resolution are set, with no pixel bytes. An empty
// dpi means the image states no resolution, which is a different case from 0.
lib::Rc<lib::Image> raster(uint32_t w, uint32_t h, std::optional<double> dpi) {
  auto px = lib::make_rc<lib::DecodedRaster>();
  px->width = w;
  px->height = h;
  px->layout = lib::DecodedRaster::Layout::Gray8;
  auto r = lib::make_rc<lib::RasterImage>();
  r->pixels = std::move(px);
  r->dpi = dpi;
  auto image = lib::make_rc<lib::Image>();
  image->raster = std::move(r);
  return image;
}

// An SVG document of w x h user units.
lib::Rc<lib::Image> svg(double w, double h) {
  auto doc = lib::make_rc<lib::SvgImage>();
  doc->width = w;
  doc->height = h;
  auto image = lib::make_rc<lib::Image>();
  image->kind = lib::Image::Kind::Svg;
  image->svg = std::move(doc);
  return image;
}

// Takes points. With a flag set, the frame fills the region on that axis; otherwise that length of
// the region is only an upper limit, as the expected sizes in the cases show.
lib::LayoutRegion image_layout_region(double w, double h, bool ex, bool ey) { return {{w * kPt, h * kPt}, {ex, ey}}; }

// The image item of the frame, wherever a clip group put it, with its
// position in the frame and whether a clip was crossed.
struct ImageLayoutPlaced {
  lib::Size size;
  lib::Point pos;
  bool clipped = false;
};
// Takes the first image or group in entry order and recurses into a group. Each group's own
// position is added on the way out, so the result is relative to the outermost frame, and clipped
// stays true once any group crossed has a clip. Without an image it records a failure and returns
// zeros, so the caller's checks still run.
ImageLayoutPlaced find_image(const lib::Frame& frame) {
  for (const lib::FrameEntry& e : frame.entries()) {
    if (e.item.kind() == lib::FrameItem::Kind::Image) return {e.item.as_image().size, e.pos, false};
    if (e.item.kind() == lib::FrameItem::Kind::Group) {
      ImageLayoutPlaced inner = find_image(e.item.as_group().frame);
      inner.pos = {inner.pos.x + e.pos.x, inner.pos.y + e.pos.y};
      inner.clipped = inner.clipped || e.item.as_group().clip.has_value();
      return inner;
    }
  }
  ADD_FAILURE() << "no image item";
  return {};
}

TEST(ImageLayout, NaturalSizeFitsAndClips) {
  struct Case {
    const char* what;
    uint32_t px_w, px_h;
    std::optional<double> dpi;  // 0: an SVG of px_w x px_h user units
    lib::LayoutRegion region;
    lib::ImageFit fit;
    double frame_w, frame_h, pic_w, pic_h, x, y;
    bool clipped;
  };
  using F = lib::ImageFit;
  // At 150 dpi, 300 pixels are 2 inches, or 144pt. With both axes fixed at 100pt, a 200 x 100
  // picture is halved by contain and centred at y = (100 - 50) / 2 = 25, while cover keeps it
  // 200pt wide at x = (100 - 200) / 2 = -50 and clips the overflow. With only the width fixed, the
  // height follows the ratio, 100 * 100 / 200 = 50, so the three fits agree.
  const Case cases[] = {
      {"150 dpi in a roomy region", 300, 150, 150, image_layout_region(500, 500, false, false), F::Cover, 144, 72, 144, 72, 0, 0, false},
      {"72 dpi without a resolution, capped", 300, 150, {}, image_layout_region(200, 1000, false, false), F::Cover, 200, 100, 200, 100, 0, 0, false},
      {"an SVG at 96 units to the inch", 96, 48, 0, image_layout_region(500, 500, false, false), F::Cover, 72, 36, 72, 36, 0, 0, false},
      {"contain in a square block", 200, 100, {}, image_layout_region(100, 100, true, true), F::Contain, 100, 100, 100, 50, 0, 25, false},
      {"cover in a square block", 200, 100, {}, image_layout_region(100, 100, true, true), F::Cover, 100, 100, 200, 100, -50, 0, true},
      {"stretch in a square block", 200, 100, {}, image_layout_region(100, 100, true, true), F::Stretch, 100, 100, 100, 100, 0, 0, false},
      {"width only, cover", 200, 100, {}, image_layout_region(100, 1000, true, false), F::Cover, 100, 50, 100, 50, 0, 0, false},
      {"width only, contain", 200, 100, {}, image_layout_region(100, 1000, true, false), F::Contain, 100, 50, 100, 50, 0, 0, false},
      {"width only, stretch", 200, 100, {}, image_layout_region(100, 1000, true, false), F::Stretch, 100, 50, 100, 50, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty optional does not compare equal to 0.0, so cases with {} build a raster without a
    // resolution and only an explicit 0 builds an SVG.
    lib::Rc<lib::Image> image = c.dpi == 0.0 ? svg(c.px_w, c.px_h) : raster(c.px_w, c.px_h, c.dpi);
    lib::Frame f = image_frame(std::move(image), c.fit, c.region, lib::kDetachedSpan);
    EXPECT_NEAR(f.size.x, c.frame_w * kPt, 1e-6);
    EXPECT_NEAR(f.size.y, c.frame_h * kPt, 1e-6);
    ImageLayoutPlaced p = find_image(f);
    EXPECT_NEAR(p.size.x, c.pic_w * kPt, 1e-6);
    EXPECT_NEAR(p.size.y, c.pic_h * kPt, 1e-6);
    EXPECT_NEAR(p.pos.x, c.x * kPt, 1e-6);
    EXPECT_NEAR(p.pos.y, c.y * kPt, 1e-6);
    EXPECT_EQ(p.clipped, c.clipped);
    // The offset is the one a centring resize of the picture's own frame
    // applies, bit for bit, so stored output keeps its numbers.
    lib::Frame alone = lib::frame_new(p.size);
    // Starts from the measured sizes, not the table's, so rounding in those sizes cannot make the
    // exact comparison below fail.
    const lib::Point moved = lib::resize_frame_aligned(alone, f.size, lib::FixedAlignment::Center,
                                                       lib::FixedAlignment::Center);
    EXPECT_EQ(p.pos.x, moved.x);
    EXPECT_EQ(p.pos.y, moved.y);
  }
}

}  // namespace
}  // namespace orvel::layout
