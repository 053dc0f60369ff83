#include "lw-layout/format_settings_json.h"

#include <string_view>
#include <variant>

#include "json_read.h"

namespace lw::layout {
namespace {

using detail::Members;

// The two nested records sit at their place in the key order.
struct CustomTrimField {};
struct CustomMarginsField {};

using Field = std::variant<std::string FormatSettings::*, double FormatSettings::*,
                           bool FormatSettings::*, CustomTrimField, CustomMarginsField>;

struct Key {
  std::string_view name;
  Field field;
};

using S = FormatSettings;

// Table order: the order of the command answer.
constexpr Key kKeys[] = {
    {"profile", &S::profile},
    {"trim", &S::trim},
    {"customTrim", CustomTrimField{}},
    {"customMargins", CustomMarginsField{}},
    {"font", &S::font},
    {"fontSize", &S::font_size},
    {"chapterNumbers", &S::chapter_numbers},
    {"dropCaps", &S::drop_caps},
    {"justify", &S::justify},
    {"hyphenate", &S::hyphenate},
    {"sceneBreak", &S::scene_break},
    {"runningHead", &S::running_head},
    {"chapterOpener", &S::chapter_opener},
    {"keepLines", &S::keep_lines},
    {"bleed", &S::bleed},
    {"marginSize", &S::margin_size},
    {"titlePage", &S::title_page},
    {"copyrightPage", &S::copyright_page},
    {"halfTitle", &S::half_title},
    {"printContents", &S::print_contents},
    {"copyrightText", &S::copyright_text},
    {"contact", &S::contact},
    {"shortTitle", &S::short_title},
    {"blind", &S::blind},
    {"endMarker", &S::end_marker},
    {"dedication", &S::dedication},
    {"language", &S::language},
    {"description", &S::description},
    {"cover", &S::cover},
    {"contentsPage", &S::contents_page},
    {"bookId", &S::book_id},
};
static_assert(std::size(kKeys) == 31);

struct Reader {
  const Members& m;
  std::string_view key;
  FormatSettings& out;

  detail::Read<bool> operator()(std::string S::*field) const {
    return m.text(key, out.*field, false);
  }
  detail::Read<bool> operator()(double S::*field) const { return m.number(key, out.*field, false); }
  detail::Read<bool> operator()(bool S::*field) const { return m.flag(key, out.*field, false); }
  detail::Read<bool> operator()(CustomTrimField) const {
    const json::Value* v = m.find(key);
    if (v == nullptr) return false;
    LW_TRY(Members inner, Members::of(*v, key));
    LW_TRY_VOID(inner.number("w", out.custom_trim.w, true));
    LW_TRY_VOID(inner.number("h", out.custom_trim.h, true));
    return true;
  }
  detail::Read<bool> operator()(CustomMarginsField) const {
    const json::Value* v = m.find(key);
    if (v == nullptr) return false;
    LW_TRY(Members inner, Members::of(*v, key));
    LW_TRY_VOID(inner.number("top", out.custom_margins.top, true));
    LW_TRY_VOID(inner.number("bottom", out.custom_margins.bottom, true));
    LW_TRY_VOID(inner.number("inside", out.custom_margins.inside, true));
    LW_TRY_VOID(inner.number("outside", out.custom_margins.outside, true));
    return true;
  }
};

// Fills an object of either JSON flavour; the flavour decides the key order.
template <class Json>
Json settings_object(const FormatSettings& s) {
  Json o = Json::object();
  for (const Key& k : kKeys) {
    const std::string key(k.name);
    std::visit(
        [&](const auto& field) {
          using F = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<F, CustomTrimField>) {
            Json size = Json::object();
            size["w"] = s.custom_trim.w;
            size["h"] = s.custom_trim.h;
            o[key] = std::move(size);
          } else if constexpr (std::is_same_v<F, CustomMarginsField>) {
            Json margins = Json::object();
            margins["top"] = s.custom_margins.top;
            margins["bottom"] = s.custom_margins.bottom;
            margins["inside"] = s.custom_margins.inside;
            margins["outside"] = s.custom_margins.outside;
            o[key] = std::move(margins);
          } else {
            o[key] = s.*field;
          }
        },
        k.field);
  }
  return o;
}

}  // namespace

support::Result<FormatSettings, std::string> format_settings_from_json(const json::Value& value) {
  LW_TRY(Members m, Members::of(value, "settings"));
  FormatSettings s = default_settings();
  for (const Key& k : kKeys) {
    LW_TRY_VOID(std::visit(Reader{m, k.name, s}, k.field));
  }
  return s;
}

json::Value format_settings_to_value(const FormatSettings& settings) {
  return settings_object<json::Value>(settings);
}

json::Ordered format_settings_to_ordered(const FormatSettings& settings) {
  return settings_object<json::Ordered>(settings);
}

std::string format_settings_json(const FormatSettings& settings) {
  return json::write_compact(format_settings_to_ordered(settings));
}

}  // namespace lw::layout
