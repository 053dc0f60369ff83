/*
 * Turns the binder into the flat list of units in reading order, merging scenes into the chapter
 * before them. The documents are read from disk one by one, and the first that can't be read ends
 * the whole run with its error.
 */
#include "lw-store/book_order.h"

#include "lw-json/json.h"
#include "lw-store/binder.h"
#include "unit_doc_read.h"

namespace lw::store {

using nlohmann::json;

namespace {

const json& part_page_flags() {
  static const json flags = {{"header", false}, {"number", false}, {"numbered", false}};
  return flags;
}

// The pointer leads into doc and is good only while doc lives unchanged.
json* content_array(json& doc) {
  if (!doc.is_object()) return nullptr;
  auto it = doc.find("content");
  return it != doc.end() && it->is_array() ? &*it : nullptr;
}

// Appends a scene break and the scene's nodes to the chapter's content; a
// chapter without a content array takes nothing.
void merge_scene(json& chapter, json& scene) {
  json* into = content_array(chapter);
  if (!into) return;
  into->push_back(json{{"type", "sceneBreak"}});
  if (json* nodes = content_array(scene)) {
    for (json& node : *nodes) into->push_back(std::move(node));
  }
}

}  // namespace

support::Result<std::vector<FlatUnit>, StoreError> flatten_binder(const OpenBook& book) {
  std::vector<FlatUnit> out;
  out.reserve(book.project.units.size());
  // True while the last entry of out can take scenes. Chapter, scene, scene, part, scene gives
  // three entries: the chapter with both scenes, the part, and the last scene by itself.
  bool merge = false;
  for (const UnitRef& unit : book.project.units) {
    LW_TRY(json doc, detail::read_unit_document(book.folder, unit));
    strip_deleted(doc);
    const bool body = section_rank(unit.kind) == kBodySection;
    if (body && unit.level && *unit.level == 0) {
      // A part gets the fixed page flags; its own are not used.
      out.push_back({unit.id, unit.kind, unit.title, lw::json::Held(part_page_flags()),
                     lw::json::Held(std::move(doc))});
      merge = false;
    } else if (body && unit.level && *unit.level >= 2) {
      if (merge) {
        merge_scene(*out.back().doc, doc);
      } else {
        out.push_back({unit.id, unit.kind, unit.title, unit.flags, lw::json::Held(std::move(doc))});
      }
    } else {
      out.push_back({unit.id, unit.kind, unit.title, unit.flags, lw::json::Held(std::move(doc))});
      merge = true;
    }
  }
  return out;
}

}  // namespace lw::store
