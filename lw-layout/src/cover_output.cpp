/*
 * Turns a cover sheet into the data of the cover template and compiles it to a paged document.
 * compile_cover checks the sheet's size, cover_data builds the template's input, and
 * cover_layer_data feeds it one drawable layer at a time in the sheet's order. Odd values in a
 * layer are mostly brought into range or replaced by a default and do not stop the compile; the
 * sheet's size is the one thing refused here.
 */
#include "lw-layout/cover_output.h"

#include <algorithm>
#include <cmath>

#include "lw-json/json.h"
#include "lw-layout/book_world.h"

namespace lw::layout {

namespace {

// Bounds for each side of the whole sheet, not the page. The widest KDP or IngramSpark sheet from
// cover_geometry_core, 14 + 4 + 14 + 0.25 = 32.25 in, still fits.
constexpr double kMinSheetIn = 2;
constexpr double kMaxSheetIn = 40;
constexpr double kMinPieceIn = 0.01;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lower_hex(char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; }

// An unknown font id gets EB Garamond, so a layer still has a family to ask for.
const char* cover_family(std::string_view font) {
  if (font == "bricolage") return "Bricolage Grotesque 96pt";
  if (font == "courier-prime") return "Courier Prime";
  if (font == "liberation-serif") return "Liberation Serif";
  return "EB Garamond";
}

// The JSON writer gives null for a number that is not finite; the value is
// passed through so that it does.
json::Value number(double value) { return value; }

// fmax keeps the floor when the value is not a number.
double at_least(double value, double floor) { return std::fmax(value, floor); }

// A value that is not a number stays one and is written as null.
double clamped(double value, double low, double high) {
  if (std::isnan(value)) return value;
  return std::clamp(value, low, high);
}

// No colour has to stay empty here, because normalize_color would turn it into black.
json::Value piece_color(std::string_view color, double opacity) {
  return color.empty() ? std::string() : normalize_color(color, opacity);
}

// Position, rotation and stroke width pass through without limits, while width, height, type size
// and line height are bounded. Liberation Serif follows the chosen family as the second choice.
json::Value layer_object(const SheetLayer& l) {
  json::Value lines = json::Value::array();
  for (const std::string& line : l.lines) lines.push_back(line);
  return {{"kind", l.kind},
          {"x", number(l.x)},
          {"y", number(l.y)},
          {"w", number(at_least(l.w, kMinPieceIn))},
          {"h", number(at_least(l.h, kMinPieceIn))},
          {"rotation", number(l.rotation)},
          {"families", json::Value::array({cover_family(l.font), "Liberation Serif"})},
          {"size_pt", number(clamped(l.size_pt, 1, 600))},
          {"color", normalize_color(l.color, l.opacity)},
          {"bold", l.bold},
          {"italic", l.italic},
          {"align", l.align},
          {"line_height", number(clamped(l.line_height, 0.6, 3))},
          {"lines", std::move(lines)},
          {"image", l.image},
          {"fit", l.fit},
          {"shape", l.shape},
          {"fill", piece_color(l.fill, l.opacity)},
          {"stroke", piece_color(l.stroke, l.opacity)},
          {"stroke_w", number(l.stroke_w)}};
}

// Layers of any other kind are left out without an error, just like hidden ones.
bool drawn(const SheetLayer& l) {
  return !l.hidden && (l.kind == "text" || l.kind == "shape" || l.kind == "picture");
}

bool sheet_side_fits(double inches) { return inches >= kMinSheetIn && inches <= kMaxSheetIn; }

}  // namespace

// Gives #rrggbb in lower case, with two more digits for the alpha when it isn't fully opaque.
// Anything but a # and six hex digits becomes black. For example, #FF8800 at 0.5 has an alpha of
// round(127.5) = 128, or hex 80, and comes out as #ff880080.
std::string normalize_color(std::string_view color, double opacity) {
  std::string out = "#000000";
  // The exact length matters: the colour is copied over the seven characters already in out, with
  // no room for more.
  if (color.size() == 7 && color[0] == '#' &&
      std::all_of(color.begin() + 1, color.end(), is_hex_digit))
    std::transform(color.begin(), color.end(), out.begin(), lower_hex);
  // An opacity that is not a number is taken as the default, fully opaque.
  const double clamped_opacity = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
  const auto alpha = static_cast<unsigned>(std::round(clamped_opacity * 255));
  if (alpha != 255) {
    constexpr char kDigits[] = "0123456789abcdef";
    // The alpha is at most 255, so each half is at most 15 and stays inside the digit table.
    out += kDigits[alpha >> 4];
    out += kDigits[alpha & 0xf];
  }
  return out;
}

// Returns the next layer to draw and moves the caller's span past it and any skipped before it.
// Call it with the same span until it returns nothing. The span doesn't own the layers, so the
// sheet has to outlive the loop.
std::optional<json::Value> cover_layer_data(std::span<const SheetLayer>& layers) {
  while (!layers.empty()) {
    const SheetLayer& layer = layers.front();
    layers = layers.subspan(1);
    if (drawn(layer)) return layer_object(layer);
  }
  return std::nullopt;
}

json::Value cover_data(const CoverSheet& sheet) {
  json::Value layers = json::Value::array();
  std::span<const SheetLayer> rest = sheet.layers;
  while (std::optional<json::Value> layer = cover_layer_data(rest)) layers.push_back(std::move(*layer));
  // The background is given full opacity, so it comes out without alpha digits.
  return {{"title", sheet.title.empty() ? std::string("Cover") : sheet.title},
          {"full_w", number(sheet.full_w)},
          {"full_h", number(sheet.full_h)},
          {"background", normalize_color(sheet.background, 1)},
          {"layers", std::move(layers)}};
}

support::Result<orvel::library::PagedDocument, std::string> compile_cover(const CoverSheet& sheet) {
  // A value that is not a number fails both comparisons.
  if (!sheet_side_fits(sheet.full_w) || !sheet_side_fits(sheet.full_h))
    return support::err(std::string("The cover's size is out of range."));
  // The pictures go to the compiler beside the data, under the same names as in the sheet.
  PictureMap pictures;
  for (const auto& [name, bytes] : sheet.pictures) pictures.emplace(name, shared_text(bytes));
  return compile_with_world(TemplateKind::Cover, cover_data(sheet), json::Value::object(),
                            pictures);
}

}  // namespace lw::layout
