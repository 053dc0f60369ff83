// cover.json: the author's wrap-around cover design (the geometry question,
// the background and up to 300 layers), read with backup fallback and saved
// cleaned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct OpenBook;

inline constexpr std::size_t kMaxCoverLayers = 300;

struct CoverSettings {
  std::string profile;
  double trim_w = 0;
  double trim_h = 0;
  std::uint32_t pages = 0;
  std::optional<std::string> paper;
  std::optional<double> spine_in;
};

struct Layer {
  std::string id;
  std::string type;
  std::string name;
  double x = 0, y = 0, w = 0, h = 0;
  double rotation = 0;
  bool locked = false;
  bool hidden = false;
  double opacity = 1;
  std::string text;
  std::string font;
  double size_pt = 24;
  std::string color = "#000000";
  bool bold = false;
  bool italic = false;
  std::string align = "left";
  double line_height = 1.2;
  std::string image;
  std::string fit = "cover";
  std::uint32_t px_w = 0;
  std::uint32_t px_h = 0;
  std::string shape;
  std::string fill;
  std::string stroke;
  double stroke_w = 0;
  json::Extra extra;
};

struct CoverDesign {
  std::uint32_t format_version = 0;
  CoverSettings settings;
  std::string background = "#ffffff";
  std::vector<Layer> layers;
  json::Extra extra;
};

// A design from the bytes of cover.json, or the reader's message.
support::Result<CoverDesign, std::string> parse_cover_design(std::string_view bytes);
// The same rules over a JSON value (a design sent by the front end).
support::Result<CoverDesign, std::string> cover_design_from_json(const nlohmann::json& value);
nlohmann::ordered_json cover_design_to_json(const CoverDesign& design);

// No design when cover.json does not exist.
support::Result<std::optional<CoverDesign>, StoreError> load_cover_design(const OpenBook& book);

// "#" and six hexadecimal digits, in lower case; an empty value stays empty
// when `allow_empty`; anything else gives `fallback`.
std::string clean_cover_color(std::string_view color, bool allow_empty, std::string_view fallback);

// The design as a save stores it (ids made unique, numbers clamped, colours
// and choices corrected, missing pictures dropped); more than 300 layers is
// refused.
support::Result<CoverDesign, StoreError> clean_cover_design(const OpenBook& book,
                                                            const CoverDesign& design);
// Cleans, backs up the current file and writes cover.json.
support::Result<void, StoreError> save_cover_design(OpenBook& book, const CoverDesign& design);

}  // namespace lw::store
