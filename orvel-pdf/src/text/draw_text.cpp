#include <cmath>
#include <limits>

#include "fonts/font_program.h"
#include "orvel-library/text/color_glyph.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/paint_conversion.h"
#include "orvel-pdf/svg_drawing.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-utils/memo.h"

namespace orvel::pdf {

namespace {

utils::Hash128 font_key(const library::Font& font) {
  utils::Hasher h;
  h.write_hash(font.hash());
  // The engine's fonts have no variation coordinates of their own yet: a
  // face is always drawn at its defaults, so the key ends with none.
  h.write_len(0);
  return h.finish();
}

// A colour glyph's drawing in the drawn-glyph font's space, where one em
// is 1000 units: `scale` maps the drawing's own units onto it.
void draw_color_drawing(const library::ColorGlyphDrawing& d, double scale, Surface& surface, ExportContext& ctx) {
  const float x = narrow_to_f32(d.position.x * scale), y = narrow_to_f32(d.position.y * scale);
  if (d.kind == library::ColorGlyphDrawing::Kind::Image) {
    const float w = narrow_to_f32(d.size.x * scale), h = narrow_to_f32(d.size.y * scale);
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) return;
    surface.push_transform({1, 0, 0, 1, x, y});
    if (d.image->kind == library::Image::Kind::Svg) {
      draw_svg_tree(*d.image->svg->tree, w, h, surface, ctx);
    } else if (d.image->kind == library::Image::Kind::Raster) {
      // A bitmap the writer cannot take leaves the glyph empty.
      ConvertedRaster converted = convert_raster_image(d.image->raster, false);
      if (converted) surface.draw_image(ctx.writer->add_image(*converted), w, h);
    }
    surface.pop();
  } else if (d.kind == library::ColorGlyphDrawing::Kind::Tofu && d.shape && d.shape->stroke) {
    Stroke stroke;
    stroke.thickness = narrow_to_f32(d.shape->stroke->thickness * scale);
    Path box;
    box.rect(x, y, narrow_to_f32(d.shape->geometry.rect.x * scale), narrow_to_f32(d.shape->geometry.rect.y * scale));
    surface.clear_fill();
    surface.set_stroke(stroke);
    surface.draw_path(box);
  }
}

// The glyph's code in a drawn-glyph font of the face, drawn by `draw` on
// first use; a font whose codes are spent is followed by a fresh one.
// `fonts` keys the face's fonts of one kind (coloured or not).
template <class Draw>
std::pair<std::uint32_t, std::uint8_t> drawn_glyph_code(ExportContext& ctx, const library::TextItem& text,
                                                        utils::Hash128 fonts, const library::Glyph& g, bool coloured,
                                                        const Rect& ink, Draw&& draw) {
  const auto glyph_key = std::pair{fonts, g.id};
  if (auto found = ctx.color_glyphs.find(glyph_key); found != ctx.color_glyphs.end()) return found->second;
  const double upem = text.font.units_per_em();
  const float advance = narrow_to_f32(library::nan_to_zero(text.font.advance(g.id) * 1000.0 / upem));
  std::string cluster;
  if (g.range_start <= g.range_end && g.range_end <= std::string_view(text.text).size())
    cluster = std::string(std::string_view(text.text).substr(g.range_start, g.range_end - g.range_start));
  for (;;) {
    auto [font, added] = ctx.type3_fonts.try_emplace(fonts, 0);
    if (added) font->second = ctx.writer->add_type3_font(coloured);
    auto started = ctx.writer->start_type3_glyph(font->second, advance, cluster, ink);
    if (!started) {
      ctx.type3_fonts.erase(font);
      continue;
    }
    draw(started->second);
    ctx.writer->finish_type3_glyph();
    const std::pair<std::uint32_t, std::uint8_t> code{font->second, started->first};
    ctx.color_glyphs.emplace(glyph_key, code);
    return code;
  }
}

std::pair<std::uint32_t, std::uint8_t> color_glyph_code(ExportContext& ctx, const library::TextItem& text,
                                                        utils::Hash128 key, const library::Glyph& g) {
  return drawn_glyph_code(ctx, text, key, g, true, {}, [&](Surface& surface) {
    const library::ColorGlyphDrawing d = library::color_glyph_to_svg(text.font, g.id);
    const double em = d.em > 0 ? d.em : text.font.units_per_em() * kUnitsPerPoint;
    draw_color_drawing(d, 1000.0 / em, surface, ctx);
  });
}

// A glyph's outline in drawn-glyph space (1000 units an em, y down), its
// quadratic pieces raised to cubics.
class GlyphPath final : public library::OutlineSink {
 public:
  explicit GlyphPath(double units_per_em) : scale_(1000.0 / units_per_em) {}
  Path path;

  void move_to(float x, float y) override {
    at(x, y);
    path.move_to(x_, y_);
  }
  void line_to(float x, float y) override {
    at(x, y);
    path.line_to(x_, y_);
  }
  void quad_to(float cx, float cy, float x, float y) override {
    const float x0 = x_, y0 = y_;
    at(cx, cy);
    const float qx = x_, qy = y_;
    at(x, y);
    constexpr float k = 2.0f / 3.0f;
    path.cubic_to(x0 + k * (qx - x0), y0 + k * (qy - y0), x_ + k * (qx - x_), y_ + k * (qy - y_), x_, y_);
  }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    at(c1x, c1y);
    const float ax = x_, ay = y_;
    at(c2x, c2y);
    const float bx = x_, by = y_;
    at(x, y);
    path.cubic_to(ax, ay, bx, by, x_, y_);
  }
  void close() override { path.close(); }

 private:
  void at(float x, float y) {
    x_ = narrow_to_f32(library::nan_to_zero(x * scale_));
    y_ = narrow_to_f32(library::nan_to_zero(-y * scale_));
  }
  double scale_;
  float x_ = 0, y_ = 0;
};

// The key of a face's uncoloured drawn-glyph fonts, apart from its
// coloured ones.
utils::Hash128 outline_fonts_key(utils::Hash128 key) {
  utils::Hasher h;
  h.write_hash(key);
  h.write_str("outlines");
  return h.finish();
}

// A glyph of a face no font file here carries, drawn from its outline and
// painted with the text's fill.
std::pair<std::uint32_t, std::uint8_t> outline_glyph_code(ExportContext& ctx, const library::TextItem& text,
                                                          utils::Hash128 key, const library::Glyph& g) {
  const double scale = 1000.0 / text.font.units_per_em();
  Rect ink;
  if (std::optional<library::GlyphBox> b = text.font.glyph_box(g.id)) {
    ink = {narrow_to_f32(b->x_min * scale), narrow_to_f32(-b->y_max * scale), narrow_to_f32(b->x_max * scale),
           narrow_to_f32(-b->y_min * scale)};
  }
  return drawn_glyph_code(ctx, text, outline_fonts_key(key), g, false, ink, [&](Surface& surface) {
    GlyphPath outline(text.font.units_per_em());
    if (text.font.glyph_outline(g.id, outline) && !outline.path.empty())
      surface.fill_path(outline.path, FillRule::NonZero);
  });
}

}  // namespace

TextBox text_bbox(const library::TextItem& text) {
  static utils::MemoCache<TextBox> cache("text_bbox");
  // Keyed by the run's own kept hash: the key costs nothing after the
  // run's first page.
  return utils::memoized(cache, text.hash(), [&] {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    TextBox box{kInf, kInf, -kInf, -kInf};
    double upem = text.font.units_per_em(), size = text.size;
    double x = 0, y = 0;
    for (const library::Glyph& g : text.glyphs) {
      if (std::optional<library::GlyphBox> b = text.font.glyph_box(g.id)) {
        double ox = x + g.x_offset * size, oy = y + g.y_offset * size;
        box.x0 = std::min(box.x0, ox + b->x_min * size / upem);
        box.x1 = std::max(box.x1, ox + b->x_max * size / upem);
        box.y0 = std::min(box.y0, oy + b->y_min * size / upem);
        box.y1 = std::max(box.y1, oy + b->y_max * size / upem);
      }
      x = library::nan_to_zero(x + g.x_advance * size);
      y = library::nan_to_zero(y + g.y_advance * size);
    }
    return box;
  });
}

std::shared_ptr<const FontProgram> convert_font(const library::Font& font) {
  static utils::MemoCache<std::shared_ptr<const FontProgram>> cache("convert_font");
  return utils::memoized(cache, font_key(font), [&] {
    auto owner = std::make_shared<library::Rc<library::ByteSource>>(font.bytes());
    std::span<const std::uint8_t> bytes = (*owner)->bytes();
    return FontProgram::load(bytes, owner, font.index(), font.info().family);
  });
}

library::SourceResult<void> draw_text_item(FrameContext& fc, const library::TextItem& text, Surface& surface,
                                           ExportContext& ctx) {
  // Glyphs with colour data are drawn from drawn-glyph fonts, the others
  // from the face's outlines.
  utils::Hash128 key = font_key(text.font);
  auto [face, fresh] = ctx.colour_faces.try_emplace(key, false);
  if (fresh) face->second = library::font_has_color_tables(text.font);
  // Asking glyph by glyph reads the colour tables each time: a face without
  // any is settled once.
  std::vector<bool> colour;
  bool any_colour = false, any_outline = !text.glyphs.empty();
  if (face->second) {
    colour.assign(text.glyphs.size(), false);
    any_outline = false;
    for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
      colour[i] = library::has_color_glyph(text.font, text.glyphs[i].id);
      any_colour = any_colour || colour[i];
      any_outline = any_outline || !colour[i];
    }
  }

  // 1. Font: one writer font per engine font and export.
  auto found = ctx.font_table.find(key);
  std::uint32_t font = 0;
  bool drawn_outlines = ctx.drawn_outline_faces.contains(key);
  if ((!any_outline && any_colour) || drawn_outlines) {
    // Only drawn glyphs: no font file is embedded.
  } else if (found != ctx.font_table.end()) {
    font = found->second;
  } else {
    std::shared_ptr<const FontProgram> program = convert_font(text.font);
    if (!program) {
      return support::err(library::error_at(
          library::kDetachedSpan,
          library::Str("failed to process " + font_description(std::string_view(text.font.info().family)))));
    }
    if (program->outlines() == FontProgram::Outlines::Cff2) {
      // No font file of PDF carries CFF2 outlines: every glyph is drawn.
      ctx.drawn_outline_faces.insert(key);
      drawn_outlines = true;
    } else {
      font = ctx.writer->add_font(std::move(program));
      ctx.font_table.emplace(key, font);
      ctx.font_origins.emplace(font, text.font.info().family);
    }
  }

  // 2. Fill and stroke.
  const DrawState& state = fc.top();
  LW_TRY(ConvertedPaint fill, convert_paint(ctx, text.fill, true, state, nullptr, false));
  std::optional<Stroke> stroke;
  if (text.stroke) {
    LW_TRY(Stroke s, convert_stroke(ctx, *text.stroke, true, state, nullptr));
    stroke = std::move(s);
  }

  // 3. The run, at the item's origin.
  std::vector<PdfGlyph> glyphs;
  glyphs.reserve(text.glyphs.size());
  for (const library::Glyph& g : text.glyphs) {
    glyphs.push_back({g.id, static_cast<float>(g.x_advance), static_cast<float>(g.x_offset),
                      static_cast<float>(g.y_advance), static_cast<float>(g.y_offset), g.range_start, g.range_end});
  }
  // Tagged: the run is a span of its group, unless an artifact is open;
  // under PDF/UA-1 its box widens the enclosing figure's or table's.
  std::optional<ContentId> span;
  if (ctx.tags && !ctx.inside_tiling) {
    if (fc.page && ctx.options->standards.ua1 && !ctx.tags->top().bboxes.empty()) {
      const TextBox b = text_bbox(text);
      const library::Point corners[] = {
          map_point(state.transform, {b.x0, -b.y0}), map_point(state.transform, {b.x1, -b.y0}),
          map_point(state.transform, {b.x0, -b.y1}), map_point(state.transform, {b.x1, -b.y1})};
      widen_bbox(*ctx.tags, *fc.page, corners);
    }
    span = start_text_span(*ctx.tags, surface, text, key);
  }
  surface.push_transform(to_writer_transform(state.transform));
  set_fill_paint(surface, fill, FillRule::NonZero);
  if (stroke) {
    surface.set_stroke(*stroke);
  } else {
    surface.clear_stroke();
  }
  const float size = narrow_to_f32(text.size / kUnitsPerPoint);
  if (!any_colour && !drawn_outlines) {
    surface.draw_glyphs(font, glyphs, std::string_view(text.text), size);
  } else {
    // Each stretch of outline glyphs is a run of its own at its pen
    // position, each drawn glyph one glyph of a drawn-glyph font.
    auto drawn = [&](std::size_t i) { return drawn_outlines || (any_colour && colour[i]); };
    double pen_x = 0, pen_y = 0;
    std::size_t i = 0;
    while (i < glyphs.size()) {
      const library::Glyph& g = text.glyphs[i];
      if (drawn(i)) {
        const bool in_colour = any_colour && colour[i];
        const auto [type3, code] =
            in_colour ? color_glyph_code(ctx, text, key, g) : outline_glyph_code(ctx, text, key, g);
        surface.draw_type3_glyph(type3, code, size, narrow_to_f32((pen_x + g.x_offset) * size),
                                 narrow_to_f32(-(pen_y + g.y_offset) * size));
        pen_x = library::nan_to_zero(pen_x + g.x_advance);
        pen_y = library::nan_to_zero(pen_y + g.y_advance);
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < glyphs.size() && !drawn(end)) ++end;
      surface.push_transform({1, 0, 0, 1, narrow_to_f32(pen_x * size), narrow_to_f32(-pen_y * size)});
      surface.draw_glyphs(font, std::span<const PdfGlyph>(glyphs).subspan(i, end - i), std::string_view(text.text),
                          size);
      surface.pop();
      for (; i < end; ++i) {
        pen_x = library::nan_to_zero(pen_x + text.glyphs[i].x_advance);
        pen_y = library::nan_to_zero(pen_y + text.glyphs[i].y_advance);
      }
    }
  }
  surface.pop();
  if (span) surface.end_content_run();
  return {};
}

}  // namespace orvel::pdf
