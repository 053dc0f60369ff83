// Line commit: remaining space, hanging punctuation, justification, item
// frames in visual order and their placement by alignment.
#include "orvel-layout/inline/commit.h"

#include <algorithm>
#include <cmath>

#include "orvel-layout/inline/box.h"
#include "orvel-layout/inline/emit.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/layout/engine_locator.h"
#include "orvel-library/model/par_line_marker.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"
#include "support/expect.h"

namespace orvel::layout {

using namespace library;

namespace {

// Turns one broken line into a finished frame. commit_line works out the free width, adds what
// punctuation may hang out, lets justify spend the rest on the glyphs, and then walks the items
// with a running offset. Fractional spacings divide whatever is left, and alignment shifts the
// result by any remainder. These steps share the remaining width and so must keep this order. Sums
// pass through here so that a NaN, for instance from infinity minus infinity, becomes zero rather
// than spreading to every later position.
double nan_zero(double v) { return std::isnan(v) ? 0 : v; }
using utils::finite_or_zero;

// A child frame with its position before alignment and the index that decides its order in the
// finished frame.
struct Placed {
  double x = 0;
  size_t index = 0;
  Frame frame;
};

const ParItem* first_non_tag(const InlineLine& line, bool from_end) {
  const size_t n = line.items.size();
  for (size_t k = 0; k < n; ++k) {
    const ParItem& item = line.items[from_end ? n - 1 - k : k].item();
    // Tags take up no width, so one at the edge must not keep the punctuation next to it from
    // hanging.
    if (item.kind() != ParItem::Kind::Tag) return &item;
  }
  return nullptr;
}

// How much the punctuation at one end of the line may hang out: only the
// glyph at the end of the text's own direction, and never a lone glyph.
double hanging_amount(const InlineLine& line, bool at_end) {
  const ParItem* item = first_non_tag(line, at_end);
  const ShapedText* text = item ? item->as_text() : nullptr;
  if (!text || text->glyph_count() == 0) return 0;
  if (text->dir != (at_end ? Dir::Ltr : Dir::Rtl)) return 0;
  if (!text_get<bool>(text->styles, text_field::kOverhang, true)) return 0;
  if (line.items.size() <= 1 && text->glyph_count() <= 1) return 0;
  const ShapedGlyph& g = at_end ? text->glyphs().back() : text->glyphs().front();
  // A full stop with an advance of 0.25em at size 10 hangs out by 0.8 * 0.25 * 10 = 2.
  return finite_or_zero(overhang_fraction(g.c) * g.x_advance * g.size);
}

struct Adjust {
  double ratio = 0, extra = 0;
};

Adjust justify(const InlineLine& line, double& remaining, double fr, bool justified) {
  double shrink = 0, stretch = 0;
  for (const LineItem& entry : line.items)
    if (const ShapedText* t = entry.item().as_text())
      for (const ShapedGlyph& g : t->glyphs()) {
        const Adjustability& a = g.adjustability;
        // Adjustabilities are relative to the font size, so each is scaled by its own glyph's size
        // before summing.
        shrink = nan_zero(shrink + finite_or_zero((a.shrink_left + a.shrink_right) * g.size));
        stretch = nan_zero(stretch + finite_or_zero((a.stretch_left + a.stretch_right) * g.size));
      }
  Adjust out;
  // An overfull line is shrunk whether or not it is justified. With -3 remaining and 10 of shrink
  // the ratio is -0.3 and nothing is left; with -12 the ratio stops at -1 and the line stays 2 too
  // wide.
  if (remaining < 0 && shrink > 0) {
    out.ratio = std::max(remaining / shrink, -1.0);
    remaining = std::min(nan_zero(remaining + shrink), 0.0);
  } else if (justified && fr == 0) {
    if (stretch > 0) {
      // Stretch is used up first and the rest is spread evenly over the justifiable glyphs. With
      // 12 remaining, 8 of stretch and 4 justifiables, the ratio is 1 and each gets (12 - 8) / 4 =
      // 1 extra.
      out.ratio = std::min(remaining / stretch, 1.0);
      remaining = std::max(nan_zero(remaining - stretch), 0.0);
    }
    const size_t justifiables = count_justifiables(line.items);
    if (justifiables > 0 && remaining > 0) {
      out.extra = remaining / static_cast<double>(justifiables);
      remaining = 0;
    }
  }
  return out;
}

// With line numbering on, every line starts with the tags of a fresh
// marker, located from the paragraph's locator by the marker's hash.
void push_line_number_tags(Frame& frame, const ParagraphConfig& config, SplitLocator& locator,
                           EngineContext& engine, double top) {
  if (!config.line_number_marker) return;
  const ParLineMarker& m = *config.line_number_marker;
  ParLineMarkerElem elem;
  elem.numbering = m.numbering;
  elem.number_align = m.number_align;
  elem.number_margin = m.number_margin;
  elem.number_clearance = m.number_clearance;
  Value marker = make_content(std::move(elem));
  utils::Hasher h;
  hash_content(h, marker.as_content());
  // The key is hashed before the location is set, because the location is itself derived from the
  // key. The end tag below repeats both.
  const Hash128 key = h.finish();
  const Location location = locator_next_location_in(locator, engine, key, marker.span());
  content_set_location(marker, location);
  push_frame_item(frame, Point{0, top},
                  FrameItem::tag(make_rc<TagItem>(
                      Tag{Tag::Kind::Start, true, false, std::move(marker), {}, {}})));
  push_frame_item(frame, Point{0, top},
                  FrameItem::tag(make_rc<TagItem>(
                      Tag{Tag::Kind::End, true, false, {}, location, key})));
}

}  // namespace

double overhang_fraction(char32_t c) {
  switch (c) {
    case U',': case U'.': return 0.8;
    case U'-': case U'\u00AD': return 0.55;
    case U':': case U';': return 0.3;
    case U'\u060C': case U'\u06D4': return 0.4;
    case U'\u2013': case U'\u2014': return 0.2;
    default: return 0;
  }
}

SourceResult<Frame> commit_line(EngineContext& engine, const Preparation& prep,
                                const InlineLine& line, double width, double region_height,
                                SplitLocator& locator) {
  const ParagraphConfig& config = *prep.config;
  // The hanging indent narrows each line, the first included; there the negative spacing added
  // during collection has already made line.width smaller by the same amount.
  double remaining = nan_zero(nan_zero(width - line.width) - config.hanging_indent);
  // Right to left, the indent is part of the line's width already.
  double offset = config.dir == Dir::Ltr ? config.hanging_indent : 0;

  const double left_hang = hanging_amount(line, false);
  // A hang on the left moves the start beyond the edge, while one on the right only adds room. A
  // line of 98 in a width of 100 with a right hang of 2 has 4 remaining.
  offset = nan_zero(offset - left_hang);
  remaining = nan_zero(remaining + left_hang);
  remaining = nan_zero(remaining + hanging_amount(line, true));

  double fr = 0;
  for (const LineItem& entry : line.items)
    if (const FrSpacingItem* f = entry.item().as_fr_spacing()) fr = nan_zero(fr + f->fr);
  // Also updates the remaining width, which the fractional shares and the alignment read
  // afterwards.
  const Adjust adjust = justify(line, remaining, fr, line.justify);

  std::vector<Placed> placed;
  placed.reserve(line.items.size());
  double top = 0, bottom = 0;
  // Records the frame at the current offset and returns its width; advancing is left to the
  // caller. It also gathers the greatest extent above and below the baseline: heights 10 with
  // baseline 8 and 6 without a baseline give a top of 8 and a bottom of 2.
  auto place = [&](size_t index, Frame frame) {
    const double height = frame.size.y;
    const double baseline = frame.baseline.value_or(height);
    support::expect(!std::isnan(baseline) && !std::isnan(height - baseline), "float is NaN");
    top = std::max(top, baseline);
    bottom = std::max(bottom, height - baseline);
    const double w = frame.size.x;
    placed.push_back(Placed{offset, index, std::move(frame)});
    return w;
  };
  for (const LineItem& entry : line.items) {
    const ParItem& item = entry.item();
    switch (item.kind()) {
      case ParItem::Kind::Text: {
        Frame f = emit_shaped_glyphs(engine, *item.as_text(), prep.spans, adjust.ratio,
                                     adjust.extra);
        offset = nan_zero(offset + place(entry.index, std::move(f)));
        break;
      }
      case ParItem::Kind::Spacing:
        offset = nan_zero(offset + item.as_spacing()->amount);
        break;
      case ParItem::Kind::FrSpacing: {
        const FrSpacingItem& f = *item.as_fr_spacing();
        // Each item divides the same remaining width, which is why it is cleared only after the
        // loop. Fractions 1 and 2 of 30 get 10 and 20. A sum that cancels to zero gives a
        // non-finite quotient and so a share of zero.
        const double q = f.fr / fr * remaining;
        const double share = std::isfinite(q) && std::isfinite(remaining) ? std::max(q, 0.0) : 0;
        if (!f.box) {
          offset = nan_zero(offset + share);
          break;
        }
        LW_TRY(Frame boxed, lay_out_box_in_line(f.box->box, engine, f.box->locator, f.box->styles,
                                                Size{share, region_height}));
        offset = nan_zero(offset + place(entry.index, std::move(boxed)));
        break;
      }
      case ParItem::Kind::Frame:
        offset = nan_zero(offset + place(entry.index, *item.as_frame()));
        break;
      case ParItem::Kind::Tag: {
        Frame tag_frame(Size{0, 0});
        // A tag travels in an empty frame so that it keeps its place in the sort below; its zero
        // width does not advance the offset.
        push_frame_item(tag_frame, Point{0, 0}, FrameItem::tag(make_rc<TagItem>(*item.as_tag())));
        place(entry.index, std::move(tag_frame));
        break;
      }
      case ParItem::Kind::Skip:
        break;
    }
  }
  // Fractional items have taken the free width, so alignment must not hand it out again.
  if (fr != 0) remaining = 0;

  const Size size{width, top + bottom};
  support::expect(size_is_finite(size), "assertion failed: size.is_finite()");
  Frame frame(size);
  frame.baseline = top;
  push_line_number_tags(frame, config, locator, engine, top);

  // Positions were fixed in visual order above, so sorting by index changes only the order of
  // children within the frame.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.index < b.index; });
  // The codes come from absolute_align. With 30 remaining, a centred line moves by 15 and a
  // right-aligned one by 30.
  const double align = config.align == 1 ? remaining / 2 : config.align == 2 ? remaining : 0;
  for (Placed& p : placed) {
    const double baseline = p.frame.baseline.value_or(p.frame.size.y);
    // Lowers each child by the difference in baselines, so that all of them sit on the line's own.
    push_child_frame(frame, Point{nan_zero(p.x + align), nan_zero(top - baseline)},
                     std::move(p.frame));
  }
  return frame;
}

}  // namespace orvel::layout
