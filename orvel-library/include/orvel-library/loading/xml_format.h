// XML read into a tree of dictionaries, over expat.
//
// Contract: the text is parsed with namespace processing. Internal entity
// declarations of the document type are expanded; no external entity or
// external subset is ever read (no handler is installed and parameter
// entities are off), and expat's amplification limits stay at their
// defaults. The result is the array of top-level nodes. An element is
// (namespace: URI or none, tag: local name, attrs: local names to values in
// document order, children: array); text (character data and CDATA
// merged, whitespace kept) is a string; a comment or processing instruction
// is the element shape with tag "" and nothing else. Errors carry the line
// and column (zero-based, columns in characters) of the failure.
#pragma once

#include <string_view>

#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

support::Result<Value, DataReadError> read_xml(std::string_view text);

}  // namespace orvel::library
