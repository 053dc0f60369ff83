/*
 * Walks the tree of math items and turns it into a flat list of fragments. Layout functions push
 * onto the context's shared list, and a caller that wants the result of one item notes the list's
 * length, lays the item out and takes off what was added. This nests, because each level removes
 * only its own tail. Items are dispatched by kind, and the construct layouts call back into the
 * context for their parts. The context's fonts work as a stack too: a child with other font
 * families gets its font pushed for the time of its layout.
 */
#include "orvel-layout/math/context.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>

#include "orvel-layout/math/constructs.h"
#include "orvel-layout/math/content.h"
#include "orvel-layout/math/equation.h"
#include "orvel-layout/math/glyph.h"
#include "orvel-layout/math/run.h"
#include "orvel-layout/math/text.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/math/ir/item.h"
#include "orvel-library/text/math_constants.h"
#include "orvel-library/text/regex.h"
#include "orvel-library/text/shaping.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {

using namespace library;
using namespace library::math;

namespace {

using Kind = MathIrKind::Kind;

// The chain's scaled font size: the text size with the math size's scale.
double scaled_font_size(const StyleChain& styles) { return resolve_font_size(styles); }

// Patterns are compared by their text when the regex objects differ, so equal coverages built
// separately still count as the same.
bool same_coverage(const std::optional<FontCoverage>& a, const std::optional<FontCoverage>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->kind != b->kind) return false;
  if (a->regex.get() == b->regex.get()) return true;
  return a->regex && b->regex && a->regex->pattern() == b->regex->pattern();
}

// The order of the families matters as well as their names and coverage, since a different order
// can choose a different font.
bool same_families(std::span<const FontFamily> a, std::span<const FontFamily> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || !same_coverage(a[i].covers, b[i].covers)) return false;
  return true;
}

// Overwrites the metrics a wrapping frame fragment takes from its content.
void inherit_inner_metrics(FrameFragment& outer, const MathFragment& inner) {
  switch (inner.kind()) {
    case MathFragment::Kind::Glyph:
    case MathFragment::Kind::Frame:
      outer.italics_correction = inner.italics_correction();
      outer.accent_attach = inner.accent_attach();
      break;
    case MathFragment::Kind::Spacing:
      outer.italics_correction = 0;
      outer.accent_attach = AccentAttach{inner.width() / 2, inner.width() / 2};
      break;
    case MathFragment::Kind::Tag:
      outer.italics_correction = 0;
      outer.accent_attach = AccentAttach{};
      break;
  }
}

// A run used as one component becomes a single frame. Calling layout_into_fragment with the same
// item doesn't loop back here, because lay_out_children goes through a run's children and never
// dispatches the run itself.
SourceResult<void> layout_run_kind(MathContext& ctx, MathIrItem& item,
                                   const MathComponent& component) {
  LW_TRY(MathFragment inner, ctx.layout_into_fragment(item, component.styles));
  FrameFragment metrics;
  // The metrics are set aside in a spare fragment, because inner is moved away in the next step
  // and make_frame_fragment fills in its own values.
  inherit_inner_metrics(metrics, inner);
  FrameFragment outer = make_frame_fragment(std::move(inner).into_frame(), component.size,
                                            component.cls, component.styles);
  outer.italics_correction = metrics.italics_correction;
  outer.accent_attach = metrics.accent_attach;
  ctx.push_fragment(MathFragment::frame(std::move(outer)));
  return {};
}

SourceResult<void> layout_lines_kind(MathContext& ctx, LinesItem& lines,
                                     const MathComponent& component) {
  LW_TRY(EquationBuilder builder, layout_lines(lines.rows, ctx, component.styles));
  Frame frame = build_rows_frame(std::move(builder), false);
  // Lines on the axis have their middle placed at axis height: for a frame 30 high and an axis of
  // 2.5 the baseline is 17.5. This branch needs a current font.
  if (lines.on_axis) {
    const double axis = finite_product(
        font_math_constants(ctx.current_font()->font()).axis_height,
        scaled_font_size(component.styles));
    frame.baseline = finite_sum(frame.size.y / 2, axis);
  }
  ctx.push_fragment(MathFragment::frame(
      make_frame_fragment(std::move(frame), component.size, component.cls, component.styles)));
  return {};
}

// Hands a component to the layout of its kind, with the component's own styles and not those of
// the item around it. The item must be a component. Number and glyph layouts report no result, so
// success is returned for them here.
SourceResult<void> dispatch(MathContext& ctx, MathIrItem& item) {
  MathComponent& c = item.component();
  const StyleChain& styles = c.styles;
  const MathHeader& header = c;
  switch (c.kind.kind()) {
    case Kind::Run: return layout_run_kind(ctx, item, c);
    case Kind::Lines: return layout_lines_kind(ctx, c.kind.lines(), c);
    case Kind::Radical: return layout_radical(c.kind.radical(), ctx, styles, header);
    case Kind::Fenced: return layout_fenced(c.kind.fenced(), ctx, styles, header);
    case Kind::Fraction: return layout_fraction(c.kind.fraction(), ctx, styles, header);
    case Kind::SkewedFraction:
      return layout_skewed_fraction(c.kind.skewed_fraction(), ctx, styles, header);
    case Kind::Table: return layout_table(c.kind.table(), ctx, styles, header);
    case Kind::Scripts: return layout_scripts(c.kind.scripts(), ctx, styles, header);
    case Kind::Accent: return layout_accent(c.kind.accent(), ctx, styles, header);
    case Kind::Cancel: return layout_cancel(c.kind.cancel(), ctx, styles, header);
    case Kind::Line: return layout_line(c.kind.line(), ctx, styles, header);
    case Kind::Primes: return layout_primes(c.kind.primes(), ctx, styles, header);
    case Kind::Text: return layout_text(c.kind.text(), ctx, styles, header);
    case Kind::Number: layout_number(c.kind.number(), ctx, styles, header); return {};
    case Kind::Glyph:
      lay_out_glyph_item(ctx, c.kind.glyph(), styles, c.span, c.size, c.cls);
      return {};
    case Kind::BoxContent: {
      const ContentItem& content = c.kind.content();
      return lay_out_math_box(ctx, *content.content, content.locator, styles, c.size, c.cls);
    }
    // Leaves a warning and pushes no fragment, so the element takes up no room.
    case Kind::HtmlElement: warn_mathml_ignored(ctx.engine, c.span); return {};
    case Kind::External: {
      const ContentItem& content = c.kind.content();
      return lay_out_math_content(ctx, ContentValue{*content.content}, content.locator, styles,
                                  c.size, c.cls);
    }
  }
  return {};
}

}  // namespace

// Pushes one item's fragments, together with the spacing set around a component. Spacing, spaces
// and tags become a fragment directly; components go through the dispatch.
SourceResult<void> MathContext::layout_item(MathIrItem& item, const StyleChain& styles) {
  switch (item.variant()) {
    case MathIrItem::Variant::Spacing:
      push_fragment(MathFragment::spacing(finite_or_zero(item.spacing().width())));
      return {};
    case MathIrItem::Variant::Space: {
      // The font gives the space's width in ems, so it is scaled by the font size of the styles
      // passed in.
      const double advance = font_math_constants(current_font()->font()).space_width;
      push_fragment(MathFragment::spacing(finite_product(advance, resolve_font_size(styles))));
      return {};
    }
    case MathIrItem::Variant::Tag: push_fragment(MathFragment::tag(item.tag())); return {};
    case MathIrItem::Variant::Component: break;
  }
  const MathComponent& c = item.component();
  // The side spacings are in ems of the component's own size: 0.25 at 12 pt gives 3 pt. Zero
  // spacing adds no fragment, which matters to layout_into_fragment, where a lone fragment is
  // passed on unwrapped. Suppression affects the left side only.
  if (c.lspace && !c.suppress_lspace && *c.lspace != 0)
    push_fragment(MathFragment::spacing(finite_product(*c.lspace, scaled_font_size(c.styles))));
  LW_TRY_VOID(dispatch(*this, item));
  if (c.rspace && *c.rspace != 0)
    push_fragment(MathFragment::spacing(finite_product(*c.rspace, scaled_font_size(c.styles))));
  return {};
}

namespace {

// Lays the item's children (or the item) out at the end of the context's
// fragments; returns where they start.
SourceResult<size_t> lay_out_children(MathContext& ctx, MathIrItem& item,
                                      const StyleChain& styles) {
  // The list may already hold fragments of outer items, so this index, not zero, marks where the
  // new ones begin.
  const size_t start = ctx.fragments.size();
  MathComponent* own = item.as_component();
  const StyleChain& chain = own ? own->styles : styles;
  // Children mostly share the item's chain link, which needs no lookup;
  // the item's families are read once a child's chain differs.
  std::optional<std::span<const FontFamily>> families0;
  auto same_families_as_item = [&](const StyleChain& s) {
    // Same link, length and outer chain mean the same styles, so the font lists need not be
    // resolved.
    if (s.begin() == chain.begin() && s.size() == chain.size() && s.outer() == chain.outer())
      return true;
    if (!families0) families0 = resolve_font_list(chain).list;
    return same_families(resolve_font_list(s).list, *families0);
  };

  auto one = [&](MathIrItem& child) -> SourceResult<void> {
    MathComponent* c = child.as_component();
    if (!c || same_families_as_item(c->styles)) return ctx.layout_item(child, chain);
    // The child's families differ, so its math font is looked up and becomes the current one while
    // the child is laid out.
    LW_TRY(Rc<const FontInstance> font, find_math_font(ctx.engine, c->styles, c->span));
    // The child's chain gains the new font's script percentages for the
    // time of its layout; the item keeps its own chain afterwards.
    const Styles extension{script_scale_style(*font)};
    const StyleChain saved = c->styles;
    c->styles = saved.chain(extension);
    ctx.fonts.push_back(std::move(font));
    // The result is kept and not returned at once on failure, so that the font is popped and the
    // child's styles are put back in either case. An early return here would leave the wrong
    // current font for the items that follow.
    SourceResult<void> laid = ctx.layout_item(child, chain);
    ctx.fonts.pop_back();
    c->styles = saved;
    return laid;
  };

  // A run's children are laid out one by one into the same list, so the caller sees them as
  // separate fragments. Any other item is treated as its own single child.
  if (own && own->kind.kind() == Kind::Run) {
    for (MathIrItem& child : own->kind.run()) {
      LW_TRY_VOID(one(child));
    }
  } else {
    LW_TRY_VOID(one(item));
  }
  return start;
}

// The fragments from `start` on, moved out of the list.
std::vector<MathFragment> take_from(std::vector<MathFragment>& fragments, size_t start) {
  std::vector<MathFragment> run;
  run.reserve(fragments.size() - start);
  std::move(fragments.begin() + static_cast<std::ptrdiff_t>(start), fragments.end(),
            std::back_inserter(run));
  fragments.erase(fragments.begin() + static_cast<std::ptrdiff_t>(start), fragments.end());
  return run;
}

}  // namespace

// Gives back the item's fragments as they are, for callers that arrange them on their own.
SourceResult<std::vector<MathFragment>> MathContext::layout_into_run(MathIrItem& item,
                                                                     const StyleChain& styles) {
  LW_TRY(const size_t start, lay_out_children(*this, item, styles));
  return take_from(fragments, start);
}

// Gives back exactly one fragment, whatever the item produced. A lone fragment is returned
// unchanged and so keeps its kind and metrics, a glyph staying a glyph. No fragments or several
// are set on a line and wrapped in a frame.
SourceResult<MathFragment> MathContext::layout_into_fragment(MathIrItem& item,
                                                             const StyleChain& styles) {
  LW_TRY(const size_t start, lay_out_children(*this, item, styles));
  // A single fragment comes straight off the list, without a run to hold
  // it, into the result that is returned as it is.
  if (fragments.size() == start + 1) {
    SourceResult<MathFragment> only(std::move(fragments.back()));
    fragments.pop_back();
    return only;
  }
  std::vector<MathFragment> run = take_from(fragments, start);
  const MathComponent* own = item.as_component();
  const StyleChain& chain = own ? own->styles : styles;
  // Must be asked before the run is moved into the line frame. The answer is then stored on the
  // wrapping fragment, which can't tell it from the frame.
  const bool text_like = is_text_like(run);
  const MathHeader header = math_style_of_chain(chain, std::nullopt, kDetachedSpan);
  FrameFragment f = make_frame_fragment(run_line_frame(std::move(run)), header.size, header.cls,
                                        chain);
  f.text_like = text_like;
  return MathFragment::frame(std::move(f));
}

}  // namespace orvel::layout::math
