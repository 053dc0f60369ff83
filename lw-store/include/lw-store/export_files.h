// The rules of the exported book: which units the export data numbers, and
// the checks of the Word and EPUB files that the front end builds and hands
// over as bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "lw-json/value.h"

namespace lw::store {

// 500 MiB, the largest Word or EPUB file taken.
inline constexpr std::uint64_t kMaxSavedExportBytes = 524'288'000;

// A ZIP archive ("PK") of at most kMaxSavedExportBytes.
bool word_bytes_acceptable(std::string_view bytes);
// The same, whose first entry is "mimetype" stored uncompressed with the
// content "application/epub+zip".
bool epub_bytes_acceptable(std::string_view bytes);

// A chapter is numbered unless its page options say "numbered": false;
// front and back matter never are.
bool numbered_in_export(std::string_view kind, const json::Value& flags);

}  // namespace lw::store
