/*
 * Implements the dictionary's operations and the native functions that expose them to scripts.
 * Each function struct pairs its texts and parameter list with a call that receives the parsed
 * arguments in the same order, and dict_type_scope registers the methods by name. Reads go through
 * entries and writes through map_mut. The at and len methods also have lent forms, which read the
 * receiver where it lies and hand any argument list they do not cover to the general call.
 */
#include "orvel-library/foundations/dict.h"

#include <string>

#include "foundations/method_params.h"
#include "foundations/receiver_in_place.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/native_cursor.h"

namespace orvel::library {

namespace {

Str missing_key_text(std::string_view key) {
  return "dictionary does not contain key " + repr_string_literal(key);
}
Str missing_key_no_default_text(std::string_view key) {
  return "dictionary does not contain key " + repr_string_literal(key) +
         " and no default value was specified";
}

// The one way to a writable map in this code. It does not check the kind, so the value must
// already be a dictionary.
OrderedMap<Value>& map_mut(Value& dict) {
  return dict.dict_mut().make_mut().map;
}

}  // namespace

void dict_insert(Value& dict, Str key, Value value) {
  map_mut(dict).insert(std::move(key), std::move(value));
}

support::Result<Value, Str> dict_remove(Value& dict, std::string_view key,
                                        std::optional<Value> fallback) {
  // The lookup comes before map_mut, so a missing key leaves the dictionary untouched and gives
  // the fallback, or an error text when there is none.
  if (!dict.as_dict()->map.find(key)) {
    if (fallback) return std::move(*fallback);
    return support::err(missing_key_text(key));
  }
  OrderedMap<Value>& map = map_mut(dict);
  // The value is moved out before remove discards its entry. The key was found above, so the
  // result of find_mut is used without a check.
  Value removed = std::move(*map.find_mut(key));
  map.remove(key);
  return removed;
}

namespace {

// Describes the receiver as a required positional parameter of kind dictionary. Every method below
// lists it first, so it takes the first argument and the method's own parameters follow.
struct SelfDict {
  using Out = Value;
  std::string_view name = "self";
  std::string_view docs = "";
  template <class List>
  SourceResult<Value> take(List& args) const {
    LW_TRY(DictValue d, args.template expect<DictValue>(name));
    // The kind has been checked by now, so the plain value inside is handed on. That is why the
    // methods take a Value as self and may call entries on it without asking again.
    return std::move(d.v);
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Dict);
    p.positional = p.required = true;
  }
};

// The reference points into the dictionary's own record, so it must not outlive the value that
// holds the record. Like map_mut, it expects a dictionary.
const OrderedMap<Value>& entries(const Value& dict) { return dict.as_dict()->map; }

struct DictLen {
  static constexpr NativeInfo info{
      .name = "len",
      .title = "Length",
      .docs = "The number of pairs in the dictionary.",
      .qualified_name = "Dict::len",
  };
  static auto params() { return std::tuple{SelfDict{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, Value self) {
    return Value::integer(static_cast<int64_t>(entries(self).size()));
  }
};

struct DictAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Returns the value associated with the specified key in the dictionary. May be "
              "used on the left-hand side of an assignment if the key is already present in the "
              "dictionary. Returns the default value if the key is not part of the dictionary "
              "or fails with an error if no default value was specified.",
      .qualified_name = "Dict::at",
  };
  static auto params() {
    return std::tuple{SelfDict{}, KeyParam{"key", "The key at which to retrieve the item."},
                      Named<Value>{"default", "A default value to return if the key is not part "
                                              "of the dictionary."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, Value self, Str key, std::optional<Value> fallback) {
    // Presence is judged by the pointer, not by the value: a key that stores none gives none back,
    // even when a default was passed.
    if (const Value* found = entries(self).find(key.view())) return *found;
    if (fallback) return std::move(*fallback);
    // The error is placed at the call, and its text differs from that of remove by saying that no
    // default was given.
    return support::err(error_at(call.span, missing_key_no_default_text(key.view())));
  }
  // `d.at("key")` with the key present, read in place; any other list
  // (a default, a symbol key, a missing key, a wrong kind) is taken
  // parameter by parameter, for its errors.
  static SourceResult<Value> direct(EngineContext& e, CallContext& c, Args& args) {
    if (const Value* found = found_in_place(args)) return answer_in_place(*found, args);
    return by_parameters(e, c, args);
  }

 private:
  // Flattened: the key's hash and the probe run here, with no call.
  [[gnu::flatten]] static const Value* found_in_place(const Args& args) {
    // Null stands both for a list of another shape and for a key that is not there. The caller
    // need not tell them apart, as both go on to by_parameters, which needs the list unchanged;
    // that is why nothing is moved out here.
    if (args.items.size() != 2) return nullptr;
    const Arg& self = args.items[0];
    const Arg& key = args.items[1];
    if (!self.positional() || !key.positional() || !self.value.is(ValueKind::Dict) ||
        !key.value.is(ValueKind::Str))
      return nullptr;
    return entries(self.value).find(key.value.as_str().view());
  }
  // Copied before the list goes, since it may hold the only reference to
  // the dictionary; built in the caller's slot (one named answer, one
  // return), not moved there from a local.
  static SourceResult<Value> answer_in_place(const Value& found, Args& args) {
    SourceResult<Value> out(found);
    // The receiver's count is dropped through its own pointer, whose kind
    // is known here, instead of through the value's general release; its
    // emptied slot is made a plain none, which needs no release at all. A
    // dictionary freed here releases its entries as any release does.
    Value& self = args.items[0].value;
    // This local keeps the record until the function returns, so found stays readable while the
    // list is cleared. By then the answer has its own copy.
    Rc<DictRecord> receiver = std::move(self.dict_mut());
    new (&self) Value();
    args.items.clear();
    return out;
  }
  // Out of line, so that the read in place needs no frame for the general
  // wrapper's locals.
  [[gnu::noinline]] static SourceResult<Value> by_parameters(EngineContext& e, CallContext& c,
                                                             Args& args) {
    return native_detail::cursor_call_wrapper<DictAt>(e, c, args);
  }
};

struct DictInsert {
  static constexpr NativeInfo info{
      .name = "insert",
      .title = "Insert",
      .docs = "Inserts a new pair into the dictionary. If the dictionary already contains this "
              "key, the value is updated.\n\nTo insert multiple pairs at once, you can add "
              "another dictionary with the `+=` operator.",
      .qualified_name = "Dict::insert",
  };
  static auto params() {
    return std::tuple{SelfDict{},
                      KeyParam{"key", "The key of the pair that should be inserted."},
                      AnyPositional{"value", "The value of the pair that should be inserted."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::None); }
  // On the call's own copy: only the evaluator changes a variable.
  static SourceResult<Value> call(Call&, Value self, Str key, Value value) {
    dict_insert(self, std::move(key), std::move(value));
    // The changed dictionary is not handed back; the method's answer is none.
    return Value::none();
  }
};

struct DictRemove {
  static constexpr NativeInfo info{
      .name = "remove",
      .title = "Remove",
      .docs = "Removes a pair from the dictionary by key and return the value.",
      .qualified_name = "Dict::remove",
  };
  static auto params() {
    return std::tuple{SelfDict{}, KeyParam{"key", "The key of the pair to remove."},
                      Named<Value>{"default", "A default value to return if the key does not "
                                              "exist."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, Value self, Str key, std::optional<Value> fallback) {
    // The default goes along into the helper, which uses it only when the key is missing. A
    // present key gives the stored value and the default is discarded.
    auto removed = dict_remove(self, key.view(), std::move(fallback));
    // The helper knows just the text of the failure, so the call's location is added here.
    if (!removed) return support::err(error_at(call.span, std::move(removed).error()));
    return std::move(*removed);
  }
};

// keys, values and pairs differ in their texts and what each entry gives.
template <class Texts>
struct DictListing {
  // Taken from the Texts type, so each instantiation carries its own name and docs while sharing
  // the loop below. A new listing needs just an info and an item function.
  static constexpr NativeInfo info = Texts::info;
  static auto params() { return std::tuple{SelfDict{}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, Value self) {
    EcoVec<Value> out;
    // One item comes out per entry, so the final length is known before the loop.
    out.reserve(entries(self).size());
    for (const auto& e : entries(self)) out.push_back(Texts::item(e));
    return Value::array(std::move(out));
  }
};

struct KeysTexts {
  static constexpr NativeInfo info{
      .name = "keys",
      .title = "Keys",
      .docs = "Returns the keys of the dictionary as an array in insertion order.",
      .qualified_name = "Dict::keys",
  };
  static Value item(const OrderedMap<Value>::Entry& e) { return Value::str(e.key); }
};
struct ValuesTexts {
  static constexpr NativeInfo info{
      .name = "values",
      .title = "Values",
      .docs = "Returns the values of the dictionary as an array in insertion order.",
      .qualified_name = "Dict::values",
  };
  static Value item(const OrderedMap<Value>::Entry& e) { return e.value; }
};
struct PairsTexts {
  static constexpr NativeInfo info{
      .name = "pairs",
      .title = "Pairs",
      .docs = "Returns the keys and values of the dictionary as an array of pairs. Each pair "
              "is represented as an array of length two.",
      .qualified_name = "Dict::pairs",
  };
  // With this item, (a: 1, b: 2) is listed as (("a", 1), ("b", 2)). The key becomes a string value
  // and the entry's value is copied, leaving the dictionary as it was.
  static Value item(const OrderedMap<Value>::Entry& e) {
    return Value::array({Value::str(e.key), e.value});
  }
};

struct DictFilter {
  static constexpr NativeInfo info{
      .name = "filter",
      .title = "Filter",
      .docs = "Produces a new dictionary with only the pairs from the original one for "
              "which the given function returns true.",
      .qualified_name = "Dict::filter",
  };
  static auto params() {
    return std::tuple{SelfDict{}, FuncPositional{"test", "The function to apply to each value. "
                                                        "Must return a boolean."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call& call, Value self, Value test) {
    // Matches are collected in a new map and self is left alone. No room is reserved, since the
    // number of matches is not known until the tests have run.
    OrderedMap<Value> out;
    for (const auto& e : entries(self)) {
      // The function sees the value but not the key. An error from it ends the whole call, and the
      // pairs kept so far are dropped.
      LW_TRY(Value answer, call_func_with_value(test, call.engine, call.context, e.value));
      // Nothing is converted to a boolean: an answer of 1 or none is an error. It is reported at
      // the function's own span, not at the call's, because the function gave the wrong answer.
      if (!answer.is(ValueKind::Bool))
        return support::err(hinted_error_at(
            test.as_func().span, cast_mismatch_error(CastInfo::of(ValueKind::Bool), answer)));
      if (answer.as_bool()) out.insert(e.key, e.value);
    }
    return make_dict(std::move(out));
  }
};

struct DictMap {
  static constexpr NativeInfo info{
      .name = "map",
      .title = "Map",
      .docs = "Produces a new dictionary where the keys are the same, but the values are "
              "transformed with the given function.",
      .qualified_name = "Dict::map",
  };
  static auto params() {
    return std::tuple{SelfDict{},
                      FuncPositional{"mapper", "The function to apply to each value."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call& call, Value self, Value mapper) {
    OrderedMap<Value> out;
    // Each entry yields exactly one mapped entry, so the size is known up front.
    out.reserve(entries(self).size());
    for (const auto& e : entries(self)) {
      LW_TRY(Value mapped, call_func_with_value(mapper, call.engine, call.context, e.value));
      // The keys come from one dictionary and are therefore distinct, so no insert replaces an
      // earlier result. Values mapped before a failing call are dropped with the map.
      out.insert(e.key, std::move(mapped));
    }
    return make_dict(std::move(out));
  }
};

struct DictConstruct {
  static constexpr NativeInfo info{
      .name = "dictionary",
      .title = "Construct",
      .docs = "Converts a value into a dictionary.\n\nNote that this function is only intended "
              "for conversion of a dictionary-like value to a dictionary, not for creation of a "
              "dictionary from individual pairs. Use the dictionary syntax `(key: value)` "
              "instead.",
      .qualified_name = "Dict::construct",
  };
  static auto params() {
    // Modules are the one kind accepted here, so call can read the module record without a check.
    return std::tuple{Positional<ValueOf<ValueKind::Module>>{
        "value", "The value that should be converted to a dictionary."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call&, ValueOf<ValueKind::Module> module) {
    OrderedMap<Value> out;
    const Scope& scope = module.v.as_module()->scope;
    out.reserve(scope.bindings.size());
    // A binding wraps its value in a record of its own, hence the second value. Just the inner
    // value is copied under the binding's name, so a module that defines x as 1 gives (x: 1).
    for (const auto& e : scope.bindings) out.insert(e.key, e.value.value);
    return make_dict(std::move(out));
  }
};

}  // namespace

const FunctionRecord& dict_len_record() { return native_record_by_cursor<DictLen>(); }
const FunctionRecord& dict_at_record() { return native_record_by_cursor<DictAt>(); }

// Here the receiver stays with the caller and rest holds just the arguments after it. With none
// left and a dictionary as receiver, the count is read without copying anything. Extra arguments
// or another kind take the general call, which gets the receiver's span as well.
SourceResult<Value> dict_len_lent(const Value& func, const Value& receiver, SpanBits receiver_span,
                                  EngineContext& engine, CallContext& context, Args& rest) {
  if (!rest.items.empty() || !receiver.is(ValueKind::Dict))
    return call_method_copying_receiver(func, receiver, receiver_span, engine, context, rest);
  return Value::integer(static_cast<int64_t>(entries(receiver).size()));
}

namespace {

// Works as found_in_place does, except that the receiver is not in the list: d.at("a") arrives
// with one item, the key. A default would make two items and so gives null. The pointer leads into
// the receiver, so it survives changes to rest.
const Value* dict_found_for_lent(const Value& receiver, const Args& rest) {
  if (rest.items.size() != 1 || !receiver.is(ValueKind::Dict)) return nullptr;
  const Arg& key = rest.items[0];
  if (!key.positional() || !key.value.is(ValueKind::Str)) return nullptr;
  return entries(receiver).find(key.value.as_str().view());
}

}  // namespace

// Flattened: the key's hash, the probe and the key's release run here,
// with no call.
[[gnu::flatten]] SourceResult<Value> dict_at_lent(const Value& func, const Value& receiver,
                                                  SpanBits receiver_span, EngineContext& engine,
                                                  CallContext& context, Args& rest) {
  const Value* found = dict_found_for_lent(receiver, rest);
  // A missing key ends up here too, not just an unsuitable list. Nothing has been taken from rest
  // yet, so the general call sees it whole.
  if (!found)
    return call_method_copying_receiver(func, receiver, receiver_span, engine, context, rest);
  // The key goes first (the answer lies in the receiver, not in the list),
  // so the answer is built straight in the caller's slot.
  rest.items.clear();
  // The value is copied out, since the receiver still belongs to the caller and must keep its
  // entry.
  return *found;
}

const FunctionRecord* dict_type_constructor() { return &native_record<DictConstruct>(); }

const Scope* dict_type_scope() {
  // Built on the first call and kept for the rest of the program, so callers may hold on to the
  // pointer. The language runs a local static's initializer once, even when several threads arrive
  // together.
  static const Scope* scope = [] {
    auto* s = new Scope();
    // By the cursor: a method call takes its receiver and key without
    // copying or shifting the argument list.
    define_native(*s, "len", dict_len_record());
    define_native(*s, "at", dict_at_record());
    define_native(*s, "insert", native_record<DictInsert>());
    define_native(*s, "remove", native_record<DictRemove>());
    // The three listings share one template but are separate types, so each one has a record of
    // its own.
    define_native(*s, "keys", native_record<DictListing<KeysTexts>>());
    define_native(*s, "values", native_record<DictListing<ValuesTexts>>());
    define_native(*s, "pairs", native_record<DictListing<PairsTexts>>());
    define_native(*s, "filter", native_record<DictFilter>());
    define_native(*s, "map", native_record<DictMap>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
