// Text of an SVG picture turned into outlines: the characters of a `text`
// element and its `tspan`s with their styles and positions, shaped with
// HarfBuzz on the faces the font hooks pick, and each glyph's outline
// placed as path segments.
//
// Contract: white space is collapsed as SVG does by default (kept, but for
// line breaks and tabs, under xml:space="preserve"). Absolute x or y starts
// a new chunk, which text-anchor aligns; dx and dy shift the pen. A
// character no chosen face covers goes to the fallback hook, and one that
// no face covers is left out. Paths come one per stretch of equal style.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parse.h"
#include "style.h"

namespace orvel::library::svg {

struct TextHooks {
  const std::function<std::optional<uint32_t>(const FontRequest&)>& select_font;
  const std::function<std::optional<uint32_t>(char32_t, std::span<const uint32_t>)>& select_fallback;
  const std::function<const Font*(uint32_t)>& font_of;
};

struct TextChar {
  char32_t c = 0;
  uint32_t style = 0;
  std::optional<double> x, y;
  double dx = 0, dy = 0;
};

struct TextRun {
  std::vector<TextChar> chars;
  std::vector<Style> styles;
  LengthContext ctx;
};

using Cascade = std::function<Style(uint32_t node, const Style& parent)>;
TextRun text_runs(const Document& doc, uint32_t text, const Style& style, const LengthContext& ctx,
                  const Cascade& cascade);

struct TextPath {
  SvgPath path;
  uint32_t style = 0;
};
std::vector<TextPath> text_to_paths(const TextRun& run, const TextHooks& hooks);

// "Serif Pro", serif, 'A B' → the names without quotes, in order.
std::vector<std::string> split_font_families(std::string_view list);

}  // namespace orvel::library::svg
