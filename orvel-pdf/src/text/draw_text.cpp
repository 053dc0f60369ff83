#include <cmath>
#include <limits>

#include "fonts/font_program.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/paint_conversion.h"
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

utils::Hash128 text_item_key(const library::TextItem& t) {
  utils::Hasher h;
  h.write_hash(t.font.hash());
  h.write_f64(t.size);
  library::hash_paint_dyn(t.fill, h);
  h.write_bool(t.stroke.has_value());
  if (t.stroke) {
    library::hash_paint_dyn(t.stroke->paint, h);
    h.write_f64(t.stroke->thickness);
  }
  h.write_str(std::string_view(t.lang));
  h.write_bool(t.region.has_value());
  if (t.region) h.write_str(std::string_view(*t.region));
  h.write_str(std::string_view(t.text));
  h.write_len(t.glyphs.size());
  for (const library::Glyph& g : t.glyphs) {
    h.write_u64(g.id);
    for (double v : {g.x_advance, g.x_offset, g.y_advance, g.y_offset}) h.write_f64(v);
    h.write_u64((std::uint64_t{g.range_start} << 32) | g.range_end);
  }
  return h.finish();
}

}  // namespace

TextBox text_bbox(const library::TextItem& text) {
  static utils::MemoCache<TextBox> cache("text_bbox");
  return utils::memoized(cache, text_item_key(text), [&] {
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
    std::shared_ptr<const FontProgram> program = FontProgram::load(bytes, owner, font.index(), font.info().family);
    // CFF2 outlines would need drawing as Type 3 glyphs, which this export
    // does not make: such a face is refused like an unreadable one.
    if (program && program->outlines() == FontProgram::Outlines::Cff2) program.reset();
    return program;
  });
}

library::SourceResult<void> draw_text_item(FrameContext& fc, const library::TextItem& text, Surface& surface,
                                           ExportContext& ctx) {
  // 1. Font: one writer font per engine font and export.
  utils::Hash128 key = font_key(text.font);
  auto found = ctx.font_table.find(key);
  std::uint32_t font = 0;
  if (found != ctx.font_table.end()) {
    font = found->second;
  } else {
    std::shared_ptr<const FontProgram> program = convert_font(text.font);
    if (!program) {
      return support::err(library::error_at(
          library::kDetachedSpan,
          library::Str("failed to process " + font_description(std::string_view(text.font.info().family)))));
    }
    font = ctx.writer->add_font(std::move(program));
    ctx.font_table.emplace(key, font);
    ctx.font_origins.emplace(font, text.font.info().family);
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
  if (ctx.tags) {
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
  if (auto* c = std::get_if<Color>(&fill.paint)) {
    Color color = *c;
    color.alpha = fill.opacity / 255.0f;
    surface.set_fill(color, FillRule::NonZero);
  } else {
    surface.set_fill_gradient(std::get<std::shared_ptr<const Gradient>>(fill.paint), fill.opacity / 255.0f);
  }
  if (stroke) {
    surface.set_stroke(*stroke);
  } else {
    surface.clear_stroke();
  }
  surface.draw_glyphs(font, glyphs, std::string_view(text.text), narrow_to_f32(text.size / kUnitsPerPoint));
  surface.pop();
  if (span) surface.end_content_run();
  return {};
}

}  // namespace orvel::pdf
