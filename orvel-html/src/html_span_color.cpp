/*
 * Wraps content in a `span` element whose CSS `color` property holds the color as text.
 */
#include <string>

#include "orvel-html/css.h"
#include "orvel-html/html_model.h"
#include "orvel-library/html/html_elem.h"

namespace orvel::html {

library::Value html_span_color(library::Value body, const library::Color& color) {
  std::string text;
  css_color(color, text);
  library::Properties css;
  library::properties_push(css, "color", library::Str(text));
  // Read before the body is moved into the new element, so that the wrapper can take over its
  // source position.
  library::SpanBits at = body.span();
  library::Value span =
      library::pack_html_elem(utils::pico_constant("span"), std::nullopt,
                              library::OptionalContent(library::ContentValue{std::move(body)}),
                              std::move(css), std::nullopt);
  span.set_span(at);
  return span;
}

}  // namespace orvel::html
