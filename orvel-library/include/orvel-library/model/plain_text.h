// The plain text of content: what headings' numbers, links, bibliography
// texts and the PDF outline write when they need a string.
#pragma once

#include <string>

#include "orvel-library/foundations/value.h"

namespace orvel::library {

// Appends the element's own plain text (text, symbols, spaces, quotes and
// raw text answer it), then walks its fields in order: content is walked
// the same way and arrays item by item; strings, numbers and every other
// value add nothing. Never fails; deep content runs on a grown stack.
void content_plain_text(const Value& content, std::string& out);

}  // namespace orvel::library
