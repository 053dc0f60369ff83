// Reading one binder entry's chapter document; private to the store.
#pragma once

#include <filesystem>

#include "lw-json/json.h"
#include "lw-store/project_file.h"
#include "lw-store/store_error.h"

namespace lw::store::detail {

// The document of `unit` in folder/units/ (see read_unit_doc).
StoreResult<lw::json::Value> read_unit_document(const std::filesystem::path& folder,
                                                const UnitRef& unit);

}  // namespace lw::store::detail
