#include "orvel-library/foundations/styles.h"

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

Hash128 Style::hash() const {
  return hash_.get_or_compute([&] {
    Hasher h;
    h.write_len(v_.index());
    if (const Property* p = property()) {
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

void merge_styles(Styles& held, Styles outer) {
  Styles inner = std::move(held);
  if (inner.empty()) {
    held = std::move(outer);
    return;
  }
  outer.reserve(inner.size());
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

void hash_style_chain(const StyleChain& chain, Hasher& h) {
  for (const StyleChain* link = &chain; link; link = link->outer()) {
    h.write_u64(link->size());
    for (size_t i = 0; i < link->size(); ++i) h.write_hash(link->begin()[i].hash());
    h.write_u64(link->outer() ? 1 : 0);
  }
}

}  // namespace orvel::library
