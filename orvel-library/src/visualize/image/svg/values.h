// The small value syntaxes of SVG attributes and CSS properties: numbers,
// lengths with units, colours, transform lists and number lists.
//
// Contract: every parser takes the text as written (surrounding white space
// allowed) and answers nothing when the whole text is not one valid value,
// so a caller can fall back to the property's initial or inherited value.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/visualize/image/svg/tree.h"

namespace orvel::library::svg {

std::string_view trim(std::string_view s);
bool is_space(char c);

// A number at the front of `s`, advancing past it (SVG number syntax with
// exponent); nothing and `s` untouched when none starts there.
std::optional<double> take_number(std::string_view& s);
void skip_comma_space(std::string_view& s);
std::optional<double> parse_number(std::string_view s);

struct Length {
  enum class Unit : uint8_t { None, Px, Pt, Pc, Mm, Cm, In, Em, Ex, Percent };
  double value = 0;
  Unit unit = Unit::None;
};
std::optional<Length> parse_length(std::string_view s);
// Several lengths separated by commas or white space (stroke-dasharray).
std::optional<std::vector<Length>> parse_length_list(std::string_view s);

// What a length is relative to.
struct LengthContext {
  double font_size = 16;
  double viewport_width = 100, viewport_height = 100;
};
enum class LengthAxis : uint8_t { X, Y, Other };
double resolve_length(const Length& l, const LengthContext& ctx, LengthAxis axis);

// A colour with its alpha (0..1): names, #rgb, #rgba, #rrggbb, #rrggbbaa,
// rgb(), rgba(), hsl(), hsla(). `currentColor` is the caller's.
struct ParsedColor {
  SvgColor color;
  double alpha = 1;
};
std::optional<ParsedColor> parse_color(std::string_view s);

// A transform list; nothing for a malformed one.
std::optional<SvgTransform> parse_transform(std::string_view s);

// Numbers separated by commas or white space; nothing when anything else
// is in the text.
std::optional<std::vector<double>> parse_number_list(std::string_view s);

// "url(#id)" or "url('#id')" at the front: the id, and what follows in
// `rest` (a fallback paint).
std::optional<std::string_view> parse_url_ref(std::string_view s, std::string_view* rest = nullptr);

// Lower case ASCII copy.
std::string ascii_lower(std::string_view s);

}  // namespace orvel::library::svg
