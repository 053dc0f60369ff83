// The JSON forms of the cover geometry: the strict reader of the question
// and the answer in its fixed key order.
#pragma once

#include <string>

#include "lw-json/value.h"
#include "lw-layout/cover_geometry.h"
#include "support/result.h"

namespace lw::layout {

// Reads the `input` object: "profile" (string), "trimW", "trimH" (numbers),
// "pages" (integer 0 to 4294967295) are required; "paper" (string) and
// "spineIn" (number) may be null or absent. Other keys are skipped. A wrong
// JSON type or a missing key refuses the whole object, naming the key.
support::Result<CoverInput, std::string> cover_input_from_json(const json::Value& value);

// Every key present, in the answer's order; floats with a fraction part.
json::Ordered cover_geometry_to_json(const CoverGeometry& geometry);
std::string cover_geometry_json(const CoverGeometry& geometry);

}  // namespace lw::layout
