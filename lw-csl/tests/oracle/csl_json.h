// Our entries as CSL-JSON, the input form of the reference processor that
// the comparison test runs: variables under their CSL names, names split
// into their parts, dates as date parts, and a text's spans as the inline
// tags that processor reads (protected case as a "nocase" span).
#pragma once

#include <nlohmann/json.hpp>

#include "lw-csl/entry.h"

namespace lw::csl::oracle {

nlohmann::json entry_to_csl_json(const Entry& entry);

}  // namespace lw::csl::oracle
