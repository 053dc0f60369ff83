#include "orvel-library/foundations/style_chain.h"

#include <algorithm>

#include "orvel-library/introspection/tag.h"

namespace orvel::library {

namespace {

bool is_empty_chain(const StyleChain& c) {
  return c.begin() == nullptr && c.size() == 0 && c.outer() == nullptr;
}

// The chain's links innermost first, as long as the chain is.
template <class F>
void each_link(const StyleChain& chain, F&& f) {
  if (is_empty_chain(chain)) return;
  for (const StyleChain* link = &chain; link; link = link->outer()) f(*link);
}

// The innermost `keep` links in one list, outermost first. The links are
// read innermost first and each from its last entry, then the whole list is
// reversed, so that nothing but the result is allocated.
Styles flatten_inner(const StyleChain& chain, size_t keep) {
  size_t entries = 0;
  size_t taken = 0;
  for (const StyleChain* link = &chain; link && taken < keep; link = link->outer(), ++taken)
    entries += link->size();
  Styles out;
  if (entries == 0) return out;
  out.reserve(entries);
  taken = 0;
  for (const StyleChain* link = &chain; link && taken < keep; link = link->outer(), ++taken)
    for (size_t i = link->size(); i-- > 0;) out.push_back(link->begin()[i]);
  std::span<Style> all = out.make_mut();
  std::reverse(all.begin(), all.end());
  return out;
}

}  // namespace

size_t style_chain_depth(const StyleChain& chain) {
  size_t n = 0;
  each_link(chain, [&](const StyleChain&) { ++n; });
  return n;
}

std::optional<StyleChain> common_style_chain(std::span<const ContentStylePair> pairs) {
  std::optional<StyleChain> trunk;
  size_t trunk_depth = 0;
  for (const ContentStylePair& p : pairs) {
    if (p.content->as_content().elem == &element_record<TagElem>()) continue;
    if (!trunk) {
      trunk = p.styles;
      trunk_depth = style_chain_depth(*trunk);
      continue;
    }
    // Usually the trunk is already an outer part of this chain: walking
    // outwards meets it, and otherwise counts the chain's depth. A link the
    // same as the trunk's has the trunk's outer links too.
    StyleChain other = p.styles;
    size_t other_depth = 0;
    bool holds_trunk = false;
    if (!is_empty_chain(other))
      for (const StyleChain* link = &other; link; link = link->outer()) {
        if (trunk_depth > 0 && same_chain(*link, *trunk)) {
          holds_trunk = true;
          break;
        }
        ++other_depth;
      }
    if (holds_trunk) continue;
    // Align the depths, then step both outwards until they meet.
    while (other_depth > trunk_depth) {
      other = other.outer() ? *other.outer() : StyleChain();
      --other_depth;
    }
    while (trunk_depth > other_depth) {
      trunk = trunk->outer() ? *trunk->outer() : StyleChain();
      --trunk_depth;
    }
    while (trunk_depth > 0 && !same_chain(*trunk, other)) {
      trunk = trunk->outer() ? *trunk->outer() : StyleChain();
      other = other.outer() ? *other.outer() : StyleChain();
      --trunk_depth;
    }
  }
  return trunk;
}

Styles flatten_style_chain(const StyleChain& chain) {
  return flatten_inner(chain, style_chain_depth(chain));
}

Styles style_chain_suffix(const StyleChain& chain, size_t depth) {
  size_t total = style_chain_depth(chain);
  if (depth >= total) return Styles();
  return flatten_inner(chain, total - depth);
}

const Style* find_style_property(const StyleChain& chain, const ElementRecord& element,
                                 uint8_t field) {
  for (const StyleChain* link = &chain; link; link = link->outer())
    for (size_t i = link->size(); i-- > 0;) {
      const Style& s = link->begin()[i];
      const Property* p = s.property();
      if (p && p->element == &element && p->field == field) return &s;
    }
  return nullptr;
}

}  // namespace orvel::library
