/*
 * Resolves a cancelled math element and an HTML element into one component each, appended to
 * `ctx.entries`. The body is resolved first, so an error in it returns before a component is
 * added. For a cancel, the style fields are then reduced to a settings object with font-relative
 * lengths already worked out, and the body moves into the payload beside it.
 */
#include <cmath>
#include <memory>

#include "compound.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/ir/cancel_settings.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library::math {

SourceResult<void> resolve_cancel(MathResolveContext& ctx, const Value& elem,
                                  const StyleChain& styles) {
  const CancelElem& cancel = static_cast<const CancelElem&>(*elem.as_content().header);
  LW_TRY(MathIrItem body, resolve_to_item(ctx, cancel.body.v, styles));

  auto settings = std::make_shared<CancelSettings>();
  // Unset, the line is 100% of its reference plus 0.3em; at 10pt text that adds 3pt.
  const Rel length = field_get_or_style<&CancelElem::length>(cancel, styles)
                         .value_or(Rel{Length{0, 0.3}, {1.0}});
  // A zero em part skips the text size, and a product that is infinite or NaN is dropped, leaving
  // the absolute part.
  double em = length.len.em == 0 ? 0 : length.len.em * text_size_in(styles);
  if (!std::isfinite(em)) em = 0;
  settings->length = {length.ratio.v, length.len.abs + em};

  // Set parts win from the inside out; the cancel line's own thickness
  // fills in what no setting gave.
  LengthStroke fallback;
  fallback.thickness = Smart<Length>::of(Length{0, 0.05});
  LengthStroke stroke =
      fold_stroke(field_get_or_style<&CancelElem::stroke>(cancel, styles).value_or(LengthStroke{}),
                  std::move(fallback));
  FixedStroke base;
  // A stroke that names no paint takes the text fill.
  base.paint = text_fill_in(styles);
  settings->stroke = fix_stroke(resolve_stroke(stroke, styles), std::move(base));

  settings->cross = field_get_or_style<&CancelElem::cross>(cancel, styles).value_or(false);
  // Two crossing lines have no direction to invert.
  settings->inverted = !settings->cross &&
                       field_get_or_style<&CancelElem::inverted>(cancel, styles).value_or(false);
  settings->angle = field_get_or_style<&CancelElem::angle>(cancel, styles)
                        .value_or(Smart<CancelRotation>::auto_());

  // Read the class before the next line moves `body` away.
  std::optional<MathClass> cls = class_of_wrapped(body);
  auto payload = std::make_unique<CancelItem>(CancelItem{std::move(body), std::move(settings)});
  ctx.entries.emplace_back(make_component(styles, cls, elem.span(), MathIrKind(std::move(payload))));
  return {};
}

SourceResult<void> resolve_html_element(MathResolveContext& ctx, const Value& elem,
                                        const StyleChain& styles, const OptionalContent& body) {
  const Target* target = style_find_typed<Target>(styles, element_record<TargetElem>(), 0);
  auto payload = std::make_unique<HtmlElementItem>();
  // The payload keeps a pointer, so `elem` must outlive the item.
  payload->element = &elem;
  // Only the HTML export shows the body; paged output ignores the element.
  if (target && *target == Target::Html && body) {
    LW_TRY(MathIrItem item, resolve_to_item(ctx, body->v, styles));
    payload->body.emplace(std::move(item));
  }
  ctx.entries.emplace_back(
      make_component(styles, std::nullopt, elem.span(), MathIrKind(std::move(payload))));
  return {};
}

}  // namespace orvel::library::math
