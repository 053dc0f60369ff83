// Applying a show rule's transformation to the element it matched, which
// selectors a show rule accepts, and the in-place content changes that
// realization, flow composition and the list rules make.
//
// Content changes copy on write: content whose allocation is shared is
// cloned first, so other holders never see the change, and every change
// clears the element's cached hash. Styled elements and sequences are
// extended rather than wrapped again.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

class Selector;

// The kind word of the trace entry a show rule's failure passes through;
// its text is the matched element's name. Calls are kind 0.
inline constexpr uint64_t kShowTraceKind = 1;

// The recipe's replacement content, the result of calling its function with
// `content` (shown as content), or `content` with its style list applied. A
// result without a source position takes the recipe's span. A function's
// failure that lies outside the matched element's own source range gains a
// show trace entry at the element when the recipe has a selector.
SourceResult<Value> apply_transformation(const Recipe& recipe, EngineContext& engine,
                                         CallContext& context, Value content);
// A show rule standing in markup, applied to the rest of its block: without
// a selector the rest is transformed at once; with one the recipe is only
// attached, outermost, for realization to apply.
SourceResult<Value> apply_show_to_rest(Value content, Recipe recipe, EngineContext& engine,
                                       CallContext& context);
// Whether a show rule may use the selector; `nested` is true inside `or`
// and `and`, where a regular expression cannot be told apart.
HintedResult<std::monostate> check_show_selector(const Selector& selector, bool nested = false);

// style_content written back into `content`: the list goes in front of a
// styled element's own entries, an empty list changes nothing. The list is
// only read: its entries are copied in, an unshared element's own list is
// extended where it lies.
void style_content_in_place(Value& content, const Styles& styles);
// The list applied to a term item's term and description.
void style_two_content_fields(Value& term_item, const Styles& styles);
// The content with its location set.
void content_set_location(Value& content, Location location);
// The shared paragraph break appended: a sequence grows by one child, any
// other content becomes a sequence of two.
void append_parbreak(Value& content);

}  // namespace orvel::library
