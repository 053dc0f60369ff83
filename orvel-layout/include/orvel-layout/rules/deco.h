// The paged show rules of the four text decorations (underline, overline,
// strike, highlight): each shows as its body styled with one more entry of
// the text's decoration list, every setting resolved to absolute lengths,
// so that every text run inside the body draws it.
//
//   Value shown = *underline_rule(elem, engine, styles);
//
// Contract: the rules read only the element and the chain, allocate the one
// style entry and cannot fail (the result type is the registry's). Nested
// decorations add up, outermost first, since every run reads the whole
// list along its chain.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/text/text_decoration.h"

namespace orvel::library {
struct EngineContext;
}

namespace orvel::layout {

library::SourceResult<library::Value> underline_rule(const library::Value& elem,
                                                     library::EngineContext& engine,
                                                     library::StyleChain styles);
library::SourceResult<library::Value> overline_rule(const library::Value& elem,
                                                    library::EngineContext& engine,
                                                    library::StyleChain styles);
library::SourceResult<library::Value> strike_rule(const library::Value& elem,
                                                  library::EngineContext& engine,
                                                  library::StyleChain styles);
library::SourceResult<library::Value> highlight_rule(const library::Value& elem,
                                                     library::EngineContext& engine,
                                                     library::StyleChain styles);

// The content with one style entry setting the decoration list: the first
// entry of a styled element (copied first when shared), else a new styled
// element around it.
library::Value style_with_decoration(library::Value content, library::Decorations decorations);

}  // namespace orvel::layout
