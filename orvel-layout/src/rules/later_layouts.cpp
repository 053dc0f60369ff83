/*
 * Fills the function slots that blocks and inline content call for layout. Two of the functions
 * ignore all but the element and return an error naming it; the other two take the typed equation
 * out of the content and pass it, with the element's span, to the math layout. No function here
 * keeps state, so results depend on the arguments and on what the math layout does with the
 * engine.
 */
#include "later_layouts.h"

#include <string>

#include "orvel-layout/math/equation.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/math/equation.h"

namespace orvel::layout::rules {

namespace {

// The name comes from the record of the element at hand, so one helper serves any element type.
library::DiagList unavailable(const ContentValue& elem) {
  return library::error_at(
      elem.v.span(),
      library::Str(std::string(elem.v.as_content().elem->name) + " layout is not available yet"));
}

}  // namespace

SourceResult<Frame> unavailable_single_layout(const ContentValue& elem, EngineContext&,
                                              const library::Locator&, StyleChain,
                                              const library::LayoutRegion&) {
  // An error, not an empty frame, so a caller can tell a missing layout from an element with
  // nothing to show.
  return support::err(unavailable(elem));
}

SourceResult<std::vector<Frame>> unavailable_multi_layout(const ContentValue& elem,
                                                          EngineContext&, const library::Locator&,
                                                          StyleChain, const library::Regions&) {
  return support::err(unavailable(elem));
}

SourceResult<std::vector<Frame>> lay_out_equation_block(const ContentValue& elem,
                                                        EngineContext& engine,
                                                        const library::Locator& locator,
                                                        StyleChain styles,
                                                        const library::Regions& regions) {
  // The cast is unchecked: only a block made for an EquationElem may store this function.
  const auto& equation = static_cast<const library::EquationElem&>(*elem.v.as_content().header);
  return math::layout_equation_block(equation, elem.v.span(), engine, locator, styles, regions);
}

SourceResult<library::InlineItems> lay_out_equation_inline(const library::Value& elem,
                                                           EngineContext& engine,
                                                           library::InlineLayoutContext& context) {
  // Same unchecked cast, but here the content arrives as a plain Value, and locator, styles and
  // region come bundled in the context.
  const auto& equation = static_cast<const library::EquationElem&>(*elem.as_content().header);
  return math::layout_equation_inline(equation, elem.span(), engine, context.locator,
                                      context.styles, context.region);
}

}  // namespace orvel::layout::rules
