/*
 * Translates between JSON and the cover geometry types. Field tables pair each member with its
 * key, and the reader and writer walk those tables, so a key is added or renamed there and not in
 * the functions. Input goes one way, from JSON to CoverInput, and the answer goes the other way,
 * from CoverGeometry to JSON.
 */
#include "lw-layout/cover_geometry_json.h"

#include "lw-json/record.h"

namespace lw::layout {
namespace {

using json::field;
using json::Need;

// The two Optional fields are the ones cover_geometry_core can do without: it falls back to a
// default paper and works out a spine that wasn't typed. The table holds no ranges; those are
// checked there as well.
constexpr json::Field<CoverInput> kInputFields[] = {
    field<&CoverInput::profile>("profile"),
    field<&CoverInput::trim_w>("trimW"),
    field<&CoverInput::trim_h>("trimH"),
    field<&CoverInput::pages>("pages"),
    field<&CoverInput::paper>("paper", Need::Optional),
    field<&CoverInput::spine_in>("spineIn", Need::Optional),
};
constexpr json::Record<CoverInput> kInput{kInputFields};

constexpr json::Field<CoverBox> kBoxFields[] = {
    field<&CoverBox::x>("x"),
    field<&CoverBox::y>("y"),
    field<&CoverBox::w>("w"),
    field<&CoverBox::h>("h"),
};
// The geometry table takes this record's address, so it must be declared before that table and
// live at namespace scope.
constexpr json::Record<CoverBox> kBox{kBoxFields};

constexpr json::Field<SpineText> kSpineTextFields[] = {
    field<&SpineText::allowed>("allowed"),
    field<&SpineText::clearance_in>("clearanceIn"),
    field<&SpineText::note>("note"),
};
constexpr json::Record<SpineText> kSpineText{kSpineTextFields};

using G = CoverGeometry;

// Only ever written: the answer's keys in their order.
constexpr json::Field<G> kGeometryFields[] = {
    field<&G::profile_id>("profileId"),
    field<&G::profile_name>("profileName"),
    field<&G::pages>("pages"),
    field<&G::spine_in>("spineIn"),
    field<&G::spine_mm>("spineMm"),
    field<&G::spine_basis>("spineBasis"),
    field<&G::bleed_in>("bleedIn"),
    field<&G::trim_w>("trimW"),
    field<&G::trim_h>("trimH"),
    field<&G::full_w>("fullW"),
    field<&G::full_h>("fullH"),
    field<&G::back, &kBox>("back"),
    field<&G::spine, &kBox>("spine"),
    field<&G::front, &kBox>("front"),
    field<&G::back_safe, &kBox>("backSafe"),
    field<&G::front_safe, &kBox>("frontSafe"),
    field<&G::barcode, &kBox>("barcode"),
    field<&G::barcode_verified>("barcodeVerified"),
    field<&G::spine_text, &kSpineText>("spineText"),
    field<&G::notes>("notes"),
    field<&G::source_url>("sourceUrl"),
    field<&G::source_verified>("sourceVerified"),
    field<&G::checked_on>("checkedOn"),
    field<&G::source_notes>("sourceNotes"),
};
constexpr json::Record<G> kGeometry{kGeometryFields};

}  // namespace

support::Result<CoverInput, std::string> cover_input_from_json(const json::Value& value) {
  return json::read_record(value, kInput);
}

json::Ordered cover_geometry_to_json(const CoverGeometry& g) {
  return json::write_record(g, kGeometry);
}

// Goes through cover_geometry_to_json, so the text and the JSON value have the same keys.
std::string cover_geometry_json(const CoverGeometry& g) {
  return json::write_compact(cover_geometry_to_json(g));
}

}  // namespace lw::layout
