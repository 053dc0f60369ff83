/*
 * Builds selectors and gives the operations on them: equality, hashing, text forms, matching
 * against one element, and wrapping as a language value. A selector is a kind plus the fields
 * which that kind uses; the factories set both, and the operations switch on the kind, so a new
 * kind needs a case in each switch. Compound kinds keep their parts in shared records, a list for
 * or/and and a pair for before/after/within, and the operations recurse through them. Equality and
 * hashing must cover the same parts, because equal selectors have to hash alike.
 */
#include "orvel-library/introspection/selector.h"

#include <array>
#include <cstring>
#include <optional>

#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/regex.h"

namespace orvel::library {

// Absent filters and an empty list both match every element of the type, yet they stay distinct:
// equality, hashing and the text form tell them apart.
Selector Selector::elem(const ElementRecord* element,
                        std::optional<std::vector<FieldFilter>> filters) {
  Selector s;
  s.kind_ = SelectorKind::Elem;
  s.element_ = element;
  s.filters_ = std::move(filters);
  return s;
}

Selector Selector::location(Location loc) {
  Selector s;
  s.kind_ = SelectorKind::Location;
  s.location_ = loc;
  return s;
}

Selector Selector::label(uint64_t label) {
  Selector s;
  s.kind_ = SelectorKind::Label;
  s.label_ = label;
  return s;
}

Selector Selector::regex(Rc<RegexRecord> regex) {
  Selector s;
  s.kind_ = SelectorKind::Regex;
  s.regex_ = std::move(regex);
  return s;
}

Selector Selector::can(Capability capability) {
  Selector s;
  s.kind_ = SelectorKind::Can;
  s.capability_ = capability;
  return s;
}

// With no members, an or selector matches nothing, while an and selector matches every element.
Selector Selector::or_(std::vector<Selector> members) {
  Selector s;
  s.kind_ = SelectorKind::Or;
  s.list_ = make_rc<SelectorList>();
  s.list_.make_mut().items = std::move(members);
  return s;
}

Selector Selector::and_(std::vector<Selector> members) {
  // Or and and store their members the same way, so only the kind is changed afterwards. The kind
  // sits in the selector itself, outside the shared list.
  Selector s = or_(std::move(members));
  s.kind_ = SelectorKind::And;
  return s;
}

Selector Selector::before(Selector selector, Selector end, bool inclusive) {
  Selector s;
  s.kind_ = SelectorKind::Before;
  s.pair_ = make_rc<SelectorPair>();
  s.pair_.make_mut().inner = std::move(selector);
  s.pair_.make_mut().other = std::move(end);
  // Kept in the selector rather than in the shared pair, so whoever compares two selectors by
  // their pair must compare this flag as well.
  s.inclusive_ = inclusive;
  return s;
}

Selector Selector::after(Selector selector, Selector start, bool inclusive) {
  // The pair has the same layout for all three kinds: inner is what is selected, and other is the
  // end, the start or the ancestor.
  Selector s = before(std::move(selector), std::move(start), inclusive);
  s.kind_ = SelectorKind::After;
  return s;
}

Selector Selector::within(Selector selector, Selector ancestor) {
  // Within has no notion of inclusive; a fixed false keeps the flag alike in all within selectors.
  Selector s = before(std::move(selector), std::move(ancestor), false);
  s.kind_ = SelectorKind::Within;
  return s;
}

const std::vector<Selector>& Selector::members() const {
  // The list exists only for or/and. The returned reference points into the shared record, so it
  // must not outlive the last selector holding it.
  support::expect(list_.get() != nullptr, "an or/and selector");
  return list_->items;
}
const Selector& Selector::inner() const {
  support::expect(pair_.get() != nullptr, "a before/after/within selector");
  return pair_->inner;
}
const Selector& Selector::other() const {
  support::expect(pair_.get() != nullptr, "a before/after/within selector");
  return pair_->other;
}

// ---- Equality and hashing ----

namespace {

// Compares filters by position: the same filters in another order are unequal.
bool filters_equal(const std::optional<std::vector<FieldFilter>>& a,
                   const std::optional<std::vector<FieldFilter>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->size() != b->size()) return false;
  for (size_t i = 0; i < a->size(); ++i)
    if ((*a)[i].field != (*b)[i].field || !value_equal((*a)[i].value, (*b)[i].value))
      return false;
  return true;
}

bool lists_equal(const std::vector<Selector>& a, const std::vector<Selector>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!selector_equal(a[i], b[i])) return false;
  return true;
}

}  // namespace

// Structural equality, sensitive to order: or(a, b) differs from or(b, a) although both match the
// same elements. Element types are compared by the address of their record.
bool selector_equal(const Selector& a, const Selector& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case SelectorKind::Elem:
      return a.element() == b.element() && filters_equal(a.filters(), b.filters());
    case SelectorKind::Location:
      return a.location_value() == b.location_value();
    case SelectorKind::Label:
      return a.label_value() == b.label_value();
    case SelectorKind::Regex:
      // By pattern text, so two regexes compiled separately from the same text are equal. The hash
      // uses the text for the same reason.
      return a.regex_value()->pattern() == b.regex_value()->pattern();
    case SelectorKind::Can:
      return a.capability() == b.capability();
    case SelectorKind::Or:
    case SelectorKind::And:
      return lists_equal(a.members(), b.members());
    case SelectorKind::Before:
    case SelectorKind::After:
      return a.inclusive() == b.inclusive() && selector_equal(a.inner(), b.inner()) &&
             selector_equal(a.other(), b.other());
    case SelectorKind::Within:
      return selector_equal(a.inner(), b.inner()) && selector_equal(a.other(), b.other());
  }
  return false;
}

// Writes the kind first and a count before each list, so that selectors of different shape do not
// run together: or(or(a), b) and or(or(a, b)) feed different counts.
void hash_selector_dyn(DynHasher& h, const Selector& s) {
  h.write_len(static_cast<uint64_t>(s.kind()));
  switch (s.kind()) {
    case SelectorKind::Elem:
      // An address goes into the hash, so the result can differ from one run of the program to the
      // next and is of use only within one.
      h.write_u64(reinterpret_cast<uintptr_t>(s.element()));
      // Tells absent filters from an empty list, as equality does.
      h.write_len(s.filters() ? 1 : 0);
      if (s.filters()) {
        h.write_len(s.filters()->size());
        for (const FieldFilter& f : *s.filters()) {
          h.write_u8(f.field);
          hash_value_dyn(h, f.value);
        }
      }
      return;
    case SelectorKind::Location:
      h.write_hash(s.location_value().hash);
      return;
    case SelectorKind::Label:
      h.write_u64(s.label_value());
      return;
    case SelectorKind::Regex:
      h.write_str(s.regex_value()->pattern());
      return;
    case SelectorKind::Can:
      h.write_u8(static_cast<uint8_t>(s.capability()));
      return;
    case SelectorKind::Or:
    case SelectorKind::And:
      h.write_len(s.members().size());
      for (const Selector& m : s.members()) hash_selector_dyn(h, m);
      return;
    case SelectorKind::Before:
    case SelectorKind::After:
      hash_selector_dyn(h, s.inner());
      hash_selector_dyn(h, s.other());
      h.write_u8(s.inclusive() ? 1 : 0);
      return;
    case SelectorKind::Within:
      hash_selector_dyn(h, s.inner());
      hash_selector_dyn(h, s.other());
      return;
  }
}

namespace {

// The shared parts of an or, and, before, after or within selector; none
// for the others. The parts are made once and never change.
const void* compound_parts(const Selector& s) {
  switch (s.kind()) {
    case SelectorKind::Or:
    case SelectorKind::And:
      // The address of the shared list serves as its identity: copies of a selector give the same
      // pointer, while one built again gives another.
      return &s.members();
    case SelectorKind::Before:
    case SelectorKind::After:
    case SelectorKind::Within:
      return &s.inner();
    default:
      return nullptr;
  }
}

// Whether hashing `s` walks enough to be worth keeping: a compound one, or
// an element selector with field filters (a counter's updates, asked about
// at every read of the counter), whose values are hashed through their
// types.
bool selector_hash_worth_keeping(const Selector& s) {
  return compound_parts(s) || (s.kind() == SelectorKind::Elem && s.filters() && !s.filters()->empty());
}

// Declared ahead because the two functions call each other: a filter value may hold a selector,
// which may have filters of its own.
bool selector_same_copy(const Selector& k, const Selector& s);

// Whether two filter values are one value's copies: the same bits name the
// same value (its handle, which a kept copy keeps alive and unchanged). A
// counter's key is made into a selector value anew for each question, so
// selector values are compared by what they hold.
bool filter_value_same_copy(const Value& k, const Value& v) {
  if (std::memcmp(k.raw(), v.raw(), sizeof(Value)) == 0) return true;
  // Other values with different bits count as different, even if they might compare equal. A wrong
  // "no" costs only a fresh hash; a wrong "yes" would return the hash of another selector.
  if (!k.is(ValueKind::Dyn) || !v.is(ValueKind::Dyn)) return false;
  if (k.as_dyn()->type_id() != SelectorValue::kTypeId || v.as_dyn()->type_id() != SelectorValue::kTypeId)
    return false;
  return selector_same_copy(static_cast<const SelectorValue&>(*k.as_dyn()).selector,
                            static_cast<const SelectorValue&>(*v.as_dyn()).selector);
}

// Whether `s` is a copy of the kept `k`, so that it hashes alike: compound
// parts are shared by copies (and compared part by part where a selector
// was built again), filters are compared value by value.
bool selector_same_copy(const Selector& k, const Selector& s) {
  if (k.kind() != s.kind()) return false;
  switch (s.kind()) {
    case SelectorKind::Elem: {
      if (k.element() != s.element() || k.filters().has_value() != s.filters().has_value()) return false;
      if (!s.filters()) return true;
      const std::vector<FieldFilter>& a = *k.filters();
      const std::vector<FieldFilter>& b = *s.filters();
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < b.size(); ++i)
        if (a[i].field != b[i].field || !filter_value_same_copy(a[i].value, b[i].value)) return false;
      return true;
    }
    case SelectorKind::Location:
      return k.location_value().hash == s.location_value().hash;
    case SelectorKind::Label:
      return k.label_value() == s.label_value();
    case SelectorKind::Regex:
      // Compared by record, which is stricter than selector_equal: two records with the same text
      // are hashed again rather than compared.
      return k.regex_value().get() == s.regex_value().get();
    case SelectorKind::Can:
      return k.capability() == s.capability();
    case SelectorKind::Or:
    case SelectorKind::And: {
      // The same shared list means the same members, so the walk below is needed only for
      // selectors built separately.
      if (compound_parts(k) == compound_parts(s)) return true;
      const std::vector<Selector>& a = k.members();
      const std::vector<Selector>& b = s.members();
      if (a.size() != b.size()) return false;
      for (size_t i = 0; i < b.size(); ++i)
        if (!selector_same_copy(a[i], b[i])) return false;
      return true;
    }
    case SelectorKind::Before:
    case SelectorKind::After:
    case SelectorKind::Within:
      // Has to come before the pointer test, since the flag is not part of the shared pair and two
      // selectors could share a pair but differ here.
      if (k.inclusive() != s.inclusive()) return false;
      return compound_parts(k) == compound_parts(s) ||
             (selector_same_copy(k.inner(), s.inner()) && selector_same_copy(k.other(), s.other()));
  }
  return false;
}

}  // namespace

Hash128 hash_selector(const Selector& s) {
  // The introspector is asked about one selector again and again (every
  // read of a counter), and hashing a compound or filtered one walks all
  // its parts. While a kept copy holds what such a selector is made of,
  // each thread keeps the hashes of those it hashed last.
  struct Kept {
    // A full copy, not just an address: it keeps the shared parts alive, so their addresses cannot
    // be reused by another selector and match by mistake.
    Selector selector;
    Hash128 hash;
  };
  const bool keep = selector_hash_worth_keeping(s);
  // Four entries for each thread, so no lock is needed. They are replaced in turn: the fifth new
  // selector takes the place of the first.
  thread_local std::array<std::optional<Kept>, 4> kept;
  thread_local size_t next = 0;
  // The copy hashed or found last is tried first: a run of questions
  // mostly asks about one selector, and comparing a filtered selector
  // with a copy of another of the same element reads all its filters.
  thread_local size_t last = 0;
  if (keep)
    for (size_t i = 0; i < kept.size(); ++i) {
      // Starts at the last hit and wraps around: with last at 2 the order is 2, 3, 0, 1.
      const size_t at = (last + i) % kept.size();
      const std::optional<Kept>& k = kept[at];
      if (k && selector_same_copy(k->selector, s)) {
        last = at;
        return k->hash;
      }
    }
  Hasher h;
  hash_selector_dyn(h, s);
  Hash128 out = h.finish();
  if (keep) {
    kept[next] = Kept{s, out};
    // Must be set before next moves on, so that it names the entry just written.
    last = next;
    next = (next + 1) % kept.size();
  }
  return out;
}

// ---- Representation ----

namespace {

std::string field_name(const ElementRecord& e, uint8_t id) {
  // The label has a reserved id and is not looked up in the element's field table, so it is tested
  // first. An id beyond the table is shown as its number.
  if (id == kLabelFieldId) return "label";
  if (id < e.fields.size()) return std::string(e.fields[id].name);
  return std::to_string(id);
}

std::string repr_members(std::string_view word, const std::vector<Selector>& members) {
  std::vector<std::string> pieces;
  for (const Selector& m : members) pieces.push_back(repr_selector(m));
  return "selector." + std::string(word) + repr_paren_list(pieces, false);
}

}  // namespace

// Writes a selector in the form of the language, with "(..)" standing in for the contents of
// location and capability selectors. Compound ones are written by recursion.
std::string repr_selector(const Selector& s) {
  switch (s.kind()) {
    case SelectorKind::Elem: {
      std::string out(s.element()->name);
      if (!s.filters()) return out;
      OrderedMap<Value> map;
      for (const FieldFilter& f : *s.filters())
        map.insert(Str(field_name(*s.element(), f.field)), f.value);
      return out + ".where" + repr_dict(map);
    }
    case SelectorKind::Location:
      return "location(..)";
    case SelectorKind::Label:
      return repr_label(s.label_value());
    case SelectorKind::Regex:
      return s.regex_value()->repr();
    case SelectorKind::Can:
      return "selector(..)";
    case SelectorKind::Or:
      return repr_members("or", s.members());
    case SelectorKind::And:
      return repr_members("and", s.members());
    case SelectorKind::Before:
    case SelectorKind::After: {
      std::string out = repr_selector(s.inner());
      out += s.kind() == SelectorKind::Before ? ".before(" : ".after(";
      out += repr_selector(s.other());
      // Only the exclusive case is spelled out: heading.before(figure) is inclusive, and
      // heading.before(figure, inclusive: false) is not.
      if (!s.inclusive()) out += ", inclusive: false";
      return out + ")";
    }
    case SelectorKind::Within:
      return repr_selector(s.inner()) + ".within(" + repr_selector(s.other()) + ")";
  }
  return {};
}

// ---- Matching ----

namespace {

// Tests a filter against what the element itself stores, without styles. An unknown field id, a
// field without a getter or an unset field is a mismatch, not an error.
bool field_matches(const ContentRef& c, const FieldFilter& f) {
  if (f.field == kLabelFieldId)
    return c.header->label && f.value.is(ValueKind::Label) && f.value.as_label() == *c.header->label;
  if (f.field >= c.elem->fields.size()) return false;
  const FieldRecord& field = c.elem->fields[f.field];
  std::optional<Value> stored = field.get ? field.get(*c.header) : std::nullopt;
  return stored && value_equal(*stored, f.value);
}

}  // namespace

// Decides from one element alone, plus the styles if given. Styles are passed down to the members
// of or/and, so nested filters see the same chain.
bool selector_matches(const ContentRef& c, const Selector& s, const StyleChain* styles) {
  switch (s.kind()) {
    case SelectorKind::Elem:
      if (c.elem != s.element()) return false;
      if (s.filters())
        for (const FieldFilter& f : *s.filters()) {
          // With styles, a field left unset on the element can still match through the value the
          // chain gives it. Labels, and fields without get_or_style, fall back to the stored
          // value.
          if (styles && f.field != kLabelFieldId && f.field < c.elem->fields.size() &&
              c.elem->fields[f.field].get_or_style) {
            auto v = c.elem->fields[f.field].get_or_style(*c.header, *styles);
            if (!v || !value_equal(*v, f.value)) return false;
          } else if (!field_matches(c, f)) {
            return false;
          }
        }
      return true;
    case SelectorKind::Location:
      return c.header->location == s.location_value();
    case SelectorKind::Label:
      return c.header->label == s.label_value();
    case SelectorKind::Can:
      return c.elem->has(s.capability());
    case SelectorKind::Or:
      for (const Selector& m : s.members())
        if (selector_matches(c, m, styles)) return true;
      return false;
    case SelectorKind::And:
      for (const Selector& m : s.members())
        if (!selector_matches(c, m, styles)) return false;
      return true;
    // These kinds never match here, as a single element shows neither matched text nor its place
    // among others. Inside an and such a member makes the whole fail; inside an or it adds
    // nothing.
    case SelectorKind::Regex:
    case SelectorKind::Before:
    case SelectorKind::After:
    case SelectorKind::Within:
      return false;
  }
  return false;
}

// ---- The language value ----

namespace {

const TypeRecord kSelectorType = {"selector", "selector", "Selector",
                                  "A filter for selecting elements within the document."};

// Debug text of the language value. Field filters are left out, so a filtered and an unfiltered
// selector of one element type read the same.
std::string value_debug_text(const Selector& s) {
  switch (s.kind()) {
    case SelectorKind::Elem:
      return "Elem(Element(" + std::string(s.element()->name) + "))";
    case SelectorKind::Location:
      return "Location(" + debug_location(s.location_value()) + ")";
    case SelectorKind::Label:
      return "Label(" + repr_label(s.label_value()) + ")";
    case SelectorKind::Regex:
      return "Regex(" + s.regex_value()->debug() + ")";
    case SelectorKind::Can:
      return "Can(..)";
    case SelectorKind::Or:
    case SelectorKind::And: {
      std::string out = s.kind() == SelectorKind::Or ? "Or([" : "And([";
      for (size_t i = 0; i < s.members().size(); ++i)
        out += (i ? ", " : "") + value_debug_text(s.members()[i]);
      return out + "])";
    }
    case SelectorKind::Before:
    case SelectorKind::After:
    case SelectorKind::Within: {
      const char* name = s.kind() == SelectorKind::Before  ? "Before"
                         : s.kind() == SelectorKind::After ? "After"
                                                           : "Within";
      return std::string(name) + "(" + value_debug_text(s.inner()) + ", " +
             value_debug_text(s.other()) + ")";
    }
  }
  return {};
}

}  // namespace

std::string SelectorValue::debug() const { return value_debug_text(selector); }

bool SelectorValue::eq_same_type(const DynamicValue& other) const {
  // The cast relies on the caller having compared the dynamic types first.
  return selector_equal(selector, static_cast<const SelectorValue&>(other).selector);
}

const TypeRecord& SelectorValue::type() const { return kSelectorType; }

void SelectorValue::hash(DynHasher& h) const {
  // The type id goes first, so that a selector does not hash like a dynamic value of another type
  // with the same contents.
  h.write_hash(kTypeId);
  hash_selector_dyn(h, selector);
}

Value selector_value(Selector s) {
  return Value::dyn(Rc<DynamicValue>(make_rc<SelectorValue>(std::move(s))));
}

const TypeRecord& selector_type_record() { return kSelectorType; }

}  // namespace orvel::library
