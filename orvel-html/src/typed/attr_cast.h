// Casting Orvel values to the text of typed HTML attributes: whether a value
// fits an attribute's type, the attribute text it gives (or no attribute,
// for a flag given false), the error otherwise, and the accepted-input
// description that parameter docs and type errors show.
//
// Contract: casting and fitting allocate nothing beyond the text written
// (and an error's message); only descriptions build CastInfo lists. Errors
// are messages with hints, without a span: the caller places them at the
// argument's value. Errors of list items and of dictionary keys come back
// unchanged, naming neither the item nor the key.
#pragma once

#include <optional>

#include "data/typed_tables.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"

namespace orvel::html {

// The attribute's text, or nothing when the attribute is left out.
using AttrCast = library::HintedResult<std::optional<library::Str>>;

AttrCast cast_attr_value(const AttrType& type, library::Value value);
bool attr_type_accepts(const AttrType& type, const library::Value& value);
library::CastInfo attr_type_cast_info(const AttrType& type);
// Each keyword as an accepted string with its description, in list order.
library::CastInfo keyword_range_cast_info(const AttrType& type);
// The members' descriptions, flattened, each entry once.
library::CastInfo attr_union_cast_info(const AttrType& type);

// A kind with a fixed value type: its description, its cast (of a value
// that may not fit: then the type error over the description) and its fit
// test.
struct AttrCaster {
  library::CastInfo (*describe)();
  AttrCast (*cast)(library::Value);
  bool (*fits)(const library::Value&);
};
const AttrCaster& attr_caster(AttrKind fixed_kind);

// Integers in plain decimal; floats as the shortest text that reads back,
// never with an exponent, "NaN", "inf" and "-inf".
void append_int_text(library::Str& out, int64_t v);
void append_float_text(library::Str& out, double v);

}  // namespace orvel::html
