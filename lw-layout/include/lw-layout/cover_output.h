// The printed cover: a cover design, already turned into one sheet with its
// text pieces broken into lines, compiled through the engine and the cover
// template into a laid-out document of exactly one page of the sheet's size.
//
//   auto document = compile_cover(sheet);
//   if (!document) log(document.error());  // the size refusal or the engine's text
//
// Contract: `compile_cover` reads only its sheet, keeps nothing between calls
// and runs on the calling thread with a world of its own, so covers may be
// compiled while a book layout runs. Every piece lies at its absolute place
// in inches from the sheet's top-left corner; a text piece prints one line
// per entry of `lines`, broken further only where a line is wider than its
// piece. The sheet's size is checked before anything is compiled.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "orvel-library/layout/paged_document.h"
#include "support/result.h"

namespace lw::layout {

// One piece of the design, taken from its cover.json layer with its text
// replaced by the lines the designer shows.
struct SheetLayer {
  std::string kind;  // "text", "shape" or "picture"; others are never drawn
  std::string font;  // a font key ("garamond", "bricolage", ...)
  std::string color = "#000000";
  std::string align = "left";
  std::string image;  // a picture name of the sheet's map
  std::string fit = "cover";
  std::string shape;
  std::string fill;
  std::string stroke;
  std::vector<std::string> lines;
  double x = 0;  // inches from the sheet's top-left corner, y downwards
  double y = 0;
  double w = 0;
  double h = 0;
  double rotation = 0;  // degrees
  double opacity = 1;   // 0 to 1, applied to the piece's colours only
  double size_pt = 24;
  double line_height = 1.2;  // a factor of the size
  double stroke_w = 0;       // inches
  bool hidden = false;
  bool bold = false;
  bool italic = false;
};

// The whole wrap-around sheet (back, spine and front with bleed).
struct CoverSheet {
  std::string title;  // the book's title as stored
  std::string background = "#ffffff";
  std::vector<SheetLayer> layers;  // bottom first
  double full_w = 0;               // inches, bleed included
  double full_h = 0;
  std::map<std::string, std::string> pictures;  // name → bytes
};

// "#rrggbb" in lower case, or "#000000" for any text that is not "#" and six
// hexadecimal digits; the opacity, clamped to 0…1 and scaled to 0…255 with
// halves rounded away from zero, is appended as two hexadecimal digits
// unless it is 255: ("#FF8800", 0.5) → "#ff880080".
std::string normalize_color(std::string_view color, double opacity);

// The object of the next piece of `layers` that is drawn (not hidden, of a
// known kind), taking it and the skipped pieces before it off the front;
// nothing when none is left.
std::optional<json::Value> cover_layer_data(std::span<const SheetLayer>& layers);

// The data the cover template reads as book.json.
json::Value cover_data(const CoverSheet& sheet);

support::Result<orvel::library::PagedDocument, std::string> compile_cover(const CoverSheet& sheet);

}  // namespace lw::layout
