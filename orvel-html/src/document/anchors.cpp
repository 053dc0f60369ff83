/*
 * Gives anchor names to located elements that have a label or whose location is asked for. The
 * elements are picked in document order, usable labels are handed out first, and the rest get
 * numbered names checked against the same set of taken names.
 */
#include <string>
#include <unordered_set>

#include "orvel-html/html_document.h"

namespace orvel::html {

namespace lib = library;

namespace {

// An HTML id must not be empty or hold ASCII whitespace; an element labelled "my fig" gets a
// numbered name instead.
bool usable_name(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return false;
  return true;
}

}  // namespace

HtmlAnchors html_assign_anchors(const HtmlTree& tree, std::span<const lib::Location> asked) {
  std::unordered_set<utils::Hash128> wanted;
  for (const lib::Location& l : asked) wanted.insert(l.hash);

  // The elements to name, once each, in document order.
  std::vector<const lib::Value*> named;
  std::unordered_set<utils::Hash128> seen;
  for (const lib::Value& v : tree.located) {
    lib::ContentRef c = v.as_content();
    utils::Hash128 at = c.header->location->hash;
    if ((c.header->label || wanted.count(at)) && seen.insert(at).second) named.push_back(&v);
  }

  // Labels first, so a generated name never takes a label's.
  HtmlAnchors anchors;
  std::unordered_set<std::string> taken;
  std::vector<utils::Hash128> unnamed;
  for (const lib::Value* v : named) {
    lib::ContentRef c = v->as_content();
    utils::Hash128 at = c.header->location->hash;
    if (c.header->label) {
      utils::ResolvedPicoString r =
          utils::resolve_pico_string(utils::PicoString::from_id(*c.header->label));
      std::string text(utils::resolved_pico_as_str(r));
      // Of two elements with the same label, the first in document order keeps it.
      if (usable_name(text) && taken.insert(text).second) {
        anchors.emplace(at, lib::Str(text));
        continue;
      }
    }
    unnamed.push_back(at);
  }
  uint64_t number = 0;
  for (const utils::Hash128& at : unnamed) {
    std::string name;
    // If a label already took "loc-1", the first generated name is "loc-2".
    do name = "loc-" + std::to_string(++number);
    while (!taken.insert(name).second);
    anchors.emplace(at, lib::Str(name));
  }
  return anchors;
}

}  // namespace orvel::html
