/*
 * Hashes, merges and prints styles, and looks up and hashes the chains that link them. A style
 * holds a property, a recipe or a revocation, and both hashing and printing branch on which it is.
 * Style::hash keeps its result in hash_, so code that changes a style in place has to clear it.
 * For chains, compute_hash collects the links without a known hash and calls hash_over on them
 * from the outside in.
 */
#include "orvel-library/foundations/styles.h"

#include <array>
#include <vector>

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

Hash128 Style::hash() const {
  return hash_.get_or_compute([&] {
    Hasher h;
    // The index of the held alternative goes first, so a property, a recipe and a revocation feed
    // the hasher different input from the start.
    h.write_len(v_.index());
    if (const Property* p = property()) {
      // The element enters by address, so a hash means something only within the running process.
      h.write_u64(reinterpret_cast<uintptr_t>(p->element));
      h.write_u8(p->field);
      p->value->hash(h);
      h.write_u64(p->span);
      h.write_u8(p->from_set_rule ? 1 : 0);
      h.write_u8(p->outside ? 1 : 0);
    } else if (const Recipe* r = recipe()) {
      h.write_presence(r->selector.has_value());
      if (r->selector) hash_value(h, *r->selector);
      switch (r->transform.kind()) {
        case ValueKind::Content:
          h.write_len(0);
          hash_content(h, r->transform.as_content());
          break;
        case ValueKind::Func:
          h.write_len(1);
          hash_func(h, r->transform.as_func());
          h.write_u64(r->transform.as_func().span);
          break;
        default:
          h.write_len(2);
          h.write_len(r->transform.as_styles().size());
          for (const Style& s : r->transform.as_styles()) h.write_hash(s.hash());
          break;
      }
      h.write_u64(r->span);
      h.write_u8(r->outside ? 1 : 0);
    } else {
      h.write_u64(revocation()->index);
    }
    return h.finish();
  });
}

// Puts the outer styles before the held ones: with outer [a, b] and held [c], held becomes [a, b,
// c].
void merge_styles(Styles& held, Styles outer) {
  Styles inner = std::move(held);
  if (inner.empty()) {
    held = std::move(outer);
    return;
  }
  outer.reserve(inner.size());
  // Styles may be moved out only when no one else holds the list; a shared list is copied from, so
  // its other holders keep theirs.
  if (inner.is_unique()) {
    for (Style& s : inner.make_mut()) outer.push_back(std::move(s));
  } else {
    for (const Style& s : inner) outer.push_back(s);
  }
  held = std::move(outer);
}

std::string debug_style(const Style& s) {
  if (const Property* p = s.property()) {
    std::string field = "internal";
    // An index past the element's field table has no name there: 255 prints as label, any other as
    // internal.
    if (p->field < p->element->fields.size())
      field = std::string(p->element->fields[p->field].name);
    else if (p->field == 255)
      field = "label";
    return "Set(" + std::string(p->element->name) + "." + field + ": " + p->value->debug() + ")";
  }
  if (const Recipe* r = s.recipe()) {
    std::string out = "Show(";
    if (r->selector) out += repr_string(*r->selector) + ", ";
    if (r->transform.is(ValueKind::Content)) {
      ContentRef c = r->transform.as_content();
      out += c.elem->debug ? c.elem->debug(*c.header) : std::string(c.elem->name);
    } else if (r->transform.is(ValueKind::Styles)) {
      out += "Styles [";
      bool first = true;
      for (const Style& inner : r->transform.as_styles()) {
        if (!first) out += ", ";
        first = false;
        out += debug_style(inner);
      }
      out += "]";
    } else if (r->transform.is(ValueKind::Func)) {
      out += "Func(" + std::string(func_name(r->transform.as_func()).value_or("..")) + ")";
    } else {
      out += repr_string(r->transform);
    }
    return out + ")";
  }
  return "RecipeIndex(" + std::to_string(s.revocation()->index) + ")";
}

void mark_styles_outside(Styles& styles) {
  for (Style& s : styles.make_mut()) {
    // The cached hash covers the outside flag set below, so keeping it would leave the style with
    // a stale hash.
    s.clear_hash();
    if (Property* p = s.property_mut()) p->outside = true;
    if (Recipe* r = s.recipe_mut()) r->outside = true;
  }
}

const PropertyValue* StyleChain::find(const ElementRecord* element, uint8_t field) const {
  const PropertyValue* found = nullptr;
  for_each_match(element, field, [&](const PropertyValue& v) {
    found = &v;
    return false;
  });
  return found;
}

Hash128 StyleChain::hash_over(Hash128 outer) const {
  Hasher h;
  h.write_u64(len_);
  for (size_t i = 0; i < len_; ++i) h.write_hash(begin_[i].hash());
  // Whether an outer link exists is hashed too; without one, the argument is ignored.
  h.write_u64(outer_ ? 1 : 0);
  if (outer_) h.write_hash(outer);
  const Hash128 v = h.finish();
  // A zero half means the hash is not known. The halves are stored separately, so a reader that
  // sees just one of them recomputes the same value. A hash with a zero half is not stored and is
  // computed anew each time.
  if (v.lo != 0 && v.hi != 0) {
    hash_lo_.store(v.lo, std::memory_order_relaxed);
    hash_hi_.store(v.hi, std::memory_order_relaxed);
  }
  return v;
}

Hash128 StyleChain::compute_hash() const {
  // A fresh empty root is made for many a call: its hash is known.
  if (len_ == 0 && !outer_) {
    // Calls hash_over directly, since coming back through this function would re-enter the
    // initialisation of the static.
    static const Hash128 empty = StyleChain().hash_over(Hash128{});
    return empty;
  }
  // The links up to the first one whose hash is known, hashed from the
  // outermost inwards, so that each feeds the next its hash; no recursion,
  // since chains can be as deep as the content is nested.
  constexpr size_t kInline = 32;
  std::array<const StyleChain*, kInline> inline_room;
  std::vector<const StyleChain*> heap_room;
  const StyleChain** pending = inline_room.data();
  size_t n = 0;
  Hash128 known;
  for (const StyleChain* link = this; link; link = link->outer_) {
    const uint64_t lo = link->hash_lo_.load(std::memory_order_relaxed);
    const uint64_t hi = link->hash_hi_.load(std::memory_order_relaxed);
    if (lo != 0 && hi != 0) {
      known = Hash128{lo, hi};
      break;
    }
    // With 33 unknown links, the first 32 fill the array; the 33rd finds n at 32, so they are
    // copied to the vector and it is appended after them.
    if (n == kInline && heap_room.empty()) {
      heap_room.assign(inline_room.begin(), inline_room.end());
    }
    if (n >= kInline) {
      heap_room.push_back(link);
      // Set again after each push, because growing the vector may move its buffer.
      pending = heap_room.data();
    } else {
      inline_room[n] = link;
    }
    ++n;
  }
  // Runs from index n - 1, the outermost, down to 0, this link. If no link had a known hash, known
  // is still unset here, which does no harm: the outermost link has no outer one and ignores it.
  for (size_t i = n; i-- > 0;) known = pending[i]->hash_over(known);
  return known;
}

}  // namespace orvel::library
