#include "lw-layout/cover_geometry_json.h"

#include "json_read.h"
#include "json_write.h"

namespace lw::layout {
namespace {

json::Ordered box(const CoverBox& b) {
  json::Ordered o = json::Ordered::object();
  o["x"] = b.x;
  o["y"] = b.y;
  o["w"] = b.w;
  o["h"] = b.h;
  return o;
}

}  // namespace

support::Result<CoverInput, std::string> cover_input_from_json(const json::Value& value) {
  LW_TRY(detail::Members m, detail::Members::of(value, "input"));
  CoverInput in;
  LW_TRY_VOID(m.text("profile", in.profile, true));
  LW_TRY_VOID(m.number("trimW", in.trim_w, true));
  LW_TRY_VOID(m.number("trimH", in.trim_h, true));
  LW_TRY_VOID(m.count("pages", in.pages, true));
  LW_TRY_VOID(m.text_or_null("paper", in.paper));
  LW_TRY_VOID(m.number_or_null("spineIn", in.spine_in));
  return in;
}

json::Ordered cover_geometry_to_json(const CoverGeometry& g) {
  json::Ordered o = json::Ordered::object();
  o["profileId"] = g.profile_id;
  o["profileName"] = g.profile_name;
  o["pages"] = g.pages;
  o["spineIn"] = g.spine_in;
  o["spineMm"] = g.spine_mm;
  o["spineBasis"] = g.spine_basis;
  o["bleedIn"] = g.bleed_in;
  o["trimW"] = g.trim_w;
  o["trimH"] = g.trim_h;
  o["fullW"] = g.full_w;
  o["fullH"] = g.full_h;
  o["back"] = box(g.back);
  o["spine"] = box(g.spine);
  o["front"] = box(g.front);
  o["backSafe"] = box(g.back_safe);
  o["frontSafe"] = box(g.front_safe);
  o["barcode"] = box(g.barcode);
  o["barcodeVerified"] = g.barcode_verified;
  json::Ordered spine_text = json::Ordered::object();
  spine_text["allowed"] = g.spine_text.allowed;
  spine_text["clearanceIn"] = g.spine_text.clearance_in;
  spine_text["note"] = g.spine_text.note;
  o["spineText"] = std::move(spine_text);
  o["notes"] = g.notes;
  o["sourceUrl"] = g.source_url;
  o["sourceVerified"] = g.source_verified;
  o["checkedOn"] = detail::text_or_null(g.checked_on);
  o["sourceNotes"] = detail::text_or_null(g.source_notes);
  return o;
}

std::string cover_geometry_json(const CoverGeometry& g) {
  return json::write_compact(cover_geometry_to_json(g));
}

}  // namespace lw::layout
