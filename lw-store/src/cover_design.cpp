#include "lw-store/cover_design.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "lw-json/json.h"
#include "lw-store/picture_types.h"
#include "lw-store/side_file.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooManyLayers = "A cover can have at most 300 pieces.";
const SideFile kCoverFile{"cover.json", "the cover design"};

double number_or(RecordReader& r, std::string_view key, double fallback) {
  const auto* v = r.find(key);
  if (!v) return fallback;
  if (!v->is_number()) {
    r.fail("key \"" + std::string(key) + "\" must be a number");
    return fallback;
  }
  return v->get<double>();
}

bool bool_or(RecordReader& r, std::string_view key) {
  const auto* v = r.find(key);
  if (!v) return false;
  if (!v->is_boolean()) {
    r.fail("key \"" + std::string(key) + "\" must be a boolean");
    return false;
  }
  return v->get<bool>();
}

Layer read_layer(RecordReader& r) {
  Layer l;
  l.id = r.text("id");
  l.type = r.text("type");
  l.name = r.text_or("name", "");
  l.x = r.number("x");
  l.y = r.number("y");
  l.w = r.number("w");
  l.h = r.number("h");
  l.rotation = number_or(r, "rotation", 0);
  l.locked = bool_or(r, "locked");
  l.hidden = bool_or(r, "hidden");
  l.opacity = number_or(r, "opacity", 1);
  l.text = r.text_or("text", "");
  l.font = r.text_or("font", "");
  l.size_pt = number_or(r, "sizePt", 24);
  l.color = r.text_or("color", "#000000");
  l.bold = bool_or(r, "bold");
  l.italic = bool_or(r, "italic");
  l.align = r.text_or("align", "left");
  l.line_height = number_or(r, "lineHeight", 1.2);
  l.image = r.text_or("image", "");
  l.fit = r.text_or("fit", "cover");
  l.px_w = r.u32_or("pxW", 0);
  l.px_h = r.u32_or("pxH", 0);
  l.shape = r.text_or("shape", "");
  l.fill = r.text_or("fill", "");
  l.stroke = r.text_or("stroke", "");
  l.stroke_w = number_or(r, "strokeW", 0);
  l.extra = r.extra();
  return l;
}

CoverSettings read_settings(const nlohmann::json& value, RecordReader& outer) {
  CoverSettings s;
  RecordReader r(value, "settings");
  s.profile = r.text_or("profile", "");
  s.trim_w = number_or(r, "trimW", 0);
  s.trim_h = number_or(r, "trimH", 0);
  s.pages = r.u32_or("pages", 0);
  if (const auto* paper = r.find("paper"); paper && !paper->is_null()) {
    if (paper->is_string()) {
      s.paper = paper->get<std::string>();
    } else {
      r.fail("settings: key \"paper\" must be a string or null");
    }
  }
  if (const auto* spine = r.find("spineIn"); spine && !spine->is_null()) {
    if (spine->is_number()) {
      s.spine_in = spine->get<double>();
    } else {
      r.fail("settings: key \"spineIn\" must be a number or null");
    }
  }
  if (!r.ok()) outer.fail(r.error());
  return s;
}

std::string cut(std::string_view s, std::size_t n) {
  return std::string(text::truncate_scalars(s, n));
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

support::Result<CoverDesign, std::string> cover_design_from_json(const nlohmann::json& value) {
  RecordReader r(value, "cover design");
  CoverDesign d;
  d.format_version = r.u32_or("formatVersion", 0);
  if (const auto* settings = r.find("settings")) d.settings = read_settings(*settings, r);
  d.background = r.text_or("background", "#ffffff");
  if (const auto* layers = r.find("layers")) {
    if (!layers->is_array()) {
      r.fail("cover design: key \"layers\" must be an array");
    } else {
      for (std::size_t i = 0; i < layers->size() && r.ok(); ++i) {
        RecordReader lr((*layers)[i], "layer " + std::to_string(i + 1));
        d.layers.push_back(read_layer(lr));
        if (!lr.ok()) r.fail(lr.error());
      }
    }
  }
  if (!r.ok()) return support::err(r.error());
  d.extra = r.extra();
  return d;
}

support::Result<CoverDesign, std::string> parse_cover_design(std::string_view bytes) {
  auto value = json::parse(bytes);
  if (!value) return support::err(value.error().text());
  return cover_design_from_json(*value);
}

nlohmann::ordered_json cover_design_to_json(const CoverDesign& d) {
  using J = nlohmann::ordered_json;
  J settings = J::object();
  settings["profile"] = d.settings.profile;
  settings["trimW"] = d.settings.trim_w;
  settings["trimH"] = d.settings.trim_h;
  settings["pages"] = d.settings.pages;
  settings["paper"] = d.settings.paper ? J(*d.settings.paper) : J();
  settings["spineIn"] = d.settings.spine_in ? J(*d.settings.spine_in) : J();
  J layers = J::array();
  for (const Layer& l : d.layers) {
    J j = J::object();
    j["id"] = l.id;
    j["type"] = l.type;
    j["name"] = l.name;
    j["x"] = l.x;
    j["y"] = l.y;
    j["w"] = l.w;
    j["h"] = l.h;
    j["rotation"] = l.rotation;
    j["locked"] = l.locked;
    j["hidden"] = l.hidden;
    j["opacity"] = l.opacity;
    j["text"] = l.text;
    j["font"] = l.font;
    j["sizePt"] = l.size_pt;
    j["color"] = l.color;
    j["bold"] = l.bold;
    j["italic"] = l.italic;
    j["align"] = l.align;
    j["lineHeight"] = l.line_height;
    j["image"] = l.image;
    j["fit"] = l.fit;
    j["pxW"] = l.px_w;
    j["pxH"] = l.px_h;
    j["shape"] = l.shape;
    j["fill"] = l.fill;
    j["stroke"] = l.stroke;
    j["strokeW"] = l.stroke_w;
    json::append_extra(j, l.extra);
    layers.push_back(std::move(j));
  }
  J out = J::object();
  out["formatVersion"] = d.format_version;
  out["settings"] = std::move(settings);
  out["background"] = d.background;
  out["layers"] = std::move(layers);
  json::append_extra(out, d.extra);
  return out;
}

support::Result<std::optional<CoverDesign>, StoreError> load_cover_design(const fs::path& book) {
  std::error_code ec;
  if (!fs::exists(book / kCoverFile.rel, ec) || ec) return std::optional<CoverDesign>();
  remove_file_temporaries(book, kCoverFile.rel);
  RecordParse<CoverDesign> parse = [](std::string_view bytes) { return parse_cover_design(bytes); };
  LW_TRY(auto design, read_side_file<CoverDesign>(book, kCoverFile, parse));
  if (!design) {
    CoverDesign fresh;
    fresh.format_version = 1;
    return std::optional<CoverDesign>(std::move(fresh));
  }
  return design;
}

std::string clean_cover_color(std::string_view color, bool allow_empty, std::string_view fallback) {
  if (color.empty() && allow_empty) return {};
  if (color.size() == 7 && color[0] == '#' &&
      std::all_of(color.begin() + 1, color.end(),
                  [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
    std::string out(color);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  return std::string(fallback);
}

support::Result<CoverDesign, StoreError> clean_cover_design(const fs::path& book,
                                                            const CoverDesign& design) {
  if (design.layers.size() > kMaxCoverLayers) return support::err(invalid_input(kTooManyLayers));
  CoverDesign out;
  out.extra = design.extra;
  for (const Layer& in : design.layers) {
    if (in.type != "text" && in.type != "shape" && in.type != "picture") continue;
    Layer l = in;
    l.id.clear();
    for (char c : in.id) {
      if (l.id.size() == 40) break;
      if (is_ascii_alnum(c)) l.id.push_back(c);
    }
    auto taken = [&](const std::string& id) {
      return std::any_of(out.layers.begin(), out.layers.end(),
                         [&](const Layer& k) { return k.id == id; });
    };
    if (l.id.empty() || taken(l.id)) {
      l.id = "l" + std::to_string(out.layers.size() + 1);
      while (taken(l.id)) l.id += "x";
    }
    l.name = cut(text::trim_white_space(in.name), 80);
    l.text = cut(in.text, 2000);
    l.font = cut(text::trim_white_space(in.font), 40);
    // std::clamp keeps a NaN as it is; a design from JSON holds none.
    l.x = std::clamp(in.x, -50.0, 100.0);
    l.y = std::clamp(in.y, -50.0, 100.0);
    l.w = std::clamp(in.w, 0.01, 100.0);
    l.h = std::clamp(in.h, 0.01, 100.0);
    l.rotation = std::clamp(in.rotation, -360.0, 360.0);
    l.opacity = std::clamp(in.opacity, 0.0, 1.0);
    l.size_pt = std::clamp(in.size_pt, 1.0, 600.0);
    l.line_height = std::clamp(in.line_height, 0.6, 3.0);
    l.stroke_w = std::clamp(in.stroke_w, 0.0, 5.0);
    l.color = clean_cover_color(in.color, false, "#000000");
    l.fill = clean_cover_color(in.fill, true, "");
    l.stroke = clean_cover_color(in.stroke, true, "");
    if (l.align != "left" && l.align != "right" && l.align != "center") l.align = "left";
    if (l.fit != "contain" && l.fit != "cover") l.fit = "cover";
    if (!l.shape.empty() && l.shape != "rect" && l.shape != "ellipse") l.shape = "rect";
    std::error_code ec;
    const bool image_ok = l.type == "picture" && is_picture_name(l.image) &&
                          fs::exists(book / "assets" / l.image, ec) &&
                          !fs::is_directory(book / "assets" / l.image, ec);
    if (!image_ok) l.image.clear();
    out.layers.push_back(std::move(l));
  }
  out.settings.profile = cut(design.settings.profile, 60);
  out.settings.trim_w = std::clamp(design.settings.trim_w, 0.0, 30.0);
  out.settings.trim_h = std::clamp(design.settings.trim_h, 0.0, 30.0);
  out.settings.pages = std::min<std::uint32_t>(design.settings.pages, 5000);
  if (design.settings.paper) out.settings.paper = cut(*design.settings.paper, 40);
  if (design.settings.spine_in)
    out.settings.spine_in = std::clamp(*design.settings.spine_in, 0.0, 4.0);
  out.background = clean_cover_color(design.background, false, "#ffffff");
  out.format_version = 1;
  return out;
}

support::Result<void, StoreError> save_cover_design(const fs::path& book,
                                                    const CoverDesign& design) {
  LW_TRY(CoverDesign clean, clean_cover_design(book, design));
  return write_side_file(book, kCoverFile, BackupPolicy{30, std::chrono::seconds(300)},
                         json::write_compact(cover_design_to_json(clean)));
}

}  // namespace lw::store
