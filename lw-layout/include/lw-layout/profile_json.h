// The JSON form of a print profile: the strict reader of the embedded
// documents and the writer used to send profiles to the front end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"
#include "lw-layout/profile.h"
#include "support/result.h"

namespace lw::layout {

// Reads one profile document. Unknown keys are skipped at any depth; a key
// given twice, a missing required key, a count that is not a non-negative
// 32-bit integer or a null where none is allowed makes it invalid, and the
// error says why.
support::Result<Profile, std::string> read_profile(std::string_view text);
support::Result<Profile, std::string> profile_from_json(const json::Value& value);

// Every key in declared order, none written as null, floats with a fraction.
json::Ordered profile_to_json(const Profile& profile);

// Pieces of that form that other answers reuse, each with exactly its keys.
json::Ordered trim_sizes_to_json(const std::vector<TrimSize>& trims);
json::Ordered papers_to_json(const std::vector<Paper>& papers);
json::Ordered source_to_json(const Source& source);

}  // namespace lw::layout
