// The paragraph entry: configuration, collection, preparation, lines and
// their commit.
#include "orvel-layout/inline/paragraph.h"

#include <cmath>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/line.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout {

using namespace library;

namespace {

double item_width(const ParItem& item) {
  switch (item.kind()) {
    case ParItem::Kind::Text: return item.as_text()->width();
    case ParItem::Kind::Spacing: return item.as_spacing()->amount;
    case ParItem::Kind::Frame: return item.as_frame()->size.x;
    default: return 0;
  }
}

double fr_of(const InlineLine& line) {
  double fr = 0;
  for (const LineItem& li : line.items)
    if (const FrSpacingItem* item = li.item().as_fr_spacing()) fr += item->fr;
  return fr;
}

// The glyphs of one text item, one text frame item per run of one font.
void push_text(Frame& frame, const ShapedText& text, double x, double baseline) {
  std::span<const ShapedGlyph> glyphs = text.glyphs();
  for (size_t i = 0; i < glyphs.size();) {
    size_t j = i;
    while (j < glyphs.size() && glyphs[j].font == glyphs[i].font &&
           glyphs[j].size == glyphs[i].size)
      ++j;
    Rc<TextItem> item = make_rc<TextItem>(text.font_of(glyphs[i]).font());
    item->size = glyphs[i].size;
    item->fill = text_fill_in(text.styles);
    item->lang = Str(std::string(text.lang.text()));
    if (text.region) item->region = Str(std::string(text.region->text()));
    item->text = Str(std::string(text.text));
    double width = 0;
    for (size_t k = i; k < j; ++k) {
      const ShapedGlyph& g = glyphs[k];
      Glyph out;
      out.id = g.glyph_id;
      out.x_advance = g.x_advance;
      out.x_offset = g.x_offset;
      out.y_offset = g.y_offset;
      out.range_start = static_cast<uint32_t>(g.range_start - text.base);
      out.range_end = static_cast<uint32_t>(g.range_end - text.base);
      item->glyphs.push_back(out);
      width += g.x_advance * g.size;
    }
    push_frame_item(frame, Point{x, baseline}, FrameItem::text(std::move(item)));
    x += width;
    i = j;
  }
}

// The line's height and baseline: the fonts' ascenders and descenders, or
// the paragraph's font size where the line has no text.
std::pair<double, double> line_metrics(const InlineLine& line, const Preparation& prep) {
  double ascent = 0, descent = 0;
  bool any = false;
  auto take_text = [&](const ShapedText& t) {
    for (const ShapedGlyph& g : t.glyphs()) {
      const FontMetrics& m = t.font_of(g).metrics;
      ascent = std::max(ascent, m.ascender * g.size);
      descent = std::max(descent, -m.descender * g.size);
      any = true;
    }
  };
  for (const LineItem& li : line.items) {
    if (const ShapedText* t = li.item().as_text()) take_text(*t);
    if (const Frame* f = li.item().as_frame()) {
      ascent = std::max(ascent, f->baseline.value_or(f->size.y));
      descent = std::max(descent, f->size.y - f->baseline.value_or(f->size.y));
    }
  }
  if (!any && ascent == 0 && descent == 0) ascent = prep.config->font_size;
  return {ascent + descent, ascent};
}

// Until the full line commit lands: lines placed by alignment, unjustified.
SourceResult<Frame> commit_line(const InlineLine& line, const Preparation& prep, double width) {
  auto [height, baseline] = line_metrics(line, prep);
  Frame frame(Size{width, height});
  frame.baseline = baseline;
  double free = width - line.width;
  double x = 0;
  const double line_fr = fr_of(line);
  if (std::isfinite(free) && free > 0 && line_fr == 0) {
    if (prep.config->align == 1) x = free / 2;
    if (prep.config->align == 2) x = free;
  }
  double fr_share = line_fr > 0 && std::isfinite(free) ? std::max(0.0, free) / line_fr : 0;
  for (const LineItem& li : line.items) {
    const ParItem& item = li.item();
    if (const ShapedText* t = item.as_text()) {
      push_text(frame, *t, x, baseline);
    } else if (const Frame* f = item.as_frame()) {
      push_child_frame(frame, Point{x, baseline - f->baseline.value_or(f->size.y)}, *f);
    } else if (const Tag* tag = item.as_tag()) {
      push_frame_item(frame, Point{x, 0}, FrameItem::tag(make_rc<TagItem>(*tag)));
    } else if (const FrSpacingItem* fr = item.as_fr_spacing()) {
      x += fr->fr * fr_share;
      continue;
    }
    x += item_width(item);
  }
  return frame;
}

SourceResult<std::vector<Frame>> finalize_paragraph(EngineContext& engine,
                                                    const Preparation& prep, Size region,
                                                    bool expand) {
  const ParagraphConfig& config = *prep.config;
  double available = region.x - config.hanging_indent;
  if (std::isnan(available)) available = 0;
  std::vector<InlineLine> lines = break_into_lines(engine, prep, available);
  double width;
  bool fr = false;
  double widest = 0;
  for (const InlineLine& l : lines) {
    fr = fr || fr_of(l) != 0;
    support::expect(!std::isnan(l.width), "float is NaN");
    widest = std::max(widest, l.width);
  }
  if (std::isfinite(region.x) && (expand || fr))
    width = region.x;
  else
    width = std::min(region.x, config.hanging_indent + widest);

  std::vector<Frame> frames;
  frames.reserve(4);
  for (const InlineLine& l : lines) {
    LW_TRY(auto frame, commit_line(l, prep, width));
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace

SourceResult<std::vector<Frame>> lay_out_paragraph(
    EngineContext& engine, std::span<const library::ContentStylePair> children,
    const Locator& locator, const StyleChain& styles, Size region, bool expand,
    ParagraphPosition position, const ParagraphSettings& settings) {
  ParagraphConfig config = configure_paragraph(children, styles, position, settings);
  SplitLocator split(locator);
  LW_TRY(auto collection, collect_inline_items(children, engine, split, config, region));
  Preparation prep = prepare_paragraph_text(engine, config, std::move(collection.text),
                                            collection.segments, std::move(collection.spans));
  return finalize_paragraph(engine, prep, region, expand);
}

}  // namespace orvel::layout
