/*
 * Converts FormatSettings to and from JSON through one table of fields, so reading and writing
 * share the same keys. kKeys ties each key to a member, and the nested size and margins objects
 * have tables of their own. The reader starts from the default settings and lays the JSON over
 * them. The writers all go through the ordered record, whether the caller wants that record, a
 * value or compact text.
 */
#include "lw-layout/format_settings_json.h"

#include "lw-json/record.h"

namespace lw::layout {
namespace {

using json::field;
using json::Need;

// These rows name no Need, unlike the rows of kKeys, so the field helper's default decides what an
// absent key means inside a nested object.
constexpr json::Field<Size> kSizeFields[] = {
    field<&Size::w>("w"),
    field<&Size::h>("h"),
};
constexpr json::Record<Size> kSize{kSizeFields};

constexpr json::Field<CustomMargins> kMarginsFields[] = {
    field<&CustomMargins::top>("top"),
    field<&CustomMargins::bottom>("bottom"),
    field<&CustomMargins::inside>("inside"),
    field<&CustomMargins::outside>("outside"),
};
constexpr json::Record<CustomMargins> kMargins{kMarginsFields};

using S = FormatSettings;

// Table order: the order of the command answer. Every key may be missing:
// reading starts from the defaults.
constexpr json::Field<S> kKeys[] = {
    field<&S::profile>("profile", Need::Optional),
    field<&S::trim>("trim", Need::Optional),
    field<&S::custom_trim, &kSize>("customTrim", Need::Optional),
    field<&S::custom_margins, &kMargins>("customMargins", Need::Optional),
    field<&S::font>("font", Need::Optional),
    field<&S::font_size>("fontSize", Need::Optional),
    field<&S::chapter_numbers>("chapterNumbers", Need::Optional),
    field<&S::drop_caps>("dropCaps", Need::Optional),
    field<&S::justify>("justify", Need::Optional),
    field<&S::hyphenate>("hyphenate", Need::Optional),
    field<&S::scene_break>("sceneBreak", Need::Optional),
    field<&S::running_head>("runningHead", Need::Optional),
    field<&S::chapter_opener>("chapterOpener", Need::Optional),
    field<&S::keep_lines>("keepLines", Need::Optional),
    field<&S::bleed>("bleed", Need::Optional),
    field<&S::margin_size>("marginSize", Need::Optional),
    field<&S::title_page>("titlePage", Need::Optional),
    field<&S::copyright_page>("copyrightPage", Need::Optional),
    field<&S::half_title>("halfTitle", Need::Optional),
    field<&S::print_contents>("printContents", Need::Optional),
    field<&S::copyright_text>("copyrightText", Need::Optional),
    field<&S::contact>("contact", Need::Optional),
    field<&S::short_title>("shortTitle", Need::Optional),
    field<&S::blind>("blind", Need::Optional),
    field<&S::end_marker>("endMarker", Need::Optional),
    field<&S::dedication>("dedication", Need::Optional),
    field<&S::language>("language", Need::Optional),
    field<&S::description>("description", Need::Optional),
    field<&S::cover>("cover", Need::Optional),
    field<&S::contents_page>("contentsPage", Need::Optional),
    field<&S::book_id>("bookId", Need::Optional),
};
// Adding or removing a row stops the build until this count is changed. A new member of
// FormatSettings that has no row is not noticed here.
static_assert(std::size(kKeys) == 31);
constexpr json::Record<S> kSettings{kKeys};

}  // namespace

// The table holds no ranges or allowed words, so a fontSize of 20 comes through as read until
// resolve_settings limits it to 14.
support::Result<FormatSettings, std::string> format_settings_from_json(const json::Value& value) {
  return json::read_record(value, kSettings, default_settings());
}

json::Value format_settings_to_value(const FormatSettings& settings) {
  return json::Value(format_settings_to_ordered(settings));
}

json::Ordered format_settings_to_ordered(const FormatSettings& settings) {
  return json::write_record(settings, kSettings);
}

std::string format_settings_json(const FormatSettings& settings) {
  return json::write_compact(format_settings_to_ordered(settings));
}

}  // namespace lw::layout
