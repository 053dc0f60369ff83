/*
 * Walks a document tree held as JSON, either to count its words or to flatten it to plain text.
 * Children sit in a node's content array; a member of the wrong type is treated as absent, so odd
 * input yields less text and not an error. Both walks recurse as deep as the document nests.
 */
#include "lw-store/doc_text.h"

#include <string_view>

#include "lw-json/json.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace {

using nlohmann::json;

const json* member(const json& node, std::string_view key) {
  if (!node.is_object()) return nullptr;
  auto it = node.find(key);
  return it == node.end() ? nullptr : &*it;
}

const json* content_array(const json& node) {
  const json* c = member(node, "content");
  return c && c->is_array() ? c : nullptr;
}

bool has_type(const json& node, std::string_view type) {
  const json* t = member(node, "type");
  return t && t->is_string() && t->get_ref<const std::string&>() == type;
}

bool is_text_block(const json& children) {
  for (const json& child : children) {
    if (member(child, "text") || has_type(child, "hardBreak")) return true;
  }
  return false;
}

}  // namespace

std::uint64_t count_doc_words(const json& node) {
  const json* children = content_array(node);
  if (!children || children->empty()) return 0;
  if (is_text_block(*children)) {
    // One counter runs over all children, so a word split by formatting, such as wo and rd, counts
    // once. A child without text, such as a hardBreak, ends the word.
    lw::text::WordCounter counter;
    for (const json& child : *children) {
      const json* text = member(child, "text");
      if (text && text->is_string()) {
        counter.feed(text->get_ref<const std::string&>());
      } else {
        counter.separate();
      }
    }
    return counter.words();
  }
  std::uint64_t words = 0;
  for (const json& child : *children) words += count_doc_words(child);
  return words;
}

void doc_plain_text(const json& node, std::string& out) {
  if (!node.is_object()) return;
  const json* text = member(node, "text");
  if (text && text->is_string()) out += text->get_ref<const std::string&>();
  const json* children = content_array(node);
  if (!children) return;
  for (const json& child : *children) doc_plain_text(child, out);
  // The space keeps neighbouring blocks apart: paragraphs a and b give "a b ". A paragraph inside
  // a listItem adds two.
  if (has_type(node, "paragraph") || has_type(node, "heading") || has_type(node, "listItem")) {
    out += ' ';
  }
}

}  // namespace lw::store
