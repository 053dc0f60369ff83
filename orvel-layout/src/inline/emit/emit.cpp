// Glyph emission: measuring, runs, justification per glyph, paints and the
// modifiers of one text item.
#include "orvel-layout/inline/emit.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/inline/font_select.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_edge.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

// The largest value a 16-bit glyph field can hold, kept in 64 bits so that saturate16 compares
// before it narrows.
constexpr uint64_t kU16Max = 0xFFFF;

using utils::finite_or_zero;

// Cuts to the limit instead of wrapping: 70000 becomes 65535, where a bare cast would give 4464.
uint16_t saturate16(uint64_t v) { return static_cast<uint16_t>(std::min(v, kU16Max)); }

TextEdgeMetrics edge_metrics(const FontMetrics& m) {
  return {m.units_per_em, m.ascender, m.cap_height, m.x_height, m.descender};
}

// The edges of a text without glyphs: the first font of its families the
// world has, with nothing for "bounds" to measure.
TextEdges empty_text_edges(EngineContext& engine, const ShapedText& text, double size,
                           const TopEdge& top, const BottomEdge& bottom) {
  const FontVariations variations = text_variations_in(text.styles);
  for (const FontFamily& family : text_font_in(text.styles)) {
    Rc<const FontInstance> font =
        select_family_font(engine, text.variant, size, variations, family);
    if (!font) continue;
    return resolve_text_edge(font->font(), edge_metrics(font->metrics), top, bottom, size,
                             TextEdgeBounds::zero());
  }
  // None of the families has a font, so the text gets default edges instead of an error.
  return {};
}


// How far a link area reaches above and below its line: half the leading,
// so that the areas of neighbouring lines meet.
LinkExtension link_extension(const StyleChain& styles) {
  static const ParElem kUnset{};
  auto leading = field_get_or_style<&ParElem::leading>(kUnset, styles);
  // Without a leading, 0.65 em stands in: for 10 pt text that is 6.5 pt, so the area reaches 3.25
  // pt past the line on either side.
  const double l = leading ? resolve_abs_em(*leading, styles) : resolve_em(0.65, styles);
  const double half = finite_or_zero(l / 2);
  return {{0, half}, {0, half}};
}

// What glyphs must share to go into one text item: the item has a single font and size and is
// placed at a single height. A change in one of the three starts a new item.
struct RunKey {
  uint16_t font;
  double y_offset, size;
  bool operator==(const RunKey&) const = default;
};

}  // namespace

// Resolves the text's stroke to fixed values. Both an explicit none and a value that yields no
// stroke on casting mean that the glyphs are not outlined.
std::optional<FixedStroke> text_fixed_stroke(const StyleChain& styles) {
  Value v = text_stroke_in(styles);
  if (v.is(ValueKind::None)) return std::nullopt;
  auto stroke = cast_stroke(std::move(v));
  if (!stroke) return std::nullopt;
  return fix_stroke(resolve_stroke(*stroke, styles));
}

uint16_t saturated_span_offset(uint64_t offset_in_span, uint64_t property) {
  // Both may be large: add in 64 bits without wrapping, then cut once.
  const uint64_t sum =
      offset_in_span > UINT64_MAX - property ? UINT64_MAX : offset_in_span + property;
  return saturate16(sum);
}

// Works in two passes. The first walks only the window of glyphs and finds the frame's edges and
// natural width; the second walks all glyphs of the text, cuts them into runs and pushes one text
// item per run. A negative `ratio` scales each glyph's shrinkability and a positive one its
// stretchability, while `extra` is a length added to every justifiable glyph in the window.
Frame emit_shaped_glyphs(EngineContext& engine, const ShapedText& text, const SpanMap& spans,
                         double ratio, double extra) {
  const StyleChain& styles = text.styles;
  const double font_size = text_size_in(styles);
  const TopEdge top_edge = text_get<TopEdge>(styles, text_field::kTopEdge, TopEdgeMetric::CapHeight);
  const BottomEdge bottom_edge =
      text_get<BottomEdge>(styles, text_field::kBottomEdge, BottomEdgeMetric::Baseline);

  std::span<const ShapedGlyph> window = text.glyphs();
  // The edges start at zero and only grow by max, so glyphs whose edges are negative cannot pull
  // the frame below zero height.
  double top = 0, bottom = 0, width = 0;
  if (window.empty()) {
    TextEdges e = empty_text_edges(engine, text, font_size, top_edge, bottom_edge);
    top = e.top;
    bottom = e.bottom;
  }
  // Edges that are font metrics or lengths are one answer per font; only
  // "bounds" asks each glyph.
  auto is_bounds = [](const auto& edge, auto bounds) {
    const auto* metric = std::get_if<decltype(bounds)>(&edge);
    return metric && *metric == bounds;
  };
  const bool per_glyph = is_bounds(top_edge, TopEdgeMetric::Bounds) ||
                         is_bounds(bottom_edge, BottomEdgeMetric::Bounds);
  // Remembers only the latest font. Fonts in the order A, B, A are measured three times, which
  // costs time but cannot change a maximum.
  std::optional<uint16_t> measured_font;
  for (const ShapedGlyph& g : window) {
    // Summed before the skip below, since every glyph adds to the width even when its font is
    // already measured. Advances are in em, hence the factor of the glyph's size.
    width += finite_or_zero(g.x_advance * g.size);
    if (!per_glyph && measured_font == g.font) continue;
    measured_font = g.font;
    const FontInstance& font = text.font_of(g);
    TextEdges e = resolve_text_edge(font.font(), edge_metrics(font.metrics), top_edge,
                                    bottom_edge, font_size, TextEdgeBounds::of_glyph(g.glyph_id));
    support::expect(!std::isnan(e.top) && !std::isnan(e.bottom), "float is NaN");
    top = std::max(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  support::expect(std::isfinite(top + bottom), "assertion failed: size.is_finite()");

  const Length baseline = text_get<Length>(styles, text_field::kBaseline, Length{});
  // The absolute and the em part add up: 1 pt + 0.1 em at size 10 shifts by 2 pt. The shift is
  // added to y, which grows downwards, so a positive one lowers the text.
  const double shift = finite_or_zero(baseline.abs + finite_or_zero(baseline.em * font_size));
  const Decorations decorations = text_decorations_in(styles);
  const Paint fill = text_fill_in(styles);
  const std::optional<FixedStroke> stroke = text_fixed_stroke(styles);
  const uint64_t span_property = text_get<SpanOffset>(styles, text_field::kSpanOffset, {}).v;
  const Str lang(std::string(text.lang.text()));
  std::optional<Str> region;
  if (text.region) region = Str(std::string(text.region->text()));

  // The width starts at zero and collects only the justification changes in the loop; the natural
  // width joins it at the end.
  Frame frame(Size{0, top + bottom});
  frame.baseline = top;

  size_t window_start = 0;
  // The window's place within all glyphs is needed because glyphs outside it are still emitted,
  // but take no part in justification.
  std::span<const ShapedGlyph> all = text.glyphs_of_text(&window_start);
  const size_t window_end = window_start + window.size();
  double x = 0;
  SpanMap::Cursor span_cursor(spans);
  for (size_t i = 0; i < all.size();) {
    const RunKey key{all[i].font, all[i].y_offset, all[i].size};
    // A NaN is unequal even to itself and would break the grouping by key, so it is ruled out
    // first.
    support::expect(!std::isnan(key.y_offset) && !std::isnan(key.size), "float is NaN");
    size_t j = i + 1;
    while (j < all.size() && RunKey{all[j].font, all[j].y_offset, all[j].size} == key) ++j;

    // The byte range is taken over the whole run, not from its first and last glyph, because
    // right-to-left glyphs run against the text. Ranges 4-6, 2-4, 0-2 give 0 to 6.
    uint32_t lo = all[i].range_start, hi = all[i].range_end;
    for (size_t k = i; k < j; ++k) {
      lo = std::min(lo, all[k].range_start);
      hi = std::max(hi, all[k].range_end);
    }
    // Neither bound may fall before the text's base, nor the end before the start: the unsigned
    // subtractions for substr below would wrap.
    lo = std::max<uint32_t>(lo, static_cast<uint32_t>(text.base));
    hi = std::max(hi, lo);

    const FontInstance& font = text.font_of(all[i]);
    Rc<TextItem> item = make_rc<TextItem>(font.font());
    item->size = key.size;
    item->lang = lang;
    item->region = region;
    item->fill = fill;
    item->stroke = stroke;
    item->text = Str(std::string(text.text.substr(lo - text.base, hi - lo)));
    item->glyphs.reserve(j - i);
    double advances = 0;
    for (size_t k = i; k < j; ++k) {
      const ShapedGlyph& g = all[k];
      // Filled in place: a glyph assembled aside and copied in stalled on
      // reading back its own just-written fields.
      Glyph& out = item->glyphs.emplace_back();
      out.id = g.glyph_id;
      // Glyphs outside the window keep their id, range and span, but their advance and offset stay
      // at the defaults.
      if (k >= window_start && k < window_end) {
        const Adjustability& a = g.adjustability;
        const bool shrink = ratio < 0;
        // Shrink amounts are stored as positive numbers and the sign comes from the ratio: -0.5
        // with a shrink_left of 0.2 gives -0.1 em.
        const double left = ratio * (shrink ? a.shrink_left : a.stretch_left);
        double right = ratio * (shrink ? a.shrink_right : a.stretch_right);
        // `extra` is a length but advances are in em, so 2 pt at size 10 adds 0.2 em. A size of
        // zero would make the quotient infinite or NaN, which becomes zero.
        if (g.is_justifiable) right += finite_or_zero(extra / key.size);
        out.x_advance = g.x_advance + left + right;
        // The left share goes into the offset as well as the advance, so the glyph itself moves
        // over and the space opens or closes before it; the right share only moves what follows.
        out.x_offset = g.x_offset + left;
        frame.size.x += finite_or_zero((left + right) * g.size);
      }
      // Ranges are relative to the item's own text: in a run starting at byte 100, a glyph at 103
      // to 105 gets 3 to 5.
      out.range_start = saturate16(g.range_start - lo);
      out.range_end = saturate16(g.range_end - lo);
      auto [span, offset] = span_cursor.span_at(g.range_start);
      out.span = span;
      // A detached span points to no source, so an offset into it would mean nothing.
      out.span_offset = span == kDetachedSpan ? 0 : saturated_span_offset(offset, span_property);
      advances += out.x_advance;
    }
    const double item_width = finite_or_zero(advances * key.size);
    const Point pos{x, top + shift - key.y_offset * font_size};
    push_frame_item(frame, pos, FrameItem::text(item));
    for (size_t d = 0; d < decorations.size(); ++d)
      draw_decoration(frame, decorations[d], *item, item_width, shift, pos, styles, font);
    x += item_width;
    i = j;
  }
  // Natural width plus justification: 100 pt of advances with 5 pt of stretching gives 105.
  frame.size.x = finite_or_zero(frame.size.x + width);
  support::expect(size_is_finite(frame.size), "assertion failed: size.is_finite()");

  LinkAndHide modifiers = link_and_hide_state_in(styles);
  if (modifiers.link || modifiers.hidden)
    apply_link_and_hide(frame, modifiers, link_extension(styles));
  return frame;
}

}  // namespace orvel::layout
