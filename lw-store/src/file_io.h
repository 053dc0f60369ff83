// Small file helpers shared by the store's own code (not part of its API).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "support/result.h"

namespace lw::store::detail {

// The whole file, or the system error.
support::Result<std::string, std::error_code> read_file(const std::filesystem::path& path);

}  // namespace lw::store::detail
