/*
 * Finds the scope behind a module, type or function value, and reads or changes parts of
 * containers: dictionary entries, array items, argument lists and version components. The two
 * `_mut` accessors return pointers into the container's own storage, so such a pointer holds only
 * until the container is next changed. Failures come back as hinted errors that carry no span,
 * which leaves placing them to the caller.
 */
#include "orvel-library/foundations/access.h"

#include <string>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

const Scope* func_scope(const Value& func) {
  FuncRef f = func.as_func();
  while (f.kind == FuncKind::With) f = f.with()->func.as_func();
  switch (f.kind) {
    case FuncKind::Native: return &f.native()->scope();
    // An element's scope is an optional accessor function, tested before it is called.
    case FuncKind::Element: return f.element()->scope ? f.element()->scope() : nullptr;
    case FuncKind::Closure:
    case FuncKind::Plugin:
    case FuncKind::With: return nullptr;
  }
  return nullptr;
}

const Scope* value_scope(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Module: return &v.as_module()->scope;
    case ValueKind::Type: {
      const TypeRecord* record = v.as_type().record;
      return record->scope ? record->scope() : nullptr;
    }
    case ValueKind::Func: return func_scope(v);
    default: return nullptr;
  }
}

namespace {

std::string quoted(std::string_view key) {
  Str literal = repr_value(Value::str(Str(key)));
  return literal.str();
}

}  // namespace

HintedResult<Value*> dict_at_mut(Value& dict, std::string_view key) {
  // make_mut runs before the lookup, so the returned pointer leads into the map that `dict` holds
  // afterwards.
  OrderedMap<Value>& map = dict.dict_mut().make_mut().map;
  if (Value* v = map.find_mut(key)) return v;
  return support::err(hinted(Str("dictionary does not contain key " + quoted(key)),
                             "use `insert` to add or update values"));
}

HintedResult<Value*> array_at_mut(Value& array, int64_t index) {
  size_t len = array.as_array().size();
  // The index has to name an existing item: for length 3, -3 to 2 pass, while 3 and -4 give the
  // error.
  std::optional<size_t> at = resolve_array_index(index, len, false);
  if (!at) return support::err(hinted(array_index_error(index, len)));
  return &array.array_mut().at_mut(*at);
}

HintedResult<Value> array_remove_at(Value& array, int64_t index, std::optional<Value> fallback) {
  auto removed = array_remove(array.array_mut(), index, std::move(fallback));
  if (!removed) return support::err(hinted(std::move(removed).error()));
  return std::move(*removed);
}

void args_push_front(Args& args, SpanBits span, Value value) {
  // Position 0 puts the value ahead of the other positional arguments, so
  // Args::take_first_positional hands it out first.
  args.items.insert(0, Arg{std::nullopt, std::move(value), span, args.span});
}

Value symbol_from_char(char32_t c) {
  std::string text;
  utils::append_utf8(text, c);
  auto record = make_rc<SymbolRecord>();
  record->owned.push_back(OwnedSymbolVariant{Str(), Str(text), std::nullopt});
  return Value::symbol_modified(std::move(record));
}

HintedResult<int64_t> version_field(const EcoVec<uint32_t>& components, std::string_view field) {
  static constexpr std::string_view kNames[] = {"major", "minor", "patch"};
  // Both bounds matter: a version with two components has no `patch`, and components after the
  // third have no name here.
  for (size_t i = 0; i < 3 && i < components.size(); ++i)
    if (field == kNames[i]) return static_cast<int64_t>(components[i]);
  return support::err(hinted("unknown version component"));
}

}  // namespace orvel::library
