// The methods of content (`func`, `has`, `at`, `fields`, `location`) and the
// two messages of a field that content does not have, which the evaluator's
// field access shares.
//
// Contract: the methods read only what the element itself holds: a field
// set by a style, or filled in later by the element's own derivation, is
// not set yet. "label" stands for the content's label in `has`, `at` and
// `fields`, although no element declares it.
#pragma once

#include <string_view>

#include "orvel-library/foundations/shared.h"

namespace orvel::library {

class Scope;

// Known: `field "f" in heading is not known at this point`; unknown:
// `heading does not have field "f"`. The field is quoted as a literal.
Str field_not_known_error(bool known, std::string_view element, std::string_view field);
// The same, followed by " and no default was specified".
Str field_no_default_error(bool known, std::string_view element, std::string_view field);

// The content type's scope: func, has, at, fields, location.
const Scope* content_type_scope();

}  // namespace orvel::library
