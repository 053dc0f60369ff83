// How a bibliography shows the references its works rendered for it: a
// two-column grid of labels and references when any reference has a label,
// else one block per reference, with a hanging indent when the style asks
// for one. Apart from the rule so that tests can hand it references made
// without a citation style.
#pragma once

#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/bib/works.h"

namespace orvel::layout {

SourceResult<Value> show_bibliography_references(const Value& elem, EngineContext& engine,
                                                 StyleChain styles,
                                                 const library::BibliographyReferences& refs);

}  // namespace orvel::layout
