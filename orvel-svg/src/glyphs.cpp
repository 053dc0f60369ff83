#include "orvel-svg/glyphs.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "orvel-library/text/color_glyph.h"
#include "orvel-library/text/font_info.h"
#include "orvel-library/text/font_tables.h"
#include "orvel-svg/image.h"
#include "orvel-svg/paint_servers.h"
#include "orvel-svg/path_data.h"
#include "orvel-svg/shapes.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/debug_expect.h"
#include "orvel-utils/finite.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"
#include "units.h"

namespace orvel::svg {

using library::font_tag;
using library::GlyphId;

namespace {

using utils::finite_or_zero;
// The font's identity is its kept hash (content and face index): the
// engine draws every face at its default coordinates, so there are no
// variation coordinates to add.
utils::Hash128 font_identity(const library::Font& font) { return font.hash(); }

// Receives the outline in font units; each coordinate is taken ×127 so the
// builder's division by 127 gives font units times its scale, in points.
class OutlineToPath final : public library::OutlineSink {
 public:
  explicit OutlineToPath(double scale) : b_("M 0 0", scale) {}
  void move_to(float x, float y) override { b_.move_to(pt(x, y)); }
  void line_to(float x, float y) override { b_.line_to(pt(x, y)); }
  void quad_to(float cx, float cy, float x, float y) override { b_.quad_to(pt(cx, cy), pt(x, y)); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    b_.cubic_to(pt(c1x, c1y), pt(c2x, c2y), pt(x, y));
  }
  void close() override { b_.close(); }
  PathDataBuilder& builder() { return b_; }

 private:
  static library::Point pt(float x, float y) { return {nan_zero(x * kPt), nan_zero(y * kPt)}; }
  PathDataBuilder b_;
};

GlyphDef outline_def(const library::Font& font, GlyphId glyph, double scale) {
  OutlineToPath sink(scale);
  if (!font.glyph_outline(glyph, sink) || !sink.builder().received()) return {};
  GlyphDef def;
  def.kind = GlyphDef::Kind::Path;
  def.path = std::move(sink.builder()).take();
  if (std::optional<library::GlyphBox> box = font.glyph_box(glyph))
    def.box_ratio = nan_zero(static_cast<double>(box->x_max - box->x_min) / (box->y_max - box->y_min));
  return def;
}

// The face's colour drawing of a glyph, in glyph space (font units as
// points, y down), which the "use" element scales into place.
GlyphDef color_def(const library::Font& font, GlyphId glyph) {
  library::ColorGlyphDrawing d = library::color_glyph_to_svg(font, glyph);
  GlyphDef def;
  def.em = d.em / kPt;
  def.offset = d.position;
  switch (d.kind) {
    case library::ColorGlyphDrawing::Kind::Nothing: return {};
    case library::ColorGlyphDrawing::Kind::Image:
      def.kind = GlyphDef::Kind::Image;
      def.image = std::move(d.image);
      def.image_size = d.size;
      break;
    case library::ColorGlyphDrawing::Kind::Tofu:
      def.kind = GlyphDef::Kind::Shape;
      def.shape = std::move(d.shape);
      break;
  }
  return def;
}

double outline_scale(const library::TextItem& text) { return nan_zero(text.size / kPt / text.font.units_per_em()); }

const GlyphDef& outline_glyph_def(SvgExportState& state, const library::TextItem& text, GlyphId glyph,
                                  utils::Hash128& key) {
  const double scale = outline_scale(text);
  utils::Hasher h;
  h.write_hash(font_identity(text.font));
  h.write_u16(glyph);
  h.write_f64(scale);
  key = h.finish();
  // The outline is the face's, which its identity fixes: every page of a
  // book draws the same glyphs, so their path text is kept across exports.
  static utils::MemoCache<GlyphDef> outlines("svg_glyph_outline");
  return state.glyphs.get_or_insert(
      key, [&] { return utils::memoized(outlines, key, [&] { return outline_def(text.font, glyph, scale); }); });
}

void start_use(XmlWriter& w, std::string_view href, double x, double y) {
  w.start("use");
  w.raw_attr("xlink:href").append(href);
  w.close_attr();
  w.attr_number("x", x / kPt);
  w.attr_number("y", y / kPt);
}

void write_outline_glyph(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::TextItem& text,
                         GlyphId glyph, double x, double y) {
  utils::Hash128 key;
  const GlyphDef& def = outline_glyph_def(state, text, glyph, key);
  if (def.kind == GlyphDef::Kind::Absent || !def.box_ratio) return;
  const double ratio = *def.box_ratio;
  std::string href = "#";
  append_def_id(href, state.glyphs.id(key));
  start_use(w, href, x, y);
  const DrawState at_glyph = ds.at({x, y});
  write_fill(state, w, text.fill, library::FillRule::NonZero, ratio, text_paint_transform(at_glyph, text.fill));
  if (text.stroke)
    write_stroke(state, w, *text.stroke, ratio, text_paint_transform(at_glyph, text.stroke->paint));
  w.end();
}

// The run's glyph references for its face and scale, found or added.
GlyphUses::Face& uses_face(SvgExportState& state, const library::TextItem& text) {
  const utils::Hash128 font = font_identity(text.font);
  const uint64_t scale_bits = std::bit_cast<uint64_t>(outline_scale(text));
  for (GlyphUses::Face& f : state.glyph_uses.faces)
    if (f.font == font && f.scale_bits == scale_bits) return f;
  return state.glyph_uses.faces.emplace_back(GlyphUses::Face{font, scale_bits, {}});
}

const GlyphUses::Use& glyph_use(SvgExportState& state, GlyphUses::Face& face, const library::TextItem& text,
                                GlyphId glyph) {
  if (face.slot_of.size() <= glyph) face.slot_of.resize(size_t{glyph} + 1, 0);
  if (uint32_t slot = face.slot_of[glyph]) return state.glyph_uses.uses[slot - 1];
  utils::Hash128 key;
  const GlyphDef& def = outline_glyph_def(state, text, glyph, key);
  GlyphUses::Use use;
  use.drawn = def.kind != GlyphDef::Kind::Absent && def.box_ratio;
  use.href = "#";
  append_def_id(use.href, state.glyphs.id(key));
  state.glyph_uses.uses.push_back(std::move(use));
  face.slot_of[glyph] = static_cast<uint32_t>(state.glyph_uses.uses.size());
  return state.glyph_uses.uses.back();
}

// The "use" element of a glyph with its kept reference and the run's
// paint attributes, as `start_use` and the paint writers give it: built in
// a buffer and appended in three pieces, since every glyph writes one.
void write_kept_use(XmlWriter& w, std::string_view href, double x, double y, std::string_view paint) {
  static constexpr std::string_view kStart = "<use xlink:href=\"", kX = "\" x=\"", kY = "\" y=\"";
  char buf[kStart.size() + 40 + kX.size() + kY.size() + 2 * kMaxNumberChars + 1];
  char* p = std::copy(kStart.begin(), kStart.end(), buf);
  // An id is a letter and at most 32 digits, after the "#".
  ORVEL_DEBUG_EXPECT(href.size() <= 40, "a symbol reference of at most 34 characters");
  p = std::copy(href.begin(), href.end(), p);
  p = std::copy(kX.begin(), kX.end(), p);
  p = write_number(p, x / kPt);
  p = std::copy(kY.begin(), kY.end(), p);
  p = write_number(p, y / kPt);
  *p++ = '"';
  std::string& out = w.raw_element();
  out.append(buf, p);
  out.append(paint);
  out.append("/>");
}

// The fill and stroke attributes of every glyph of the run, when they do
// not depend on the glyph: a colour (or nothing) reads neither the glyph's
// proportions nor its place, which only gradients and tilings are laid
// over. Written once through the shapes' own writers.
std::optional<std::string> run_paint_attrs(SvgExportState& state, const library::TextItem& text) {
  auto fixed = [](const library::Paint& p) {
    return p.color() != nullptr;
  };
  if (!fixed(text.fill) || (text.stroke && !fixed(text.stroke->paint))) return std::nullopt;
  XmlWriter scratch(128);
  scratch.start("u");
  const library::Transform identity = library::Transform::identity();
  write_fill(state, scratch, text.fill, library::FillRule::NonZero, 1, identity);
  if (text.stroke) write_stroke(state, scratch, *text.stroke, 1, identity);
  std::string attrs = std::move(scratch).finish();  // <u ATTRS/>
  return attrs.substr(2, attrs.size() - 4);
}

void write_color_glyph(SvgExportState& state, XmlWriter& w, const library::TextItem& text, GlyphId glyph,
                       double x, double y) {
  utils::Hasher h;
  h.write_hash(font_identity(text.font));
  h.write_u16(glyph);
  utils::Hash128 key = h.finish();
  const GlyphDef& def = state.glyphs.get_or_insert(key, [&] { return color_def(text.font, glyph); });
  if (def.kind == GlyphDef::Kind::Absent) return;
  double d = nan_zero(text.size / kPt / text.font.units_per_em());
  w.start("use");
  std::string& href = w.raw_attr("xlink:href");
  href.push_back('#');
  append_def_id(href, state.glyphs.id(key));
  w.close_attr();
  append_transform(w.raw_attr("transform"), {d, 0, 0, -d, x, y});
  w.close_attr();
  w.end();
}

// Whether a face draws some glyphs through the colour route: every glyph
// when it has no outlines, else those its colour tables hold. Asked once
// per text run, so a plain face never looks into colour tables per glyph.
enum class ColorRoute : uint8_t { Never, PerGlyph, Always };
ColorRoute color_route_of(const library::Font& font) {
  const library::FaceTables& t = font.tables();
  if (!t.has_table(font_tag("glyf")) && !t.has_table(font_tag("CFF ")) && !t.has_table(font_tag("CFF2")))
    return ColorRoute::Always;
  return library::font_has_color_tables(font) ? ColorRoute::PerGlyph : ColorRoute::Never;
}

bool takes_color_route(ColorRoute route, const library::Font& font, GlyphId glyph) {
  return route == ColorRoute::Always || (route == ColorRoute::PerGlyph && library::has_color_glyph(font, glyph));
}

void write_routed_glyph(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::TextItem& text,
                        ColorRoute route, GlyphId glyph, double x, double y) {
  if (takes_color_route(route, text.font, glyph))
    write_color_glyph(state, w, text, glyph, x, y);
  else
    write_outline_glyph(state, w, ds, text, glyph, x, y);
}

}  // namespace

bool glyph_takes_color_route(const library::Font& font, GlyphId glyph) {
  return takes_color_route(color_route_of(font), font, glyph);
}

void write_glyph(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::TextItem& text,
                 GlyphId glyph, double x, double y) {
  write_routed_glyph(state, w, ds, text, color_route_of(text.font), glyph, x, y);
}

void write_text_glyphs(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::TextItem& text) {
  const ColorRoute route = color_route_of(text.font);
  // A glyph of a run painted alike throughout is written from its kept
  // reference and the run's paint attributes: the same text, built once.
  const std::optional<std::string> paint = run_paint_attrs(state, text);
  GlyphUses::Face* face = paint ? &uses_face(state, text) : nullptr;
  double x = 0, y = 0;
  for (const library::Glyph& g : text.glyphs) {
    double gx = x + finite_or_zero(g.x_offset * text.size);
    double gy = y + finite_or_zero(g.y_offset * text.size);
    if (face && !takes_color_route(route, text.font, g.id)) {
      // `face` stays valid: only other runs add faces.
      const GlyphUses::Use& use = glyph_use(state, *face, text, g.id);
      if (use.drawn) write_kept_use(w, use.href, gx, gy, *paint);
    } else {
      write_routed_glyph(state, w, ds, text, route, g.id, gx, gy);
    }
    x += finite_or_zero(g.x_advance * text.size);
    y += finite_or_zero(g.y_advance * text.size);
  }
}

void write_glyph_section(SvgExportState& state, XmlWriter& w) {
  auto entries = state.glyphs.take();
  bool any = false;
  for (const auto& [key, def] : entries) any = any || def.kind != GlyphDef::Kind::Absent;
  if (any) {
    w.start("defs");
    for (const auto& [key, def] : entries) {
      if (def.kind == GlyphDef::Kind::Absent) continue;
      w.start("symbol");
      append_def_id(w.raw_attr("id"), state.glyphs.id(key));
      w.close_attr();
      w.attr("overflow", "visible");
      DrawState inner{library::Transform::translate(def.offset.x, def.offset.y), {def.em * kPt, def.em * kPt}};
      switch (def.kind) {
        case GlyphDef::Kind::Path:
          w.start("path");
          w.raw_attr("d").append(def.path);
          w.close_attr();
          w.end();
          break;
        case GlyphDef::Kind::Image: write_image(w, inner, *def.image, def.image_size); break;
        case GlyphDef::Kind::Shape: write_shape(state, w, inner, *def.shape); break;
        case GlyphDef::Kind::Absent: break;
      }
      w.end();
    }
    w.end();
  }
  if (!state.glyphs.empty()) throw support::InvariantFailure("assertion failed: self.glyphs.is_empty()");
}

}  // namespace orvel::svg
