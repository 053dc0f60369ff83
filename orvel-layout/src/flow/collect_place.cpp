/*
 * Checks a place element's alignment, float and scope settings and turns the element into one
 * Placed flow child. The alignment is first reduced to a horizontal value and a vertical kind of
 * auto, none or fixed, and unsupported combinations are refused with an error at the element's
 * span. Only then is the child made in the arena, given its locator and appended, so a refused
 * element adds nothing to the children list.
 */
#include "flow/flow.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout {

using library::PlaceElem;

namespace {

constexpr const char* kFloatHint = "you can enable floating placement with `place(float: true, ..)`";

}  // namespace

SourceResult<std::monostate> collect_place(FlowArena& arena, library::SplitLocator& split,
                                           std::vector<FlowChild>& children,
                                           const library::ContentStylePair& pair) {
  auto ref = pair.content->as_content();
  const auto& elem = static_cast<const PlaceElem&>(*ref.header);
  const StyleChain& styles = pair.styles;
  library::SmartAlignment alignment =
      library::field_get_or_style<&PlaceElem::alignment>(elem, styles)
          .value_or(library::SmartAlignment::of(
              library::Alignment::horizontal(library::HorizontalAlignment::Start)));
  bool parent_scope = library::field_get_or_style<&PlaceElem::scope_>(elem, styles)
                          .value_or(library::PlaceScope::Column) == library::PlaceScope::Parent;
  bool floating = library::field_get_or_style<&PlaceElem::float_>(elem, styles).value_or(false);

  using Y = PlacedChild::YAlign;
  // These values stand for an auto alignment: centered horizontally, with the vertical side left
  // open. The value of y is a real choice only under Y::Fixed.
  FixedAlignment x = FixedAlignment::Center;
  Y y_kind = Y::Auto;
  FixedAlignment y = FixedAlignment::Start;
  if (alignment.custom) {
    const library::Alignment& a = *alignment.custom;
    // An alignment with only a vertical part counts as horizontal start, which is then resolved by
    // the text direction.
    x = fix_halign(a.x().value_or(library::HorizontalAlignment::Start),
                   library::text_dir_in(styles));
    if (a.y()) {
      y_kind = Y::Fixed;
      y = fix_valign(*a.y());
    } else {
      y_kind = Y::None;
    }
  }

  // A floating top or bottom arrives as Y::Fixed and passes, whereas a purely horizontal alignment
  // arrives as Y::None and is refused.
  if (floating && (y_kind == Y::None || (y_kind == Y::Fixed && y == FixedAlignment::Center)))
    return support::err(library::error_at(
        ref.span, library::Str("vertical floating placement must be `auto`, `top`, or `bottom`")));
  if (!floating && y_kind == Y::Auto)
    return support::err(library::hinted_error_at(
        ref.span, library::hinted(
                      library::Str("automatic positioning is only available for floating placement"),
                      library::Str(kFloatHint))));
  if (!floating && parent_scope)
    return support::err(library::hinted_error_at(
        ref.span,
        library::hinted(
            library::Str("parent-scoped positioning is currently only available for floating placement"),
            library::Str(kFloatHint))));

  auto* placed = arena.make<PlacedChild>();
  placed->locator = library::locator_next_key(split, span_key(ref.span));
  placed->clearance = library::resolve_abs_em(
      library::field_get_or_style<&PlaceElem::clearance>(elem, styles).value_or(library::Length{0, 1.5}),
      styles);
  library::Rel dx = library::field_get_or_style<&PlaceElem::dx>(elem, styles).value_or(library::Rel{});
  library::Rel dy = library::field_get_or_style<&PlaceElem::dy>(elem, styles).value_or(library::Rel{});
  // The ratios stay apart from the lengths because no base size is at hand here; the font-relative
  // part is resolved now, while the styles are.
  placed->dx_ratio = dx.ratio.v;
  placed->dx_abs = library::resolve_abs_em(dx.len, styles);
  placed->dy_ratio = dy.ratio.v;
  placed->dy_abs = library::resolve_abs_em(dy.len, styles);
  placed->styles = styles;
  placed->elem = pair.content;
  placed->alignment = alignment.custom;
  placed->y_kind = y_kind;
  placed->align_y = y;
  placed->align_x = x;
  placed->parent_scope = parent_scope;
  placed->float_ = floating;
  FlowChild& child = children.emplace_back();
  child.kind = FlowChild::Kind::Placed;
  // The child holds only a pointer, so the arena must outlive every use of the children.
  child.placed = placed;
  return std::monostate{};
}

}  // namespace orvel::layout
