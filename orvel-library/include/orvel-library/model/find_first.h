// The first content in a content tree that a selector designates: the
// figure's kind and supplement, and the evaluator's search for counter and
// state updates inside content that is thrown away.
#pragma once

#include <optional>

#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// The root first, then its fields' values in field order, depth first:
// content is searched, arrays item by item; dictionaries and other values
// are never looked into. Matches without a style chain.
std::optional<Value> content_find_first(const Value& content, const Selector& selector);

}  // namespace orvel::library
