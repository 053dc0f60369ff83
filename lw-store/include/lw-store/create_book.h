// Making a new book in an empty or missing folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "lw-store/open_book.h"

namespace lw::store {

// The folder gets project.json (one unit, "Chapter 1"), styles.json,
// units/0001-chapter-1.json (one empty paragraph), assets/, profiles/ and
// snapshots/, and is locked. InvalidInput when the title is only white
// space, AlreadyExists when the folder holds anything, Locked or Io.
StoreResult<OpenBook> create_book(const std::filesystem::path& folder, std::string_view title,
                                  std::string_view author);

}  // namespace lw::store
