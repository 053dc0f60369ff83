// Style lists: properties set on element fields, show-rule recipes and
// revocations, each entry hash-cached; the style chain through which
// element properties are read.
#pragma once

#include <optional>
#include <string>
#include <typeinfo>
#include <variant>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// A boxed property value: one implementation per value type that element
// fields hold; read back by comparing type identities.
class PropertyValue : public RcObject {
 public:
  virtual ~PropertyValue() = default;
  virtual std::string debug() const = 0;
  virtual Hash128 type_id() const = 0;
  virtual const void* as_opaque() const = 0;
  virtual void hash(DynHasher& h) const = 0;
};

struct Property {
  const ElementRecord* element = nullptr;
  uint8_t field = 0;  // 255 is the label
  Rc<PropertyValue> value;
  SpanBits span = kDetachedSpan;
  bool from_set_rule = false;
  bool outside = false;
};

struct Recipe {
  std::optional<Value> selector;  // a selector value; none when the rule has none
  Value transform;                // content, a function or a style list
  SpanBits span = kDetachedSpan;
  bool outside = false;
};

struct Revocation {
  uint64_t index = 0;
};

// One entry of a style list with its cached hash.
class Style {
 public:
  Style(Property p) : v_(std::move(p)) {}
  Style(Recipe r) : v_(std::move(r)) {}
  Style(Revocation r) : v_(r) {}

  const Property* property() const { return std::get_if<Property>(&v_); }
  const Recipe* recipe() const { return std::get_if<Recipe>(&v_); }
  const Revocation* revocation() const { return std::get_if<Revocation>(&v_); }
  size_t kind() const { return v_.index(); }
  // Changing an entry clears its cached hash.
  Property* property_mut() {
    hash_.clear();
    return std::get_if<Property>(&v_);
  }
  Recipe* recipe_mut() {
    hash_.clear();
    return std::get_if<Recipe>(&v_);
  }
  void clear_hash() { hash_.clear(); }
  Hash128 hash() const;

 private:
  std::variant<Property, Recipe, Revocation> v_;
  HashCell hash_;
};

using Styles = EcoVec<Style>;

// The held list becomes the outer list's entries followed by its own.
void merge_styles(Styles& held, Styles outer);
std::string debug_style(const Style& s);
// Marks a list as applied from outside: every property and recipe gets the
// outside mark, and every entry's cached hash is cleared.
void mark_styles_outside(Styles& styles);

// A chain of style lists on the stack: the innermost list, then a link to
// the next outer chain. Reading a property allocates nothing.
class StyleChain {
 public:
  StyleChain() = default;
  explicit StyleChain(const Styles& list, const StyleChain* outer = nullptr)
      : begin_(list.data()), len_(list.size()), outer_(outer) {}
  // A new innermost link over this chain.
  StyleChain chain(const Styles& inner) const { return StyleChain(inner, this); }

  // The value that the innermost matching property holds, from the last
  // entry of each list backwards, lists from the innermost outwards.
  const PropertyValue* find(const ElementRecord* element, uint8_t field) const;
  template <class F>
  void for_each_match(const ElementRecord* element, uint8_t field, F&& f) const {
    for (const StyleChain* link = this; link; link = link->outer_)
      for (size_t i = link->len_; i-- > 0;) {
        const Property* p = link->begin_[i].property();
        if (p && p->element == element && p->field == field) {
          if (!f(*p->value)) return;
        }
      }
  }
  const StyleChain* outer() const { return outer_; }
  const Style* begin() const { return begin_; }
  size_t size() const { return len_; }

 private:
  const Style* begin_ = nullptr;
  size_t len_ = 0;
  const StyleChain* outer_ = nullptr;
};

// Feeds the chain into a stream: per link, its entry count, each entry's
// cached hash, then 1 when an outer link follows, else 0.
void hash_style_chain(const StyleChain& chain, Hasher& h);

// Stops when a property is read as another type than was written
// (value_errors.h).
[[noreturn]] void style_value_type_mismatch(const ElementRecord& element, uint8_t field,
                                            const PropertyValue& value);

}  // namespace orvel::library
