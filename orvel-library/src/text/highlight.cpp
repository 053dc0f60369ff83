/*
 * Instantiates the element record for HighlightElem and builds the default highlight fill, an RGB
 * colour given as byte values over 255.
 */
#include "orvel-library/text/highlight.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<HighlightElem>();

Paint default_highlight_fill() {
  Color c;
  c.process.space = ColorSpace::Rgb;
  c.process.c[0] = 1.0f;
  c.process.c[1] = 253.0f / 255.0f;
  c.process.c[2] = 17.0f / 255.0f;
  c.process.c[3] = 161.0f / 255.0f;
  return Paint(c);
}

}  // namespace orvel::library
