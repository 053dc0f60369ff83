// The named-argument readers of the geometry fields (block, box, the shapes,
// image, polygon, curve, highlight) and the search for an optional body.
//
// Every reader removes each named argument of its name in order and casts
// it; the first failing cast ends the read with that message at the span of
// the argument's value; otherwise the last one wins. Nothing given is no
// error. Positional arguments and other names stay for the other readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/args.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides_stroke.h"

namespace orvel::library {

// "width", "height": auto or a relative length.
SourceResult<std::optional<Smart<Rel>>> take_named_auto_rel_length(Args& args,
                                                                   std::string_view name);
// "height", "width": auto, a relative length or a fraction.
SourceResult<std::optional<Sizing>> take_named_sizing(Args& args, std::string_view name);
// "fill": none or a paint.
SourceResult<std::optional<OptionalPaint>> take_named_fill(Args& args);
// "stroke": one optional stroke for all sides or a dictionary by side.
SourceResult<std::optional<SidesStroke>> take_named_sides_stroke(Args& args);
// "radius".
SourceResult<std::optional<CornersRel>> take_named_corners_rel(Args& args);
// "inset", "outset".
SourceResult<std::optional<SidesRel>> take_named_sides_rel(Args& args, std::string_view name);
// "spacing", "above", "below": auto, a relative length or a fraction.
SourceResult<std::optional<Smart<Spacing>>> take_named_smart_spacing(Args& args,
                                                                     std::string_view name);

// The first positional argument that is none, a symbol, a string or
// content, removed wherever it stands (other kinds stay): nothing when there
// is none such, an empty optional for none, else the content.
SourceResult<std::optional<OptionalContent>> find_positional_body(Args& args);

// The first positional argument as a non-negative integer ("number must be
// at least zero" below zero, the mismatch naming integer for other kinds);
// none left is the missing-argument error for `name`.
SourceResult<uint64_t> expect_int_arg(Args& args, std::string_view name);

}  // namespace orvel::library
