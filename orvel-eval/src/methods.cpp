// The methods that change their target in place: push, pop, insert and
// remove on arrays, insert and remove on dictionaries. The target is a
// mutable place, so a variable's array changes rather than a copy.
#include <string>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/dict.h"
#include "state.h"

namespace orvel::eval {

namespace {

SourceResult<Value> expect_value(Args& args) { return args.expect<Value>("value"); }

SourceResult<std::optional<Value>> named_default(Args& args) {
  return args.take_named<Value>("default");
}

SourceResult<Value> array_method(Value& target, std::string_view name, Args& args, SpanBits span) {
  if (name == "push") {
    // One positional argument, the loops' case, is taken as it lies: what
    // the general taking below would give, without its search and removal.
    if (args.items.size() == 1 && args.items[0].positional()) {
      Value v = std::move(args.items.make_mut()[0].value);
      args.items.clear();
      target.array_mut().push_back(std::move(v));
      return Value::none();
    }
    LW_TRY(Value v, expect_value(args));
    target.array_mut().push_back(std::move(v));
    return Value::none();
  }
  if (name == "pop") {
    if (target.as_array().empty()) return support::err(library::error_at(span, "array is empty"));
    return target.array_mut().pop_back();
  }
  if (name == "insert") {
    LW_TRY(int64_t index, take_index_argument(args));
    LW_TRY(Value v, expect_value(args));
    auto done = library::array_insert(target.array_mut(), index, std::move(v));
    if (!done) return support::err(library::error_at(span, std::move(done).error()));
    return Value::none();
  }
  LW_TRY(int64_t index, take_index_argument(args));
  LW_TRY(std::optional<Value> fallback, named_default(args));
  auto removed = library::array_remove(target.array_mut(), index, std::move(fallback));
  if (!removed) return support::err(library::error_at(span, std::move(removed).error()));
  return std::move(*removed);
}

SourceResult<Value> dict_method(Value& target, std::string_view name, Args& args, SpanBits span) {
  LW_TRY(Str key, take_key_argument(args));
  if (name == "insert") {
    LW_TRY(Value v, expect_value(args));
    library::dict_insert(target, std::move(key), std::move(v));
    return Value::none();
  }
  LW_TRY(std::optional<Value> fallback, named_default(args));
  auto removed = library::dict_remove(target, key.view(), std::move(fallback));
  if (!removed) return support::err(library::error_at(span, std::move(removed).error()));
  return std::move(*removed);
}

}  // namespace

bool is_mutating_method(std::string_view name) {
  return name == "push" || name == "pop" || name == "insert" || name == "remove";
}

bool is_dict_mutating_method(std::string_view name) { return name == "insert" || name == "remove"; }

SourceResult<Value> call_method_mut(Value& place, std::string_view name, Args&& args,
                                    SpanBits span) {
  SourceResult<Value> out = place.is(ValueKind::Array) ? array_method(place, name, args, span)
                                                       : dict_method(place, name, args, span);
  if (!out) return out;
  // A leftover argument fails the call, but the change already made stays.
  LW_TRY_VOID(args.reject_unused());
  return out;
}

}  // namespace orvel::eval
