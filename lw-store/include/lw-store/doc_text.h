// Words and plain text of a chapter document (or of any node of one).
#pragma once

#include <cstdint>
#include <string>

#include "lw-json/value.h"

namespace lw::store {

// Words of a node: a node whose children include a text node or a hard break
// is a text block whose children are joined (a child without string text
// counts as a blank) and split at Unicode white space; any other node adds up
// its children. Marks play no part.
std::uint64_t count_doc_words(const nlohmann::json& node);

// Appends the text of every text node under `node`, with one space after each
// paragraph, heading and list item. Never fails.
void doc_plain_text(const nlohmann::json& node, std::string& out);

}  // namespace lw::store
