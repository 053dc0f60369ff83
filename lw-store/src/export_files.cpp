#include "lw-store/export_files.h"
#include "lw-json/json.h"

namespace lw::store {

bool word_bytes_acceptable(std::string_view bytes) {
  return bytes.size() >= 2 && bytes.substr(0, 2) == "PK" && bytes.size() <= kMaxSavedExportBytes;
}

bool epub_bytes_acceptable(std::string_view bytes) {
  // EPUB wants the "mimetype" entry first and stored, so its name and its
  // content stand right after the 30-byte local header of the archive.
  return bytes.size() >= 58 && bytes.substr(0, 2) == "PK" && bytes.substr(30, 8) == "mimetype" &&
         bytes.substr(38, 20) == "application/epub+zip" && bytes.size() <= kMaxSavedExportBytes;
}

bool numbered_in_export(std::string_view kind, const json::Value& flags) {
  if (kind != "chapter") return false;
  if (!flags.is_object()) return true;
  auto it = flags.find("numbered");
  return it == flags.end() || !it->is_boolean() || it->get<bool>();
}

}  // namespace lw::store
