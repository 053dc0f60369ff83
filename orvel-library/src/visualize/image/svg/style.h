// The computed style of an SVG element: the cascade of presentation
// attributes, style-sheet rules and the `style` attribute over what the
// parent passes down.
//
// Contract: inherited properties start from the parent's values, the
// others from their initial values; "inherit" takes the parent's value for
// either. A value that does not parse is ignored, as if not given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orvel-library/text/font_info.h"
#include "css.h"
#include "values.h"

namespace orvel::library::svg {

struct PaintSpec {
  enum class Kind : uint8_t { None, Color, CurrentColor, Url } kind = Kind::None;
  ParsedColor color;
  std::string url;  // the id
  // What a reference that does not resolve falls back to (none: nothing).
  std::optional<ParsedColor> fallback;
  bool fallback_current = false;
};
std::optional<PaintSpec> parse_paint(std::string_view s);

enum class TextAnchor : uint8_t { Start, Middle, End };

struct Style {
  // Inherited.
  PaintSpec fill{PaintSpec::Kind::Color, {}, {}, {}, false};
  PaintSpec stroke;
  double fill_opacity = 1, stroke_opacity = 1;
  SvgFillRule fill_rule = SvgFillRule::NonZero, clip_rule = SvgFillRule::NonZero;
  Length stroke_width{1, Length::Unit::None};
  SvgLineCap cap = SvgLineCap::Butt;
  SvgLineJoin join = SvgLineJoin::Miter;
  double miter_limit = 4;
  std::vector<Length> dashes;
  Length dash_offset;
  ParsedColor color;
  double font_size = 16;
  std::string font_family = "serif";
  uint16_t font_weight = 400;
  FontStyle font_style = FontStyle::Normal;
  std::string font_stretch = "normal";
  std::optional<Length> letter_spacing, word_spacing;
  TextAnchor anchor = TextAnchor::Start;
  bool visible = true;
  bool pixelated = false;
  // Not inherited.
  double opacity = 1;
  std::string clip_path, mask;
  bool display = true;
  bool overflow_visible = false;
  ParsedColor stop_color;
  double stop_opacity = 1;
};

// `declared` in cascade order, weakest first.
Style compute_style(const Style& parent, const Declarations& declared);

// Whether an attribute is a presentation attribute (a property that may
// also be written as an attribute).
bool is_presentation_attribute(std::string_view name);

}  // namespace orvel::library::svg
