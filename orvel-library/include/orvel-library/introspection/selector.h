// Selectors: the language's description of a set of document elements.
//
// Contract: a Selector is immutable once built and cheap to copy: nested
// lists and inner selectors are shared by reference count, regular
// expressions share their compiled form, so copies may be kept freely in
// queries, records and caches and read from many threads at once. Equality
// is structural (field filters by value equality); the 128-bit hash feeds
// the variant index first, then the fields, recursively, and keys the
// introspector's query cache. An `Elem` without a filter list and one with
// an empty list are different selectors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/text/regex.h"

namespace orvel::library {

enum class SelectorKind : uint8_t {
  Elem = 0,
  Location = 1,
  Label = 2,
  Regex = 3,
  Can = 4,
  Or = 5,
  And = 6,
  Before = 7,
  After = 8,
  Within = 9,
};

// A field that must equal a value; field 255 stands for the label.
struct FieldFilter {
  uint8_t field = 0;
  Value value;
};
inline constexpr uint8_t kLabelFieldId = 255;

struct SelectorList;
struct SelectorPair;

class Selector {
 public:
  static Selector elem(const ElementRecord* element,
                       std::optional<std::vector<FieldFilter>> filters = std::nullopt);
  static Selector location(Location loc);
  static Selector label(uint64_t label);
  static Selector regex(Rc<RegexRecord> regex);
  static Selector can(Capability capability);
  static Selector or_(std::vector<Selector> members);
  static Selector and_(std::vector<Selector> members);
  static Selector before(Selector selector, Selector end, bool inclusive);
  static Selector after(Selector selector, Selector start, bool inclusive);
  static Selector within(Selector selector, Selector ancestor);

  SelectorKind kind() const { return kind_; }
  const ElementRecord* element() const { return element_; }
  const std::optional<std::vector<FieldFilter>>& filters() const { return filters_; }
  Location location_value() const { return location_; }
  uint64_t label_value() const { return label_; }
  const Rc<RegexRecord>& regex_value() const { return regex_; }
  Capability capability() const { return capability_; }
  // The members of Or and And.
  const std::vector<Selector>& members() const;
  // Before/After/Within: the selector filtered, and the end, start or ancestor.
  const Selector& inner() const;
  const Selector& other() const;
  bool inclusive() const { return inclusive_; }

 private:
  SelectorKind kind_ = SelectorKind::Elem;
  bool inclusive_ = false;
  Capability capability_ = Capability::Locatable;
  const ElementRecord* element_ = nullptr;
  std::optional<std::vector<FieldFilter>> filters_;
  Location location_{};
  uint64_t label_ = 0;
  Rc<RegexRecord> regex_;
  Rc<SelectorList> list_;
  Rc<SelectorPair> pair_;
};

struct SelectorList : RcObject {
  std::vector<Selector> items;
};
struct SelectorPair : RcObject {
  Selector inner;
  Selector other;
};

bool selector_equal(const Selector& a, const Selector& b);
void hash_selector_dyn(DynHasher& h, const Selector& s);
Hash128 hash_selector(const Selector& s);
// Code that builds the same selector.
std::string repr_selector(const Selector& s);

// Whether the content matches; without a style chain, field filters compare
// only the fields stored in the element. Regex and the positional variants
// (Before, After, Within) never match a single element.
bool selector_matches(const ContentRef& c, const Selector& s, const StyleChain* styles = nullptr);

// The language's selector value.
class SelectorValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x656c656d2d73656cULL, 0x6563746f72000001ULL};
  explicit SelectorValue(Selector s) : selector(std::move(s)) {}
  Selector selector;

  std::string debug() const override;
  std::string repr() const override { return repr_selector(selector); }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

Value selector_value(Selector s);
const TypeRecord& selector_type_record();

}  // namespace orvel::library
