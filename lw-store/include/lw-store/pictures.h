// The book's pictures in assets/: adding one from its bytes and reading one
// back by its name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lw-store/picture_types.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

// Stores the bytes unchanged as assets/img-<16 hex>.<ext>, the extension told
// by the bytes' signature; returns the new name.
support::Result<std::string, StoreError> add_picture(const std::filesystem::path& book_folder,
                                                     std::string_view bytes);

// The bytes of assets/<name>; a name that is not a picture name is refused
// before the disk is touched.
support::Result<std::string, StoreError> read_picture_file(const std::filesystem::path& book_folder,
                                                           std::string_view name);

}  // namespace lw::store
