/*
 * Translates the format settings into the JSON values that describe the page. make_spec_value
 * builds the full form from settings, profile, trim and margins, while manuscript_spec_value
 * passes on only the font and language. Both get the family name from font_family, so a setting
 * maps to the same typeface in either.
 */
#include "lw-layout/page_spec.h"
#include "lw-json/json.h"

#include <string_view>

namespace lw::layout {
namespace {

const char* font_family(std::string_view font) {
  if (font == "liberation-serif") return "Liberation Serif";
  if (font == "courier-prime") return "Courier Prime";
  // Any name not matched above, including an empty one, ends up here, so a font setting never
  // fails.
  return "EB Garamond";
}

}  // namespace

json::Value make_spec_value(const FormatSettings& settings, const Profile& profile, Size trim,
                            const PageMargins& margins) {
  const bool garamond = settings.font == "garamond";
  json::Value spec = json::Value::object();
  spec["trim"] = {{"w", trim.w}, {"h", trim.h}};
  // Bleed needs both the author's setting and a profile that defines an amount; the setting is
  // tested first, and otherwise the value is 0.
  spec["bleed"] = settings.bleed && profile.interior_bleed_in ? *profile.interior_bleed_in : 0.0;
  spec["margins"] = {{"top", margins.top},
                     {"bottom", margins.bottom},
                     {"inside", margins.inside},
                     {"outside", margins.outside}};
  spec["text"] = {{"font", font_family(settings.font)},
                  {"size", settings.font_size},
                  {"leading", garamond ? 0.62 : 0.58},
                  {"smallcaps", garamond ? "native" : "fake"},
                  {"justify", settings.justify},
                  {"hyphenate", settings.hyphenate},
                  {"widowCost", settings.keep_lines ? 100 : 0},
                  {"lang", settings.language}};
  // Multiplied before dividing: the order fixes the last digit, and
  // h / 9 * 1.3 differs there for an 8-inch trim.
  spec["opener"] = {{"sink", trim.h * 1.3 / 9}, {"gap", 0.35}, {"kind", settings.chapter_opener}};
  spec["dropcap"] = {{"lines", 3}, {"enabled", settings.drop_caps}};
  spec["scene"] = settings.scene_break;
  spec["head"] = settings.running_head;
  return spec;
}

json::Value manuscript_spec_value(const FormatSettings& settings) {
  return {{"text", {{"font", font_family(settings.font)}, {"lang", settings.language}}}};
}

}  // namespace lw::layout
