/*
 * Appends declarations to a CSS property list; `css_set_static` insists that its value fit the
 * inline limit of `Str`, while `css_set_image_rendering` takes longer values too.
 */
#include "orvel-html/css.h"
#include "support/expect.h"

namespace orvel::html {

void css_set_static(library::Properties& css, std::string_view name, std::string_view value) {
  support::expect(value.size() <= library::Str::kInlineLimit, "a CSS literal of at most 15 bytes");
  library::properties_push(css, name, library::Str(value));
}

void css_set_image_rendering(library::Properties& css, std::string_view value) {
  library::properties_push(css, "image-rendering", library::Str(value));
}

}  // namespace orvel::html
