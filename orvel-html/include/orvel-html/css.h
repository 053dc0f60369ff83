// CSS text of Orvel values: lengths as sums of em and pt terms, relative
// lengths with their percentage, colours, and the setters of the CSS
// properties the HTML rules write.
//
// Contract: every writer only appends to the caller's text, except that
// `css_sum_finish` may wrap what the sum wrote since its start offset; the
// text before it is never touched. Numbers are the shortest text that reads
// back as the same double, never in exponent form ("-0" kept), after
// rounding halves away from zero to 4 decimals (2 for percentages) when
// finite and below 2^53. Nothing here fails; NaN colour components are 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/html/css_properties.h"

namespace orvel::html {

// The number `x` rounded to `decimals`, appended.
void css_number(std::string& out, double x, int decimals);

// One sum being written: terms joined by " + " or " - ", wrapped in
// "calc(...)" by the finish when there are two or more. A caller that
// writes a term of its own counts it in `terms`.
struct CssSum {
  explicit CssSum(std::string& out) : out(out), start(out.size()) {}
  std::string& out;
  std::size_t start;
  unsigned terms = 0;
};
void css_sum_add_em(CssSum& sum, double em);
// `abs` in the engine's units, 127 to the point.
void css_sum_add_pt(CssSum& sum, double abs);
// "0" for no term; the terms as they stand for one; "calc(...)" around them
// for more.
void css_sum_finish(CssSum& sum);

// The em part first, then the absolute part.
std::string css_length(const library::Length& length);
// The percentage first, then as `css_length`.
void css_rel_length(const library::Rel& rel, std::string& out);

// Components of a colour function, space-separated, the alpha after " / ".
struct CssComponents {
  std::string& out;
  unsigned count = 0;
};
// A hue in degrees, normalised into (-180, 180].
void css_angle_component(CssComponents& w, double degrees, bool alpha);
void css_percent_component(CssComponents& w, double fraction, bool alpha);
void css_number_component(CssComponents& w, double value, bool alpha);

// The colour as CSS: "#rrggbb[aa]" when sRGB in 8-bit steps, else the
// function of its space.
void css_color(const library::Color& color, std::string& out);

// Inserts or replaces a property with a literal value of at most 15 bytes
// (held inline, without allocation).
void css_set_static(library::Properties& css, std::string_view name, std::string_view value);
// Sets "image-rendering".
void css_set_image_rendering(library::Properties& css, std::string_view value);

}  // namespace orvel::html
