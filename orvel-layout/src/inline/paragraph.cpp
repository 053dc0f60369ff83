// The paragraph entry: configuration, collection, preparation, lines and
// their commit.
#include "orvel-layout/inline/paragraph.h"

#include <cmath>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout {

using namespace library;

namespace {

// One line: its byte range and the part of it that is trimmed (the break
// that ends it).
struct PlainLine {
  size_t start = 0, end = 0, trimmed = 0;
};

bool is_mandatory_break(std::string_view text, size_t i, size_t* len) {
  if (text[i] == '\n') {
    *len = 1;
    return true;
  }
  if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029") {
    *len = 3;
    return true;
  }
  return false;
}

// Until line breaking is wired in, a paragraph breaks at its explicit
// breaks only: one line per line break, and at least one line.
std::vector<PlainLine> lines_at_explicit_breaks(const Preparation& prep) {
  std::vector<PlainLine> lines;
  std::string_view text = prep.view();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t len = 0;
    if (!is_mandatory_break(text, i, &len)) continue;
    lines.push_back({start, i + len, i});
    start = i + len;
    i += len - 1;
  }
  if (start < text.size() || lines.empty()) lines.push_back({start, text.size(), text.size()});
  return lines;
}

double item_width(const ParItem& item) {
  switch (item.kind()) {
    case ParItem::Kind::Text: return item.as_text()->width();
    case ParItem::Kind::Spacing: return item.as_spacing()->amount;
    case ParItem::Kind::Frame: return item.as_frame()->size.x;
    default: return 0;
  }
}

struct BuiltLine {
  std::vector<LineItem> items;
  std::optional<ShapedText> fallback;
  double width = 0;
  double fr = 0;
};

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
std::pair<double, double> line_metrics(const BuiltLine& line, const Preparation& prep) {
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

SourceResult<Frame> commit_line(const BuiltLine& line, const Preparation& prep, double width) {
  auto [height, baseline] = line_metrics(line, prep);
  Frame frame(Size{width, height});
  frame.baseline = baseline;
  double free = width - line.width;
  double x = 0;
  if (std::isfinite(free) && free > 0 && line.fr == 0) {
    if (prep.config->align == 1) x = free / 2;
    if (prep.config->align == 2) x = free;
  }
  double fr_share = line.fr > 0 && std::isfinite(free) ? std::max(0.0, free) / line.fr : 0;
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
  std::vector<BuiltLine> lines;
  for (const PlainLine& l : lines_at_explicit_breaks(prep)) {
    BuiltLine line;
    reshape_slice(engine, prep, l.start, l.end, Trim{l.trimmed, l.end}, line.items,
                  line.fallback, prep.config->dir == Dir::Rtl && !prep.bidi);
    for (const LineItem& li : line.items) {
      line.width += item_width(li.item());
      if (const FrSpacingItem* fr = li.item().as_fr_spacing()) line.fr += fr->fr;
    }
    lines.push_back(std::move(line));
  }
  const ParagraphConfig& config = *prep.config;
  double width;
  bool fr = false;
  double widest = 0;
  for (const BuiltLine& l : lines) {
    fr = fr || l.fr != 0;
    support::expect(!std::isnan(l.width), "float is NaN");
    widest = std::max(widest, l.width);
  }
  if (std::isfinite(region.x) && (expand || fr))
    width = region.x;
  else
    width = std::min(region.x, config.hanging_indent + widest);

  std::vector<Frame> frames;
  frames.reserve(4);
  for (const BuiltLine& l : lines) {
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
