/*
 * Stores an item's values in one list per value type, keyed by variable id. Setters take a
 * variable's name, resolve it and replace an earlier value, while getters take the id and report
 * empty text or an empty name list as absent.
 */
#include "lw-csl/item.h"

#include <algorithm>

#include "support/expect.h"

namespace lw::csl {
namespace {

template <class T>
void put(std::vector<std::pair<VariableId, T>>& list, std::string_view variable, T value) {
  auto id = find_variable(variable);
  // The name has to resolve before the id is dereferenced below.
  support::expect(id.has_value(), "an item sets a known variable");
  for (auto& [v, existing] : list)
    if (v == *id) {
      // The last value wins, which also keeps each id at one entry per list.
      existing = std::move(value);
      return;
    }
  list.emplace_back(*id, std::move(value));
}

template <class T>
const T* get(const std::vector<std::pair<VariableId, T>>& list, VariableId id) {
  for (const auto& [v, value] : list)
    if (v == id) return &value;
  return nullptr;
}

}  // namespace

void ItemData::set(std::string_view variable, std::string value) { put(texts_, variable, std::move(value)); }
void ItemData::set_names(std::string_view variable, std::vector<Name> names) {
  put(names_, variable, std::move(names));
}
void ItemData::set_date(std::string_view variable, Date date) { put(dates_, variable, std::move(date)); }

const std::string* ItemData::text(VariableId v) const {
  const std::string* t = get(texts_, v);
  // Callers need a single null test: a variable set to "" looks the same as one never set.
  return t && !t->empty() ? t : nullptr;
}
const std::vector<Name>* ItemData::names(VariableId v) const {
  const auto* n = get(names_, v);
  return n && !n->empty() ? n : nullptr;
}
const Date* ItemData::date(VariableId v) const { return get(dates_, v); }

}  // namespace lw::csl
