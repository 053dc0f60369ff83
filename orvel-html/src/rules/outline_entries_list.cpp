// The nested list of an outline, built with a stack of open lists in place
// of recursion: outlined levels have no upper bound.
#include <utility>

#include "orvel-html/css.h"
#include "orvel-library/html/html_elem.h"
#include "rule_helpers.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

Value list_item(Value body) { return html_elem_with(pico_constant("li"), std::nullopt, std::move(body)); }

// One list being built: its entries, the next one, the items so far, and
// the `div` of the entry whose nested list is being built above it. A list
// of one entry, as most nested ones are, holds its item without a buffer.
struct OpenList {
  std::vector<OutlineListEntry> entries;
  std::size_t next = 0;
  lib::EcoVec<Value> items{};
  Value only{};
  Value parent_div{};

  void add(Value item) {
    if (entries.size() == 1)
      only = std::move(item);
    else
      items.push_back(std::move(item));
  }
  // Every list of one outline shares its style.
  Value finish(const lib::Properties& css) {
    Value body = entries.size() == 1 ? std::move(only) : html_children_body(std::move(items));
    return html_elem_with(pico_constant("ol"), std::nullopt, std::move(body), css);
  }
};

OpenList open_list(std::vector<OutlineListEntry> entries) {
  OpenList list{std::move(entries)};
  if (list.entries.size() > 1) list.items.reserve(list.entries.size());
  return list;
}

}  // namespace

Value outline_entries_list(std::vector<OutlineListEntry> entries) {
  lib::Properties css;
  css_set_static(css, "list-style-type", "none");
  std::vector<OpenList> stack;
  stack.push_back(open_list(std::move(entries)));
  for (;;) {
    OpenList& top = stack.back();
    if (top.next == top.entries.size()) {
      Value list = top.finish(css);
      stack.pop_back();
      if (stack.empty()) return list;
      OpenList& parent = stack.back();
      parent.add(list_item(lib::join_content(std::move(parent.parent_div), std::move(list))));
      ++parent.next;
      continue;
    }
    OutlineListEntry& entry = top.entries[top.next];
    if (entry.children.empty()) {
      top.add(list_item(std::move(entry.content)));
      ++top.next;
      continue;
    }
    top.parent_div = html_elem_with(pico_constant("div"), std::nullopt, std::move(entry.content));
    std::vector<OutlineListEntry> children = std::move(entry.children);
    entry.children.clear();
    stack.push_back(open_list(std::move(children)));  // `top` is stale from here
  }
}

}  // namespace orvel::html
