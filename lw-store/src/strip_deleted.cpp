/*
 * Removes, in place and at any depth, the nodes of a JSON document tree that carry a mark of type
 * "deletion". The node passed in is not tested itself.
 */
#include <algorithm>

#include "lw-json/json.h"
#include "lw-store/book_order.h"

namespace lw::store {

namespace {

using nlohmann::json;

bool marked_deleted(const json& node) {
  if (!node.is_object()) return false;
  auto marks = node.find("marks");
  if (marks == node.end() || !marks->is_array()) return false;
  return std::any_of(marks->begin(), marks->end(), [](const json& mark) {
    if (!mark.is_object()) return false;
    auto type = mark.find("type");
    return type != mark.end() && type->is_string() &&
           type->get_ref<const std::string&>() == "deletion";
  });
}

}  // namespace

void strip_deleted(json& node) {
  if (!node.is_object()) return;
  auto content = node.find("content");
  if (content == node.end() || !content->is_array()) return;
  auto& items = content->get_ref<json::array_t&>();
  // Runs before the recursion, so removed subtrees aren't walked. A parent that loses all its
  // children keeps an empty content array.
  items.erase(std::remove_if(items.begin(), items.end(), marked_deleted), items.end());
  for (json& child : items) strip_deleted(child);
}

}  // namespace lw::store
