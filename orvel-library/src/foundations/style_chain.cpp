#include "orvel-library/foundations/style_chain.h"

#include <vector>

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

void append_link(Styles& out, const StyleChain& link) {
  for (size_t i = 0; i < link.size(); ++i) out.push_back(link.begin()[i]);
}

// The links from the outermost `skip`-th outwards are left out; the rest
// is appended outermost first.
Styles flatten_inner(const StyleChain& chain, size_t keep) {
  std::vector<const StyleChain*> links;
  links.reserve(keep);
  const StyleChain* link = &chain;
  for (size_t i = 0; i < keep && link; ++i, link = link->outer()) links.push_back(link);
  Styles out;
  for (size_t i = links.size(); i-- > 0;) append_link(out, *links[i]);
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
      if (is_empty_chain(p.styles)) return std::nullopt;
      trunk = p.styles;
      trunk_depth = style_chain_depth(*trunk);
      continue;
    }
    if (same_chain(*trunk, p.styles)) continue;
    StyleChain other = p.styles;
    size_t other_depth = style_chain_depth(other);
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
