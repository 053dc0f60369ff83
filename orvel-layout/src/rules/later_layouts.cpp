#include "later_layouts.h"

#include <string>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/element.h"
#include "support/expect.h"

namespace orvel::layout::rules {

namespace {

library::DiagList unavailable(const ContentValue& elem) {
  return library::error_at(
      elem.v.span(),
      library::Str(std::string(elem.v.as_content().elem->name) + " layout is not available yet"));
}

}  // namespace

SourceResult<Frame> unavailable_single_layout(const ContentValue& elem, EngineContext&,
                                              const library::Locator&, StyleChain,
                                              const library::LayoutRegion&) {
  return support::err(unavailable(elem));
}

SourceResult<std::vector<Frame>> unavailable_multi_layout(const ContentValue& elem,
                                                          EngineContext&, const library::Locator&,
                                                          StyleChain, const library::Regions&) {
  return support::err(unavailable(elem));
}

SourceResult<std::vector<Frame>> lay_out_equation_block(const ContentValue&, EngineContext&,
                                                        const library::Locator&, StyleChain,
                                                        const library::Regions&) {
  throw support::InvariantFailure("math layout is not available: block equation");
}

SourceResult<library::InlineItems> lay_out_equation_inline(const library::Value&, EngineContext&,
                                                           library::InlineLayoutContext&) {
  throw support::InvariantFailure("math layout is not available: inline equation");
}

}  // namespace orvel::layout::rules
