// The HTML model's entry points for the rest of the engine: the `html`
// module of the global scope and the coloured span of raw highlighting.
//
// Contract: both build new values on each call and change nothing shared;
// the records they reference are static. Safe from any thread.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel::html {

// The module "html": `elem`, `frame`, then the typed element functions in
// the order of their table; its content is the shared empty content.
library::Value build_html_scope();

// `body` as the set body of a `span` whose only CSS property is its "color";
// the span carries the body's span.
library::Value html_span_color(library::Value body, const library::Color& color);

}  // namespace orvel::html
