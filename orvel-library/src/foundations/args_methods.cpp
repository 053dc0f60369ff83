// The constructor and methods of the arguments type.
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value_errors.h"

namespace orvel::library {

namespace {

using ArgsValue = ValueOf<ValueKind::Args>;

// The key of `at`: an index or a name.
struct ArgKey {
  // Decides which lookup is used: when set, `name` is ignored, and when empty, the argument is
  // looked up by `name`.
  std::optional<int64_t> index;
  Str name;
};

}  // namespace

template <>
struct Cast<ArgKey> {
  // Symbols are taken too, although describe() lists integers and strings as the expected input.
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Int) || v.is(ValueKind::Str) || v.is(ValueKind::Symbol);
  }
  static HintedResult<ArgKey> cast(Value v) {
    if (v.is(ValueKind::Int)) return ArgKey{v.as_int(), {}};
    if (v.is(ValueKind::Str)) return ArgKey{std::nullopt, v.as_str()};
    // A symbol stands for its resolved text, so it finds the argument whose name is spelled with
    // that text.
    if (v.is(ValueKind::Symbol)) return ArgKey{std::nullopt, Str(symbol_resolve_text(v))};
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Str); }
};

namespace {

// Gives null when nothing matches and leaves the default or the error to the caller. The pointer
// leads into `items`, so it must not outlive that list.
const Value* find_arg(const EcoVec<Arg>& items, const ArgKey& key) {
  if (!key.index) {
    const Value* found = nullptr;
    // The loop runs on after a match, so the last of several arguments with the same name wins:
    // for (a: 1, a: 2) the key "a" finds 2.
    for (const Arg& a : items)
      if (a.name && a.name->view() == key.name.view()) found = &a.value;
    return found;
  }
  // Indices count positional arguments alone. In (1, x: 2, 3) the index 1 finds 3, as the named
  // argument takes up no position.
  std::vector<const Value*> positional;
  for (const Arg& a : items)
    if (!a.name) positional.push_back(&a.value);
  int64_t i = *key.index;
  // Negative indices count from the end. With two positional arguments, -1 becomes 1 and finds the
  // last, while -3 becomes -1 and is turned down below. A negative number plus a size cannot
  // overflow.
  if (i < 0) i += static_cast<int64_t>(positional.size());
  if (i < 0 || i >= static_cast<int64_t>(positional.size())) return nullptr;
  return positional[static_cast<size_t>(i)];
}

// Calls a function with one positional argument carrying the function's span.
SourceResult<Value> call_on(Call& call, const Value& f, const Value& arg) {
  return call_func_with_value(f, call.engine, call.context, arg);
}

struct ArgsConstruct {
  static constexpr NativeInfo info{
      .name = "arguments",
      .title = "Construct",
      .docs = "Construct spreadable arguments in place.",
      .qualified_name = "Args::construct",
  };
  static auto params() { return std::tuple{Rest{"arguments", "The arguments to construct."}}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Args); }
  // `all` is owned by this call, so into_value can move the items out of it instead of copying
  // them.
  static SourceResult<Value> call(Call&, Args all) { return std::move(all).into_value(); }
};

struct ArgsLen {
  static constexpr NativeInfo info{
      .name = "len",
      .title = "Length",
      .docs = "The number of arguments, positional or named.",
      .qualified_name = "Args::len",
  };
  static auto params() { return std::tuple{Self<ArgsValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, ArgsValue self) {
    return Value::integer(static_cast<int64_t>(self.v.as_args().size()));
  }
};

struct ArgsAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs =
          "Returns the positional argument at the specified index, or the named argument "
          "with the specified name.",
      .qualified_name = "Args::at",
  };
  static auto params() {
    return std::tuple{Self<ArgsValue>(),
                      Positional<ArgKey>{"key", "The index or name of the argument to get."},
                      Named<Value>{"default", "A default value to return if the key is invalid."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& call, ArgsValue self, ArgKey key,
                                  std::optional<Value> fallback) {
    // An argument that exists wins over the default, even if its value is none; the default is
    // used only when the lookup finds nothing.
    if (const Value* found = find_arg(self.v.as_args(), key)) return *found;
    if (fallback) return std::move(*fallback);
    // The two calls pick the wording by key type, an integer for an index and text for a name.
    // Both errors are placed at the call, not at the key.
    if (key.index) return support::err(error_at(call.span, args_key_no_default_error(*key.index)));
    return support::err(error_at(call.span, args_key_no_default_error(key.name.view())));
  }
};

struct ArgsPos {
  static constexpr NativeInfo info{
      .name = "pos",
      .title = "Positional",
      .docs = "Returns the captured positional arguments as an array.",
      .qualified_name = "Args::pos",
  };
  static auto params() { return std::tuple{Self<ArgsValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Array); }
  static SourceResult<Value> call(Call&, ArgsValue self) {
    EcoVec<Value> out;
    // Values keep their relative order and named arguments are left out, so a list with only named
    // arguments gives an empty array.
    for (const Arg& a : self.v.as_args())
      if (!a.name) out.push_back(a.value);
    return Value::array(std::move(out));
  }
};

struct ArgsNamed {
  static constexpr NativeInfo info{
      .name = "named",
      .title = "Named",
      .docs = "Returns the captured named arguments as a dictionary.",
      .qualified_name = "Args::named",
  };
  static auto params() { return std::tuple{Self<ArgsValue>()}; }
  static CastInfo returns() { return CastInfo::of(ValueKind::Dict); }
  static SourceResult<Value> call(Call&, ArgsValue self) {
    return make_dict(args_named_dict(self.v.as_args()));
  }
};

struct ArgsFilter {
  static constexpr NativeInfo info{
      .name = "filter",
      .title = "Filter",
      .docs = "Produces a new arguments value with only the arguments for which the test holds.",
      .qualified_name = "Args::filter",
  };
  static auto params() {
    return std::tuple{Self<ArgsValue>(),
                      Positional<FuncValue>{
                          "test", "The function to apply to each value. Must return a boolean."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Args); }
  static SourceResult<Value> call(Call& call, ArgsValue self, FuncValue test) {
    EcoVec<Arg> kept;
    // The test sees just the value, not the name, and runs in argument order. The first call that
    // fails ends the loop, and its error becomes the result.
    for (const Arg& a : self.v.as_args()) {
      LW_TRY(Value answer, call_on(call, test.v, a.value));
      // Other kinds are not read as true or false: an integer answer is an error, placed at the
      // span of the test function.
      if (!answer.is(ValueKind::Bool))
        return support::err(hinted_error_at(
            test.v.as_func().span, cast_mismatch_error(CastInfo::of(ValueKind::Bool), answer)));
      // The whole argument is copied, so a named one stays named and its spans still lead to where
      // it was written.
      if (answer.as_bool()) kept.push_back(a);
    }
    // The new list as a whole was not written anywhere in the source, so it gets the detached
    // span.
    return Value::args(std::move(kept), kDetachedSpan);
  }
};

struct ArgsMap {
  static constexpr NativeInfo info{
      .name = "map",
      .title = "Map",
      .docs = "Produces a new arguments value with each value replaced by the mapper's result.",
      .qualified_name = "Args::map",
  };
  static auto params() {
    return std::tuple{Self<ArgsValue>(),
                      Positional<FuncValue>{"mapper", "The function to apply to each value."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Args); }
  static SourceResult<Value> call(Call& call, ArgsValue self, FuncValue mapper) {
    EcoVec<Arg> out;
    for (const Arg& a : self.v.as_args()) {
      LW_TRY(Value mapped, call_on(call, mapper.v, a.value));
      // The name is carried over, so the result has the same shape as the input: doubling (1, x:
      // 2) gives (2, x: 4). The mapped value was computed rather than written, and the original
      // argument's span is kept beside it.
      out.push_back(Arg{a.name, std::move(mapped), kDetachedSpan, a.span});
    }
    return Value::args(std::move(out), kDetachedSpan);
  }
};

}  // namespace

const FunctionRecord& arguments_constructor() { return native_record<ArgsConstruct>(); }

const Scope* arguments_type_scope() {
  // Built once, on the first call, and never freed, so the returned pointer stays valid for the
  // rest of the program. Later calls return the same scope.
  static const Scope* scope = [] {
    auto* s = new Scope();
    s->flag = 1;
    define_native(*s, "len", native_record<ArgsLen>());
    define_native(*s, "at", native_record<ArgsAt>());
    define_native(*s, "pos", native_record<ArgsPos>());
    define_native(*s, "named", native_record<ArgsNamed>());
    define_native(*s, "filter", native_record<ArgsFilter>());
    define_native(*s, "map", native_record<ArgsMap>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
