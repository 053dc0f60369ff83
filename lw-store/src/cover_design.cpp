/*
 * Reads, cleans and writes a book's cover design, kept as JSON in one side file of the book
 * folder. The field tables drive both directions, so reading and writing agree on the names.
 * Loading returns what is stored without cleaning it. Saving goes through the cleaning step first,
 * which builds a new design with bounded numbers, shortened texts, known layer types and unique
 * layer ids, and leaves the caller's design as it was.
 */
#include "lw-store/cover_design.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "lw-json/record.h"
#include "lw-store/open_book.h"
#include "lw-store/picture_types.h"
#include "lw-store/side_file.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTooManyLayers = "A cover can have at most 300 pieces.";
const SideFile kCoverFile{"cover.json", "the cover design"};

// Everything but a layer's identity and box may be missing; the record's
// defaults stand in.
constexpr json::Field<Layer> kLayerFields[] = {
    json::field<&Layer::id>("id"),
    json::field<&Layer::type>("type"),
    json::field<&Layer::name>("name", json::Need::Optional),
    json::field<&Layer::x>("x"),
    json::field<&Layer::y>("y"),
    json::field<&Layer::w>("w"),
    json::field<&Layer::h>("h"),
    json::field<&Layer::rotation>("rotation", json::Need::Optional),
    json::field<&Layer::locked>("locked", json::Need::Optional),
    json::field<&Layer::hidden>("hidden", json::Need::Optional),
    json::field<&Layer::opacity>("opacity", json::Need::Optional),
    json::field<&Layer::text>("text", json::Need::Optional),
    json::field<&Layer::font>("font", json::Need::Optional),
    json::field<&Layer::size_pt>("sizePt", json::Need::Optional),
    json::field<&Layer::color>("color", json::Need::Optional),
    json::field<&Layer::bold>("bold", json::Need::Optional),
    json::field<&Layer::italic>("italic", json::Need::Optional),
    json::field<&Layer::align>("align", json::Need::Optional),
    json::field<&Layer::line_height>("lineHeight", json::Need::Optional),
    json::field<&Layer::image>("image", json::Need::Optional),
    json::field<&Layer::fit>("fit", json::Need::Optional),
    json::field<&Layer::px_w>("pxW", json::Need::Optional),
    json::field<&Layer::px_h>("pxH", json::Need::Optional),
    json::field<&Layer::shape>("shape", json::Need::Optional),
    json::field<&Layer::fill>("fill", json::Need::Optional),
    json::field<&Layer::stroke>("stroke", json::Need::Optional),
    json::field<&Layer::stroke_w>("strokeW", json::Need::Optional),
};
constexpr json::Record<Layer> kLayer{kLayerFields, &Layer::extra};

constexpr json::Field<CoverSettings> kSettingsFields[] = {
    json::field<&CoverSettings::profile>("profile", json::Need::Optional),
    json::field<&CoverSettings::trim_w>("trimW", json::Need::Optional),
    json::field<&CoverSettings::trim_h>("trimH", json::Need::Optional),
    json::field<&CoverSettings::pages>("pages", json::Need::Optional),
    json::field<&CoverSettings::paper>("paper", json::Need::Optional),
    json::field<&CoverSettings::spine_in>("spineIn", json::Need::Optional),
};
constexpr json::Record<CoverSettings> kSettings{kSettingsFields};

// Ties the nested tables together: settings are read and written through kSettings and layers
// through kLayer, so both have to be declared above.
constexpr json::Field<CoverDesign> kDesignFields[] = {
    json::field<&CoverDesign::format_version>("formatVersion", json::Need::Optional),
    json::field<&CoverDesign::settings, &kSettings>("settings", json::Need::Optional),
    json::field<&CoverDesign::background>("background", json::Need::Optional),
    json::field<&CoverDesign::layers, &kLayer>("layers", json::Need::Optional),
};
constexpr json::Record<CoverDesign> kDesign{kDesignFields, &CoverDesign::extra};

std::string cut(std::string_view s, std::size_t n) {
  return std::string(text::truncate_scalars(s, n));
}

// Compares ranges directly, so that neither the C locale nor bytes of non-ASCII characters can
// count as letters.
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

support::Result<CoverDesign, std::string> cover_design_from_json(const nlohmann::json& value) {
  return json::read_record(value, kDesign);
}

// Broken JSON and JSON that does not fit the field table both come back as message text, so
// callers handle one kind of error.
support::Result<CoverDesign, std::string> parse_cover_design(std::string_view bytes) {
  auto value = json::parse(bytes);
  if (!value) return support::err(value.error().text());
  return cover_design_from_json(*value);
}

nlohmann::ordered_json cover_design_to_json(const CoverDesign& d) {
  return json::write_record(d, kDesign);
}

support::Result<std::optional<CoverDesign>, StoreError> load_cover_design(const OpenBook& book) {
  std::error_code ec;
  // A missing file, or a path that cannot be checked, means the book has no cover design and gives
  // an empty optional, not an error.
  if (!fs::exists(book.folder / kCoverFile.rel, ec) || ec) return std::optional<CoverDesign>();
  remove_file_temporaries(book.folder, kCoverFile.rel);
  RecordParse<CoverDesign> parse = [](std::string_view bytes) { return parse_cover_design(bytes); };
  LW_TRY(auto design, read_side_file<CoverDesign>(book.folder, kCoverFile, parse));
  // The file was there but the read gave no design. The caller gets a blank one of version 1,
  // because an empty optional would say that the book has no cover file.
  if (!design) {
    CoverDesign fresh;
    fresh.format_version = 1;
    return std::optional<CoverDesign>(std::move(fresh));
  }
  return design;
}

// Accepts only # with six hex digits and returns it in lower case: #FFAA00 becomes #ffaa00, while
// #fa0 and red give the fallback. An empty colour stays empty where allow_empty is set, as it is
// for fill and stroke, which a layer may lack.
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

support::Result<CoverDesign, StoreError> clean_cover_design(const OpenBook& book,
                                                            const CoverDesign& design) {
  // Too many layers refuse the whole design instead of losing some of it. The count is taken
  // before the type filter, so layers of an unknown type count too.
  if (design.layers.size() > kMaxCoverLayers) return support::err(invalid_input(kTooManyLayers));
  CoverDesign out;
  // The design's extra data passes through unchanged; that of a layer comes along with the copy
  // made in the loop.
  out.extra = design.extra;
  for (const Layer& in : design.layers) {
    // A layer of an unknown type is dropped without an error.
    if (in.type != "text" && in.type != "shape" && in.type != "picture") continue;
    // Starting from a copy keeps the fields that have no rule below, such as locked, hidden, bold,
    // italic and the pixel size.
    Layer l = in;
    l.id.clear();
    // Keeps up to 40 ASCII letters and digits, so a-b_1 becomes ab1. Different ids can become
    // equal this way, which is why the search for duplicates has to come after.
    for (char c : in.id) {
      if (l.id.size() == 40) break;
      if (is_ascii_alnum(c)) l.id.push_back(c);
    }
    // Looks only at layers already accepted, so the first of several equal ids keeps its name and
    // the later ones are renamed.
    auto taken = [&](const std::string& id) {
      return std::any_of(out.layers.begin(), out.layers.end(),
                         [&](const Layer& k) { return k.id == id; });
    };
    if (l.id.empty() || taken(l.id)) {
      // The number is the layer's place in the output: a third accepted layer with a used id
      // becomes l3, or l3x if an earlier layer is already called l3. The loop ends because each
      // added x makes a longer name and the list is finite.
      l.id = "l" + std::to_string(out.layers.size() + 1);
      while (taken(l.id)) l.id += "x";
    }
    l.name = cut(text::trim_white_space(in.name), 80);
    l.text = cut(in.text, 2000);
    l.font = cut(text::trim_white_space(in.font), 40);
    // std::clamp keeps a NaN as it is; a design from JSON holds none.
    l.x = std::clamp(in.x, -50.0, 100.0);
    l.y = std::clamp(in.y, -50.0, 100.0);
    // The lower bound keeps the width, and below it the height, above zero.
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
    // An empty shape stays empty, whatever the layer's type; only an unknown name turns into rect.
    if (!l.shape.empty() && l.shape != "rect" && l.shape != "ellipse") l.shape = "rect";
    std::error_code ec;
    // The order matters: the name has to pass before it is joined to the assets folder and looked
    // up on disk. If the file is missing or is a directory, the image is cleared but the layer
    // stays with its box.
    const bool image_ok = l.type == "picture" && is_picture_name(l.image) &&
                          fs::exists(book.folder / "assets" / l.image, ec) &&
                          !fs::is_directory(book.folder / "assets" / l.image, ec);
    if (!image_ok) l.image.clear();
    out.layers.push_back(std::move(l));
  }
  out.settings.profile = cut(design.settings.profile, 60);
  out.settings.trim_w = std::clamp(design.settings.trim_w, 0.0, 30.0);
  out.settings.trim_h = std::clamp(design.settings.trim_h, 0.0, 30.0);
  out.settings.pages = std::min<std::uint32_t>(design.settings.pages, 5000);
  // An absent paper stays absent, and so does the spine width below, so that not given remains
  // distinct from an empty text or zero.
  if (design.settings.paper) out.settings.paper = cut(*design.settings.paper, 40);
  if (design.settings.spine_in)
    out.settings.spine_in = std::clamp(*design.settings.spine_in, 0.0, 4.0);
  out.background = clean_cover_color(design.background, false, "#ffffff");
  // The result is marked version 1 whatever version the input named.
  out.format_version = 1;
  return out;
}

support::Result<void, StoreError> save_cover_design(OpenBook& book, const CoverDesign& design) {
  // A design that is refused returns here, before the side file is touched.
  LW_TRY(CoverDesign clean, clean_cover_design(book, design));
  return write_side_file(book.folder, kCoverFile, BackupPolicy{30, std::chrono::seconds(300)},
                         json::write_compact(cover_design_to_json(clean)));
}

}  // namespace lw::store
