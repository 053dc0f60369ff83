/*
 * Applies the effects of styles to a frame that is already laid out: a link area, hiding, and the
 * shift of baseline, subscript or superscript. link_and_hide_state_in copies the link and hidden
 * state out of the styles, so apply_link_and_hide needs no style chain. apply_text_shift reads the
 * styles itself and moves the frame's items.
 */
#include "orvel-layout/inline/modifiers.h"

#include <bit>
#include <cmath>

#include "orvel-layout/inline/font_select.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/link.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/shaping.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

using utils::finite_or_zero;
double nan_or_zero(double v) { return std::isnan(v) ? 0 : v; }

void move_items(Frame& frame, Point by) {
  for (FrameEntry& e : frame.items_mut()) e.pos = Point{e.pos.x + by.x, e.pos.y + by.y};
}

}  // namespace

LinkAndHide link_and_hide_state_in(const StyleChain& styles) {
  LinkAndHide m;
  if (const Destination* d = link_current_in(styles)) m.link = *d;
  m.hidden = hide_hidden_in(styles);
  return m;
}

void apply_link_and_hide(Frame& frame, const LinkAndHide& modifiers,
                         const std::optional<LinkExtension>& extension) {
  if (modifiers.link) {
    Rc<LinkItem> link = make_rc<LinkItem>();
    link->dest = *modifiers.link;
    link->area = frame.size;
    Point at;
    if (extension) {
      // A frame 50 wide extended by 2 on the left and 3 on the right gets an area 55 wide, placed
      // at x = -2.
      link->area.x = nan_or_zero(link->area.x + extension->top_left.x + extension->bottom_right.x);
      link->area.y = nan_or_zero(link->area.y + extension->top_left.y + extension->bottom_right.y);
      at = Point{-extension->top_left.x, -extension->top_left.y};
    }
    frame.items_mut().push_back(FrameEntry{at, FrameItem::link(std::move(link))});
  }
  // This runs after the link is added, so the link entry passes through the filter too.
  if (modifiers.hidden && !frame.empty()) retain_frame_tags(frame.items_mut());
}

void apply_text_shift(EngineContext& engine, Frame& frame, const StyleChain& styles) {
  Length baseline = text_get<Length>(styles, text_field::kBaseline, Length{});
  support::expect(!std::isnan(baseline.em), "a text baseline that is a number");
  double b = baseline.abs + finite_or_zero(baseline.em * resolve_font_size(styles));
  double dx = 0, dy = b;
  if (std::optional<ShiftSettings> shift = text_script_shift_in(styles)) {
    double size = text_size_in(styles);
    FontVariant variant = resolve_font_variant(styles);
    FontVariations variations = text_variations_in(styles);
    Rc<const FontInstance> font;
    FontFamilies families = resolve_font_list(styles);
    for (auto list : {families.list, families.fallback}) {
      for (const FontFamily& family : list) {
        // The first family that yields a font wins, with the fallback list tried only after the
        // styles' own list.
        font = select_family_font(engine, variant, size, variations, family);
        if (font) break;
      }
      if (font) break;
    }
    bool sub = shift->kind == ShiftKind::Sub;
    // These defaults hold when no font is found or the font has no metrics of its own for this
    // kind.
    ScriptMetrics metrics = sub ? ScriptMetrics{0.6, 0.6, 0, -0.2} : ScriptMetrics{0.6, 0.6, 0, 0.5};
    if (font) {
      const std::optional<ScriptMetrics>& own =
          sub ? font->metrics.subscript : font->metrics.superscript;
      if (own) metrics = *own;
    }
    double vertical = shift->shift.value_or(metrics.vertical_offset);
    dx = finite_or_zero(metrics.horizontal_offset * size);
    // The offset is subtracted, so a positive one raises the text: 0.5 at size 10 with b = 0 gives
    // dy = -5.
    dy = nan_or_zero(b - finite_or_zero(vertical * size));
  }
  if (dx == 0 && dy == 0) return;
  // A baseline that is set moves along with the items; the frame's size stays as it is.
  if (frame.baseline) frame.baseline = *frame.baseline + dy;
  if (!frame.empty()) move_items(frame, Point{dx, dy});
}

}  // namespace orvel::layout
