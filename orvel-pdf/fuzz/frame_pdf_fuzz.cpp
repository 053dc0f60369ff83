// Random frames through the PDF export: nested groups with random
// transforms and clips, text runs in the committed test faces (TrueType,
// CFF and CFF2 outlines), shapes with random colours, gradients and
// tilings (whose tiles are random frames too), and links. Whatever the
// frames, the export fails with diagnostics or gives a file libqpdf opens
// without a warning, tagged or not.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/layout/frame.h"
#include "orvel-pdf/document_to_pdf.h"
#include "qpdf_clean.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;
using orvel::utils::make_rc;

// One point in the unit of frame lengths; the sizes and positions below are drawn in points and
// multiplied by it.
constexpr double kPt = 127.0;

// Deals out the input's bytes in order. Past the end it yields zeros, so short inputs still build
// a whole document, with the zero choice at each remaining decision.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() << 8 | byte()); }
  // lo..hi in 256 steps.
  double range(double lo, double hi) { return lo + (hi - lo) * byte() / 255.0; }
  // True when the byte is a multiple of `one_in`, so for 6 it holds for 43 of the 256 byte values.
  // Once the input has run out it is true whatever the odds.
  bool chance(int one_in) { return byte() % one_in == 0; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// Loaded on first use and kept for later runs, so the files are read once per process.
const std::vector<lib::Font>& faces() {
  static const std::vector<lib::Font> loaded = [] {
    std::vector<lib::Font> out;
    // The text of the random frames is set in the committed test faces.
    for (const std::string& path :
         {support::source_dir("/orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf"),
          support::test_dir("/fixtures/fonts/Cantarell-Regular.otf"),
          support::test_dir("/fixtures/fonts/cff2-boxes.otf")}) {
      // A file that cannot be opened leaves `bytes` empty. Nothing reports it here; the count
      // after the loop catches a face that did not load.
      std::ifstream in(path, std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      lib::FontInfo info;
      info.family = path;
      if (auto font = lib::Font::load(make_rc<lib::VecBytes>(std::move(bytes)), 0, info)) out.push_back(*font);
    }
    if (out.size() != 3) __builtin_trap();  // the committed faces are missing
    return out;
  }();
  return loaded;
}

lib::Color color(Input& in) {
  lib::Color c;
  if (in.chance(6)) {
    auto colorant = make_rc<lib::SpotColorant>();
    // The name is filled in for the custom kind alone; the other kinds leave it as constructed.
    colorant->name_kind = static_cast<lib::SpotColorant::NameKind>(in.byte() % 3);
    if (colorant->name_kind == lib::SpotColorant::NameKind::Custom) colorant->name = "Spot " + std::to_string(in.byte());
    colorant->fallback.space = lib::ColorSpace::Cmyk;
    for (float& v : colorant->fallback.c) v = static_cast<float>(in.range(0, 1));
    c.kind = lib::ColorKind::Spot;
    c.colorant = colorant;
    c.tint = in.range(0, 1);
    return c;
  }
  c.process.space = static_cast<lib::ColorSpace>(in.byte() % 8);
  for (float& v : c.process.c) v = static_cast<float>(in.range(0, 1));
  const bool hue_first = c.process.space == lib::ColorSpace::Hsl || c.process.space == lib::ColorSpace::Hsv;
  // Channels were drawn in 0..1, but hue is in degrees: it is channel 0 in HSL and HSV and channel
  // 2 in Oklch, so a drawn 0.5 becomes 180. Oklch chroma in channel 1 is cut to 0..0.4.
  if (hue_first) c.process.c[0] *= 360;
  if (c.process.space == lib::ColorSpace::Oklch) c.process.c[2] *= 360;
  if (c.process.space == lib::ColorSpace::Oklch) c.process.c[1] *= 0.4f;
  return c;
}

// Declared ahead because the two recurse into each other: a tiling paint holds a frame, and a
// frame's shapes and text hold paints.
lib::Frame frame(Input& in, int depth, lib::Size size);

// Half the selector values give a plain colour, a quarter a gradient and a quarter a tiling.
// `depth` is the depth of the frame the paint belongs to.
lib::Paint paint(Input& in, int depth) {
  switch (in.byte() % 4) {
    case 0:
    case 1: return lib::Paint(color(in));
    case 2: {
      auto g = make_rc<lib::GradientRecord>();
      g->kind = static_cast<lib::GradientRecord::Kind>(in.byte() % 3);
      g->space = static_cast<lib::ColorSpace>(in.byte() % 8);
      g->relative = static_cast<lib::GradientRecord::Relative>(in.byte() % 3);
      g->angle.rad = in.range(-2 * std::numbers::pi, 2 * std::numbers::pi);
      g->center[0].v = in.range(0, 1), g->center[1].v = in.range(0, 1);
      g->radius.v = in.range(0, 1);
      g->focal_center[0].v = in.range(0, 1), g->focal_center[1].v = in.range(0, 1);
      // Bounded by the radius just drawn, so the focal circle is never larger than the outer one;
      // the radius must be set first.
      g->focal_radius.v = in.range(0, g->radius.v);
      g->anti_alias = !in.chance(4);
      // At least two stops, offsets rising from 0 to 1 (as the constructor
      // makes them).
      const int stops = 2 + in.byte() % 3;
      // With three stops the offsets run 0, then say 0.4, then 1: each draw starts at the previous
      // offset, so they never fall, and the last is forced to 1. Neighbours may be equal.
      double offset = 0;
      for (int i = 0; i < stops; ++i) {
        if (i == stops - 1) offset = 1;
        g->stops.push_back({color(in), {offset}});
        offset = in.range(offset, 1);
      }
      return lib::Paint(g);
    }
    default: {
      // Ends the recursion through tilings: from depth 3 on a colour takes their place.
      if (depth > 2) return lib::Paint(color(in));
      auto t = make_rc<lib::TilingRecord>();
      // Sizes and spacings whose sum is never zero, as the constructor
      // demands; negative sizes and spacings included.
      for (int axis = 0; axis < 2; ++axis) {
        t->size[axis] = (in.chance(8) ? -1 : 1) * in.range(2, 60) * kPt;
        t->spacing[axis] = in.range(-1, 20) * kPt;
        t->offset[axis] = in.range(-30, 30) * kPt;
      }
      t->relative = static_cast<lib::TilingRecord::Relative>(in.byte() % 3);
      // The tile's frame takes the size's magnitude, so a size of -20pt still gets a frame 20pt
      // wide. Only the record keeps the sign.
      t->frame = std::make_shared<const lib::Frame>(
          frame(in, depth + 1, {std::fabs(t->size[0]), std::fabs(t->size[1])}));
      return lib::Paint(t);
    }
  }
}

lib::FixedStroke stroke(Input& in, int depth) {
  lib::FixedStroke s = lib::default_fixed_stroke();
  s.paint = paint(in, depth);
  // The range takes in zero and negative widths, which the export has to cope with.
  s.thickness = in.range(-1, 12) * kPt;
  s.cap = static_cast<lib::LineCap>(in.byte() % 3);
  s.join = static_cast<lib::LineJoin>(in.byte() % 3);
  s.miter_limit = in.range(0, 10);
  if (in.chance(4)) {
    lib::DashPattern<double, double> dash;
    for (int n = 1 + in.byte() % 4; n > 0; --n) dash.array.push_back(in.range(0, 10) * kPt);
    dash.phase = in.range(-5, 5) * kPt;
    s.dash = std::move(dash);
  }
  return s;
}

// Reaches 40pt past the page's 200pt on either side, so content crosses the edges. The braces fix
// the order of the two draws, x before y, which keeps an input reproducible.
lib::Point point(Input& in) { return {in.range(-40, 240) * kPt, in.range(-40, 240) * kPt}; }

lib::Curve curve(Input& in) {
  using K = lib::CurveItem::Kind;
  lib::Curve c;
  for (int n = in.byte() % 8; n > 0; --n) {
    // Three points are drawn whatever the kind, and nothing makes the first item a move, so a
    // curve may be empty or start in mid-path.
    const K kind = static_cast<K>(in.byte() % 4);
    c.items.push_back({kind, {point(in), point(in), point(in)}});
  }
  return c;
}

lib::Transform transform(Input& in) {
  switch (in.byte() % 4) {
    case 0: return lib::Transform::translate(in.range(-100, 100) * kPt, in.range(-100, 100) * kPt);
    case 1: return lib::Transform::scale(in.range(-3, 3), in.range(-3, 3));  // 0 included: no inverse
    case 2: return lib::transform_rotate(in.range(-7, 7), point(in));
    default: return {in.range(-2, 2), in.range(-2, 2), in.range(-2, 2), in.range(-2, 2), 0, 0};
  }
}

// Rectangles may have negative sides, and a shape may end up with neither fill nor stroke.
lib::FrameItem shape(Input& in, int depth) {
  auto s = make_rc<lib::Shape>();
  switch (in.byte() % 3) {
    case 0:
      s->geometry.kind = lib::Geometry::Kind::Rect;
      s->geometry.rect = {in.range(-100, 200) * kPt, in.range(-100, 200) * kPt};
      break;
    case 1:
      s->geometry.kind = lib::Geometry::Kind::Line;
      s->geometry.line_to = point(in);
      break;
    default:
      s->geometry.kind = lib::Geometry::Kind::Curve;
      s->geometry.curve = curve(in);
      break;
  }
  if (!in.chance(4)) s->fill = paint(in, depth);
  s->fill_rule = in.chance(2) ? lib::FillRule::EvenOdd : lib::FillRule::NonZero;
  if (in.chance(2)) s->stroke = stroke(in, depth);
  return lib::FrameItem::shape(s);
}

lib::FrameItem text(Input& in, int depth) {
  const lib::Font& font = faces()[in.byte() % faces().size()];
  auto t = make_rc<lib::TextItem>(font);
  t->size = in.range(0, 40) * kPt;
  t->fill = paint(in, depth);
  if (in.chance(5)) t->stroke = stroke(in, depth);
  t->lang = in.chance(2) ? "en" : "de";
  std::string chars;
  const int n = in.byte() % 12;
  for (int i = 0; i < n; ++i) {
    // One of the 95 printable ASCII characters, from space to tilde. Each is one byte, so the loop
    // index also serves as the glyph's byte offset in the text.
    const char c = static_cast<char>(' ' + in.byte() % 95);
    chars += c;
    lib::Glyph g;
    // Mostly the character's own glyph; now and then any id, past the
    // face's glyphs included.
    g.id = in.chance(4) ? in.u16() : font.glyph(static_cast<char32_t>(c)).value_or(0);
    // Font units divided by the units per em, so the advance is relative to the text size: 500 of
    // 1000 units is 0.5.
    g.x_advance = font.advance(g.id) / font.units_per_em();
    if (in.chance(6)) g.y_offset = in.range(-0.5, 0.5);
    g.range_start = static_cast<std::uint32_t>(i);
    g.range_end = static_cast<std::uint32_t>(i + 1 + (in.chance(8) ? 1 : 0));  // a cluster may run past the text
    t->glyphs.push_back(g);
  }
  t->text = chars;
  return lib::FrameItem::text(t);
}

lib::FrameItem link(Input& in) {
  auto l = make_rc<lib::LinkItem>();
  if (in.chance(2)) {
    l->dest.kind = lib::Destination::Kind::Url;
    l->dest.url = "https://example.org/" + std::to_string(in.byte());
  } else {
    l->dest.kind = lib::Destination::Kind::Position;
    // The document has one or two pages, so indices 2 and 3 point past its end, and 1 may as well.
    l->dest.page = in.byte() % 4;
    l->dest.point = point(in);
  }
  l->area = {in.range(0, 100) * kPt, in.range(0, 100) * kPt};
  return lib::FrameItem::link(l);
}

lib::Frame frame(Input& in, int depth, lib::Size size) {
  lib::Frame f(size);
  f.kind = in.chance(3) ? lib::FrameKind::Hard : lib::FrameKind::Soft;
  // Up to 11 items at the top and 4 in nested frames, to keep the tree from growing too fast.
  for (int n = in.byte() % (depth == 0 ? 12 : 5); n > 0; --n) {
    const lib::Point at = point(in);
    switch (in.byte() % 5) {
      case 0:
      case 1: lib::push_frame_item(f, at, shape(in, depth)); break;
      case 2: lib::push_frame_item(f, at, text(in, depth)); break;
      case 3: lib::push_frame_item(f, at, link(in)); break;
      default: {
        // Stops groups from nesting further. The turn is spent without adding an item, though its
        // position and kind have already been read.
        if (depth > 3) break;
        lib::Frame inner = frame(in, depth + 1, {in.range(0, 200) * kPt, in.range(0, 200) * kPt});
        if (in.chance(2)) lib::clip_frame(inner, curve(in));
        lib::GroupItem g(std::move(inner));
        g.transform = transform(in);
        lib::push_frame_item(f, at, lib::FrameItem::group(std::move(g)));
        break;
      }
    }
  }
  return f;
}

}  // namespace

// An empty input shows the defaults: each choice reads 0, giving a tagged PDF 2.0 file with one
// page, no items and a spot colour as the page's fill.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  orvel::pdf::PdfExportOptions options;
  options.tagged = in.chance(2);
  options.version = in.chance(3) ? orvel::pdf::PdfVersion::Pdf20 : orvel::pdf::PdfVersion::Pdf17;
  orvel::pdf::ExportDocument doc;
  for (int pages = 1 + in.byte() % 2; pages > 0; --pages) {
    orvel::pdf::ExportPage page;
    page.width = 200 * kPt;
    page.height = 200 * kPt;
    page.frame = frame(in, 0, {page.width, page.height});
    // Starts at depth 1, not 0, so a tiling used as page fill gets smaller frames and one level
    // less of nesting.
    if (in.chance(4)) page.fill = paint(in, 1);
    doc.pages.push_back(std::move(page));
  }
  auto bytes = orvel::pdf::document_to_pdf(doc, options);
  // A failed export is an accepted outcome; only a file that was produced is checked.
  if (bytes.ok() && !orvel::pdf::fuzz::qpdf_reads_cleanly(bytes.value())) __builtin_trap();
  return 0;
}
