// Applying a show rule's transformation to the element it matched, and the
// in-place styling helpers realization uses on the containers it builds.
//
// Content changes copy on write: content whose allocation is shared is
// cloned first, so other holders never see the change, and every change
// clears the element's cached hash.
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

// The recipe's replacement content, the result of calling its function with
// `content` (shown as content), or `content` with its style list applied. A
// result without a source position takes the recipe's span.
SourceResult<Value> apply_transformation(const Recipe& recipe, EngineContext& engine,
                                         CallContext& context, Value content);
// style_content written back into `content`.
void style_content_in_place(Value& content, Styles styles);
// The list applied to a term item's term and description.
void style_two_content_fields(Value& term_item, const Styles& styles);
// The content with its location set.
void content_set_location(Value& content, Location location);

}  // namespace orvel::library
