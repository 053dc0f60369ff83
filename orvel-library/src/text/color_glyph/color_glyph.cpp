/*
 * Turns a colour glyph into an image drawing, or into a placeholder when that fails. `draw` tries
 * bitmaps, then the COLR paint graph, then the SVG table, and the outcome is memoized by font and
 * glyph. Each source computes its box in font units with y pointing down from the baseline, and
 * `image_drawing` scales it to raw units. A source that is present but broken may end the search,
 * so the order of the attempts matters.
 */
#include "orvel-library/text/color_glyph.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "color_glyph_parts.h"
#include "orvel-library/visualize/image/load.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "orvel-utils/memo.h"

namespace orvel::library {
namespace color_glyph {

namespace {

template <class T>
void append_shortest(std::string& out, T v) {
  // Negative zero compares equal to 0 and is replaced too.
  if (v == 0 || !std::isfinite(v)) v = 0;  // no "-0", and nothing endless
  // Fixed notation writes out all zeros of very large or small values, which for a double takes
  // over 300 characters.
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

}  // namespace

void append_f32(std::string& out, float v) { append_shortest(out, v); }
void append_f64(std::string& out, double v) { append_shortest(out, v); }

}  // namespace color_glyph

namespace {

using namespace color_glyph;

constexpr double kPt = 127.0;  // a font unit, taken as a point, in raw units
// An SVG glyph document may inflate to no more than this.
constexpr size_t kMaxSvgGlyph = size_t{16} << 20;

// Clears NaN only; infinities pass through.
double finite(double v) { return std::isnan(v) ? 0 : v; }

// Changes ASCII letters only, which is enough for the family name compared below.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

ColorGlyphDrawing image_drawing(double u, Rc<Image> image, Point position, Size size) {
  ColorGlyphDrawing d;
  d.kind = ColorGlyphDrawing::Kind::Image;
  d.em = u * kPt;
  d.image = std::move(image);
  d.position = {finite(position.x) * kPt, finite(position.y) * kPt};
  d.size = {finite(size.x) * kPt, finite(size.y) * kPt};
  return d;
}

// Nothing means that there is no PNG bitmap and other sources may be tried. A PNG that fails to
// decode gives a drawing that isn't of kind `Image`, which sends `draw` straight to its fallback.
std::optional<ColorGlyphDrawing> bitmap_glyph(const Font& font, GlyphId glyph) {
  std::optional<Bitmap> b = sbix_bitmap(font, glyph);
  if (!b) b = cbdt_bitmap(font, glyph);
  if (!b || !b->png) return std::nullopt;
  Rc<ByteSource> png = byte_vector(std::vector<uint8_t>(b->data.begin(), b->data.end()));
  RasterResult raster = decode_raster_cached(png, RasterFormat::of(ExchangeFormat::Png), nullptr);
  if (!raster) return ColorGlyphDrawing{};  // marks the failure
  const double u = font.units_per_em();
  // Font units per bitmap pixel: 2048 units at 128 pixels per em give 16.
  const double s = u / b->pixels_per_em;
  const double w = raster.value()->pixels->width * s, h = raster.value()->pixels->height * s;
  // Top edge with y pointing down. With a scale of 16, a bottom edge at -27 and a height of 128
  // pixels, this is -(-432 + 2048) = -1616.
  double top = -(b->y * s + h);
  // This family's images sit 0.128 em lower than their offsets say. The family name is part of the
  // cache key for this reason.
  if (lower(font.info().family) == "apple color emoji") top = -(b->y * s - 0.128 * u + h);
  Rc<Image> image = create_image_cached(*raster, std::nullopt, std::nullopt);
  return image_drawing(u, std::move(image), {b->x * s, top}, {w, h});
}

std::optional<ColorGlyphDrawing> svg_image_drawing(double u, const std::string& text, Point at, Size size) {
  SvgLoadResult svg = load_svg_cached(make_rc<StrBytes>(Str(text)));
  if (!svg) return std::nullopt;
  return image_drawing(u, create_image_cached(*svg, std::nullopt, std::nullopt), at, size);
}

std::optional<ColorGlyphDrawing> svg_table_glyph(const Font& font, std::span<const uint8_t> data) {
  std::string text;
  // These two bytes open a gzip stream; anything else is taken as plain SVG text.
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    std::optional<std::string> inflated = gunzip(data, kMaxSvgGlyph);
    if (!inflated) return std::nullopt;
    text = std::move(*inflated);
  } else {
    text.assign(reinterpret_cast<const char*>(data.data()), data.size());
  }
  std::optional<EditedSvg> edited = edit_svg_document(text);
  if (!edited) return std::nullopt;
  return svg_image_drawing(font.units_per_em(), edited->text, {edited->left, edited->top},
                           {edited->width, edited->height});
}

// An outlined box for glyphs that can't be drawn. An advance of 600 at 1000 units per em gives an
// inset of 90 on each side, a width of 420, a height of 700 and a stroke of 50.
ColorGlyphDrawing tofu(const Font& font, GlyphId glyph) {
  const double u = font.units_per_em();
  const int32_t advance = font.advance(glyph);
  // Without a positive advance the box would have no width, so a third of an em stands in.
  const double a = advance > 0 ? advance : u / 3;
  const double inset = 0.15 * a;
  auto shape = make_rc<Shape>();
  shape->geometry.kind = Geometry::Kind::Rect;
  shape->geometry.rect = {finite(a - 2 * inset) * kPt, finite(0.7 * u) * kPt};
  FixedStroke stroke;
  stroke.paint = Paint::black();
  stroke.thickness = finite(u / 20) * kPt;
  stroke.cap = LineCap::Butt;
  stroke.join = LineJoin::Miter;
  stroke.miter_limit = 4;
  shape->stroke = std::move(stroke);
  ColorGlyphDrawing d;
  d.kind = ColorGlyphDrawing::Kind::Tofu;
  d.em = u * kPt;
  d.shape = std::move(shape);
  // Standing on the baseline.
  d.position = {finite(inset) * kPt, finite(-0.7 * u) * kPt};
  return d;
}

ColorGlyphDrawing draw(const Font& font, GlyphId glyph) {
  auto fallback = [&] {
    // The space glyph gets an empty drawing with just its em set, as a box would show where
    // nothing should.
    if (font.glyph(U' ') == glyph) {
      ColorGlyphDrawing d;
      d.em = font.units_per_em() * kPt;
      return d;
    }
    return tofu(font, glyph);
  };
  if (std::optional<ColorGlyphDrawing> bitmap = bitmap_glyph(font, glyph))
    return bitmap->kind == ColorGlyphDrawing::Kind::Image ? *bitmap : fallback();
  ColrResult colr = colr_document(font, glyph);
  // A glyph with a paint graph never goes on to the SVG table, even when its document fails.
  if (colr.present) {
    if (!colr.document) return fallback();
    const HeadTable head = read_head(font.tables().table(font_tag("head")));
    // The document covers the font's whole bounding box, not the glyph's. With y from -250 to 950,
    // the height is 1200 and the top edge lies at -950.
    const double w = static_cast<double>(head.x_max) - head.x_min, h = static_cast<double>(head.y_max) - head.y_min;
    std::optional<ColorGlyphDrawing> d =
        svg_image_drawing(font.units_per_em(), *colr.document, {static_cast<double>(head.x_min), -static_cast<double>(head.y_max)}, {w, h});
    return d ? *d : fallback();
  }
  if (std::optional<std::span<const uint8_t>> doc = svg_table_document(font, glyph)) {
    std::optional<ColorGlyphDrawing> d = svg_table_glyph(font, *doc);
    if (d) return *d;
  }
  return fallback();
}

}  // namespace

// Looks for data without decoding it, in the same order as `draw`. A true result can therefore
// still end in the placeholder.
bool has_color_glyph(const Font& font, GlyphId glyph) {
  std::optional<Bitmap> b = sbix_bitmap(font, glyph);
  if (!b) b = cbdt_bitmap(font, glyph);
  if (b && b->png) return true;
  return colr_glyph_present(font, glyph) || svg_table_document(font, glyph).has_value();
}

// One of these tables is enough, and no glyph is looked at, so single glyphs may still lack
// colour.
bool font_has_color_tables(const Font& font) {
  const FaceTables& tables = font.tables();
  for (uint32_t tag : {font_tag("sbix"), font_tag("CBLC"), font_tag("CBDT"), font_tag("COLR"), font_tag("SVG ")})
    if (tables.has_table(tag)) return true;
  return false;
}

ColorGlyphDrawing color_glyph_to_svg(const Font& font, GlyphId glyph) {
  // Shared by all calls, so a glyph is drawn again only when its key isn't in the cache.
  static utils::MemoCache<ColorGlyphDrawing> cache("color_glyph_to_svg");
  // The engine draws every face at its default coordinates, so the font's
  // identity stands for its variation coordinates too.
  const Hash128 key = utils::hash128([&](Hasher& h) {
    h.write_hash(font.hash());
    h.write_str(font.info().family);  // one family's bitmaps are placed apart
    h.write_u16(glyph);
  });
  return utils::memoized(cache, key, [&] { return draw(font, glyph); });
}

}  // namespace orvel::library
