// A small line-based Markdown reader of our own dialect: paragraphs,
// headings, scene breaks, lists, quotes, and inside them bold, italic,
// strikethrough and web or mail links. Everything else stays text.
#pragma once

#include <string_view>

#include "lw-json/value.h"

namespace lw::store {

// The document of a whole text; always at least one block.
nlohmann::json markdown_to_doc(std::string_view text);
// One paragraph of the trimmed text; without "content" when it has no text.
nlohmann::json markdown_paragraph(std::string_view text);
// The text nodes of one paragraph, heading or list item.
nlohmann::json parse_markdown_inline(std::string_view text);

}  // namespace lw::store
