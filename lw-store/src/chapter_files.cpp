/*
 * Names, reads, saves and restores the chapter files in units/. A unit's id is looked up in the
 * project's list and the file name found there is checked before a file is read or written. Saving
 * and restoring both run backup_file on the current file and then replace it through write_atomic,
 * so an error while backing up stops them with the chapter still as it was.
 */
#include "lw-store/chapter_files.h"

#include <algorithm>

#include "file_io.h"
#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/unit_names.h"
#include "lw-store/write_atomic.h"
#include "unit_doc_read.h"

namespace lw::store {

using nlohmann::json;
using support::Result;

namespace {

constexpr std::string_view kNotAChapter = "That doesn't look like a chapter, so it was not saved.";

// Null when no unit has the id; otherwise a pointer into the list, good until the list changes.
const UnitRef* find_unit(const std::vector<UnitRef>& units, std::string_view id) {
  auto it = std::find_if(units.begin(), units.end(), [&](const UnitRef& u) { return u.id == id; });
  return it == units.end() ? nullptr : &*it;
}

// The unit's file name once it has passed the safety check.
Result<std::string, StoreError> safe_unit_file(const std::vector<UnitRef>& units,
                                               std::string_view id) {
  const UnitRef* unit = find_unit(units, id);
  if (!unit) return support::err(no_such_unit(std::string(id)));
  // The name comes from project.json and becomes part of a path; one like "../x.json" would lead
  // out of units/.
  if (!is_unit_file_name(unit->file)) {
    return support::err(corrupt("project.json", "unsafe file name " + unit->file));
  }
  return unit->file;
}

// A list of nodes as the exports walk it: objects whose own `content`, when
// they have one, is such a list again, and whose `marks` is a list of
// objects. Types are not looked at: unknown nodes and marks are kept.
bool well_formed_nodes(const json& nodes) {
  if (!nodes.is_array()) return false;
  for (const json& node : nodes) {
    if (!node.is_object()) return false;
    if (auto marks = node.find("marks"); marks != node.end()) {
      if (!marks->is_array()) return false;
      for (const json& mark : *marks) {
        if (!mark.is_object()) return false;
      }
    }
    // A missing content is fine, but one that is present must be an array, so null is refused.
    if (auto kids = node.find("content"); kids != node.end() && !well_formed_nodes(*kids)) {
      return false;
    }
  }
  return true;
}

// Bytes of text in keys and strings: never more than the document's compact
// form, so a sum above the limit refuses a save without building the text.
std::uint64_t text_bytes(const json& v) {
  // {"type":"doc"} counts 4 + 3 = 7 bytes, while its compact form has 14. Numbers, booleans and
  // null add nothing.
  switch (v.type()) {
    case json::value_t::string:
      return v.get_ref<const std::string&>().size();
    case json::value_t::array: {
      std::uint64_t n = 0;
      for (const json& item : v) n += text_bytes(item);
      return n;
    }
    case json::value_t::object: {
      std::uint64_t n = 0;
      for (auto it = v.begin(); it != v.end(); ++it) n += it.key().size() + text_bytes(it.value());
      return n;
    }
    default:
      return 0;
  }
}

}  // namespace

// Names without a number are passed over: "0003-a.json", "0012-b.json" and "notes.json" give 12.
// With no numbered name the result is empty, and numbering starts at 1.
std::optional<std::uint32_t> max_unit_number(const std::vector<UnitRef>& units) {
  std::optional<std::uint32_t> best;
  for (const UnitRef& u : units) {
    if (auto n = parse_unit_number(u.file); n && (!best || *n > *best)) best = n;
  }
  return best;
}

Result<std::string, std::error_code> next_free_unit_file(const std::filesystem::path& units_dir,
                                                         const std::vector<UnitRef>& units,
                                                         std::string_view title) {
  const auto max = max_unit_number(units);
  // Widened to 64 bits before adding, since 4294967295 + 1 would wrap to 0 in 32.
  std::uint64_t number = max ? std::uint64_t{*max} + 1 : 1;
  // The folder may hold files the project doesn't list, so the number rises until the name is
  // free. If the highest listed number is 3 and "0004-intro.json" is on disk, the title "Intro"
  // gets "0005-intro.json".
  for (;; ++number) {
    std::string name = unit_file_name(number, title);
    std::error_code ec;
    // symlink_status: a dangling link still takes the name.
    const auto st = std::filesystem::symlink_status(units_dir / name, ec);
    // Tested before ec, which may be set for a missing file too. Only a status of type none means
    // that the lookup itself failed; going on then could loop without end.
    if (st.type() == std::filesystem::file_type::not_found) return name;
    if (ec && st.type() == std::filesystem::file_type::none) return support::err(ec);
  }
}

Result<std::string, StoreError> unit_rel_path(const std::vector<UnitRef>& units,
                                              std::string_view id) {
  const UnitRef* unit = find_unit(units, id);
  if (!unit) return support::err(no_such_unit(std::string(id)));
  return "units/" + unit->file;
}

Result<json, StoreError> detail::read_unit_document(const std::filesystem::path& folder,
                                                    const UnitRef& unit) {
  // Checked here as well, because flatten_binder passes its units straight in, without
  // safe_unit_file.
  if (!is_unit_file_name(unit.file)) {
    return support::err(corrupt("project.json", "unsafe file name " + unit.file));
  }
  auto bytes = detail::read_file(folder / "units" / unit.file);
  if (!bytes.ok())
    return support::err(store_io_error("reading \"" + unit.title + "\"", bytes.error()));
  auto doc = lw::json::parse(*bytes);
  // A read error names the chapter by its title, a parse error by its file.
  if (!doc.ok()) return support::err(corrupt("units/" + unit.file, doc.error().text()));
  return std::move(doc).value();
}

Result<json, StoreError> read_unit_doc(const OpenBook& book, std::string_view id) {
  const UnitRef* unit = find_unit(book.project.units, id);
  if (!unit) return support::err(no_such_unit(std::string(id)));
  return detail::read_unit_document(book.folder, *unit);
}

Result<SaveResult, StoreError> save_chapter(OpenBook& book, std::string_view id, const json& doc,
                                            const BackupPolicy& policy) {
  auto type = doc.is_object() ? doc.find("type") : doc.end();
  // The order matters: type may be compared with doc.end() and read as a string only once doc is
  // known to be an object.
  if (!doc.is_object() || type == doc.end() || !type->is_string() ||
      type->get_ref<const std::string&>() != "doc") {
    return support::err(invalid_input(kNotAChapter));
  }
  const auto too_large = [] {
    return support::err(invalid_input(
        "This chapter is too large to save as one piece. Split it into smaller chapters."));
  };
  if (text_bytes(doc) > kMaxChapterBytes) return too_large();
  // Without content the document is an empty chapter.
  if (auto content = doc.find("content"); content != doc.end() && !well_formed_nodes(*content)) {
    return support::err(invalid_input(kNotAChapter));
  }
  // The writer cannot fail: text that is not UTF-8 is written with U+FFFD.
  const std::string bytes = lw::json::write_compact(doc);
  // The exact check: quotes, brackets and escapes can push a document that passed the first
  // estimate over the limit.
  if (bytes.size() > kMaxChapterBytes) return too_large();
  LW_TRY(const std::string file, safe_unit_file(book.project.units, id));
  const std::string rel = "units/" + file;
  // False is no failure: the last copy may be too recent, or there was no file yet to copy. Only
  // an error ends the save here.
  LW_TRY(const bool backed_up, backup_file(book.folder, rel, policy));
  if (auto w = write_atomic(book.folder / "units" / file, bytes); !w.ok()) {
    return support::err(store_io_error("saving your chapter", w.error()));
  }
  return SaveResult{bytes.size(), backed_up, utc_timestamp(now_ms())};
}

Result<void, StoreError> restore_file_backup(OpenBook& book, std::string_view id,
                                             std::string_view name) {
  LW_TRY(const std::string file, safe_unit_file(book.project.units, id));
  const std::string rel = "units/" + file;
  // Read into memory before the backup below, whose pruning may delete this very copy.
  LW_TRY(const std::string copy, read_backup(book.folder, rel, name));
  // Parsed only as a check, so that a damaged copy never replaces the chapter; what gets written
  // are the copy's own bytes.
  if (auto parsed = lw::json::parse(copy); !parsed.ok()) {
    return support::err(corrupt("backup " + std::string(name), parsed.error().text()));
  }
  // With a zero interval the present state is backed up however recent the last copy is, so the
  // restore can itself be undone.
  const BackupPolicy always{book.policy.keep, {}};
  LW_TRY_VOID(backup_file(book.folder, rel, always));
  if (auto w = write_atomic(book.folder / "units" / file, copy); !w.ok()) {
    return support::err(store_io_error("restoring the earlier version", w.error()));
  }
  return {};
}

}  // namespace lw::store
