/*
 * Handles a setting given as one value, an array that repeats along x, or a function of x and y.
 * cast_celled decides which form a script value takes, the fold functions join an inner and an
 * outer setting, and resolve_celled picks the result for one cell. Strokes can take an extra step:
 * resolve_celled_strokes resolves values and array items against a style chain up front, which
 * leaves just function results to be resolved per cell. The forms are alternatives of the variant
 * v, and code that has ruled out two of them dereferences the third.
 */
#include "orvel-library/layout/grid/celled.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"

namespace orvel::library {

namespace {

// The empty T an empty array gives every cell.
template <class T>
T empty_setting() {
  return T{};  // unset sides, auto, no fill
}

}  // namespace

template <class T>
CastInfo celled_input() {
  return Cast<T>::describe() + CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::Func);
}

template <class T>
HintedResult<Celled<T>> cast_celled(Value v) {
  // Arrays and functions are tested before T, so an array is read as a list of T even if T could
  // accept one itself. The first item that fails ends the cast.
  if (v.is(ValueKind::Array)) {
    std::vector<T> items;
    items.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
      LW_TRY(T t, Cast<T>::cast(item));
      items.push_back(std::move(t));
    }
    return Celled<T>::array(std::move(items));
  }
  // The function is stored uncalled; its result is cast when resolve_celled calls it.
  if (v.is(ValueKind::Func)) return Celled<T>::func(std::move(v));
  if (Cast<T>::accepts(v)) {
    LW_TRY(T t, Cast<T>::cast(std::move(v)));
    return Celled<T>::value(std::move(t));
  }
  return support::err(cast_mismatch_error(celled_input<T>(), v));
}

// Two plain values fold side by side. If either is an array or a function there is no single pair
// to fold, and inner replaces outer as a whole.
CelledInset fold_celled(CelledInset inner, const CelledInset& outer) {
  if (inner.as_value() && outer.as_value())
    return CelledInset::value(fold_sides_rel(*inner.as_value(), *outer.as_value()));
  return inner;
}

// The same rule for strokes. std::get<0> reaches the alternative that as_value has just found, so
// that the sides can be moved out.
CelledStroke fold_celled(CelledStroke inner, const CelledStroke& outer) {
  if (inner.as_value() && outer.as_value())
    return CelledStroke::value(
        fold_stroke_sides(std::move(std::get<0>(inner.v)), *outer.as_value()));
  return inner;
}

template <class T>
Value celled_to_value(const Celled<T>& c) {
  if (const T* t = c.as_value()) return FieldType<T>::to_value(*t);
  if (const CelledFunc* f = c.as_func()) return f->func;
  EcoVec<Value> items;
  for (const T& t : *c.as_array()) items.push_back(FieldType<T>::to_value(t));
  return Value::array(std::move(items));
}

template <class T>
void hash_celled(DynHasher& h, const Celled<T>& c) {
  // The form goes in first, so a value t and the array [t] feed different sequences.
  h.write_u64(c.v.index());
  if (const T* t = c.as_value()) {
    FieldType<T>::hash(h, *t);
  } else if (const CelledFunc* f = c.as_func()) {
    hash_func_dyn(h, f->func.as_func());
    // The span counts because call_celled_func gives it to the arguments and cast errors are
    // reported at it.
    h.write_u64(f->func.span());
  } else {
    h.write_len(c.as_array()->size());
    for (const T& t : *c.as_array()) FieldType<T>::hash(h, t);
  }
}

template <class T>
bool celled_eq(const Celled<T>& a, const Celled<T>& b) {
  // Equal indices are what makes the dereferences of b below valid.
  if (a.v.index() != b.v.index()) return false;
  if (const T* t = a.as_value()) return FieldType<T>::eq(*t, *b.as_value());
  if (const CelledFunc* f = a.as_func()) return value_equal(f->func, b.as_func()->func);
  const auto& x = *a.as_array();
  const auto& y = *b.as_array();
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!FieldType<T>::eq(x[i], y[i])) return false;
  return true;
}

template <class T>
std::string debug_celled(const Celled<T>& c) {
  if (const T* t = c.as_value()) return "Value(" + FieldType<T>::debug(*t) + ")";
  if (const CelledFunc* f = c.as_func()) return "Func(" + debug_string(f->func) + ")";
  std::string out = "Array([";
  const auto& items = *c.as_array();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += FieldType<T>::debug(items[i]);
  }
  return out + "])";
}

// Passes x and then y as positional arguments, both marked with the function's own span. The
// context carries the chain, so the call is made with these styles.
SourceResult<Value> call_celled_func(const Value& func, EngineContext& engine,
                                     const StyleChain& chain, uint64_t x, uint64_t y) {
  SpanBits span = func.span();
  Args args(span, {});
  args.push_positional(count_to_value(x), span);
  args.push_positional(count_to_value(y), span);
  CallContext context;
  context.styles = chain;
  return call_func(func, engine, context, std::move(args));
}

template <class T>
SourceResult<T> resolve_celled(const Celled<T>& c, EngineContext& engine, const StyleChain& chain,
                               uint64_t x, uint64_t y) {
  if (const T* t = c.as_value()) return *t;
  if (const std::vector<T>* items = c.as_array()) {
    // An empty array would make the modulo below divide by zero. Otherwise items repeat along x
    // and y plays no part: with three items, x = 4 takes item 4 % 3 = 1.
    if (items->empty()) return empty_setting<T>();
    return (*items)[x % items->size()];
  }
  const Value& func = c.as_func()->func;
  LW_TRY(Value result, call_celled_func(func, engine, chain, x, y));
  auto cast = Cast<T>::cast(std::move(result));
  // The value was computed, so a failed cast is reported at the span of the function that returned
  // it.
  if (!cast) return support::err(hinted_error_at(func.span(), std::move(cast).error()));
  return std::move(*cast);
}

// Keeps three states apart for each side: unset becomes nullopt, set without a stroke becomes an
// empty ResolvedStroke, and a stroke is resolved against the chain. Merging the first two would
// lose the difference between a side left open and one set to nothing.
ResolvedStrokeSides resolve_stroke_sides(const StrokeSides& s, const StyleChain& chain) {
  auto side = [&](const SideStroke& one) -> ResolvedStrokeSide {
    if (!one.is_set()) return std::nullopt;
    if (!one.stroke()) return ResolvedStroke();
    return resolve_stroke_shared(*one.stroke(), chain);
  };
  return {side(s.left), side(s.top), side(s.right), side(s.bottom)};
}

ResolvedCelledStroke resolve_celled_strokes(const CelledStroke& c, const StyleChain& chain) {
  if (const StrokeSides* t = c.as_value())
    return ResolvedCelledStroke::value(resolve_stroke_sides(*t, chain));
  // A function has to wait, because its strokes aren't known until it is called with a position.
  if (const CelledFunc* f = c.as_func()) return ResolvedCelledStroke::func(f->func);
  std::vector<ResolvedStrokeSides> items;
  items.reserve(c.as_array()->size());
  for (const StrokeSides& t : *c.as_array()) items.push_back(resolve_stroke_sides(t, chain));
  return ResolvedCelledStroke::array(std::move(items));
}

// Values and array items arrive resolved and are returned as they are. A function's result is
// first cast to StrokeSides and then resolved against the chain of this call.
SourceResult<ResolvedStrokeSides> resolve_celled(const ResolvedCelledStroke& c,
                                                 EngineContext& engine, const StyleChain& chain,
                                                 uint64_t x, uint64_t y) {
  if (const ResolvedStrokeSides* t = c.as_value()) return *t;
  if (const auto* items = c.as_array()) {
    if (items->empty()) return ResolvedStrokeSides{};
    return (*items)[x % items->size()];
  }
  const Value& func = c.as_func()->func;
  LW_TRY(Value result, call_celled_func(func, engine, chain, x, y));
  auto cast = cast_stroke_sides(std::move(result));
  if (!cast) return support::err(hinted_error_at(func.span(), std::move(cast).error()));
  return resolve_stroke_sides(*cast, chain);
}

SourceResult<std::optional<CelledInset>> take_named_celled_inset(Args& args) {
  return args.take_named<CelledInset>("inset");
}
SourceResult<std::optional<CelledAlign>> take_named_celled_align(Args& args) {
  return args.take_named<CelledAlign>("align");
}
SourceResult<std::optional<CelledFill>> take_named_celled_fill(Args& args) {
  return args.take_named<CelledFill>("fill");
}
SourceResult<std::optional<CelledStroke>> take_named_celled_stroke(Args& args) {
  return args.take_named<CelledStroke>("stroke");
}

const CelledInset& grid_default_inset() {
  static const CelledInset kDefault = CelledInset::value(SidesRel{});
  return kDefault;
}
const CelledStroke& grid_default_stroke() {
  // Both this static and the unset sides it copies are built on first use, so the order in which
  // source files are initialised doesn't matter.
  static const CelledStroke kDefault = CelledStroke::value(unset_stroke_sides());
  return kDefault;
}
const CelledAlign& default_celled_align() {
  static const CelledAlign kDefault = CelledAlign::value(SmartAlignment::auto_());
  return kDefault;
}
const CelledFill& default_celled_fill() {
  static const CelledFill kDefault = CelledFill::value(OptionalPaint());
  return kDefault;
}
const CelledInset& table_default_inset() {
  static const CelledInset kDefault =
      CelledInset::value(SidesRel::splat(OptRel{Rel{Length::pt(5), {}}}));
  return kDefault;
}
const CelledStroke& table_default_stroke() {
  // The four sides are set to an auto stroke, unlike the grid default, whose sides are unset.
  static const CelledStroke kDefault =
      CelledStroke::value(StrokeSides::splat(SideStroke::of(new_auto_stroke())));
  return kDefault;
}

// The templates are defined in this source file, so other files can link them just for the types
// listed below, and a new setting type needs its own line. ResolvedStrokeSides isn't listed
// because its resolve_celled is an ordinary overload.
#define ORVEL_CELLED_INSTANTIATE(T)                                                     \
  template HintedResult<Celled<T>> cast_celled<T>(Value);                              \
  template CastInfo celled_input<T>();                                                  \
  template Value celled_to_value<T>(const Celled<T>&);                                  \
  template void hash_celled<T>(DynHasher&, const Celled<T>&);                           \
  template bool celled_eq<T>(const Celled<T>&, const Celled<T>&);                       \
  template std::string debug_celled<T>(const Celled<T>&);                               \
  template SourceResult<T> resolve_celled<T>(const Celled<T>&, EngineContext&,          \
                                             const StyleChain&, uint64_t, uint64_t);
ORVEL_CELLED_INSTANTIATE(SidesRel)
ORVEL_CELLED_INSTANTIATE(SmartAlignment)
ORVEL_CELLED_INSTANTIATE(OptionalPaint)
ORVEL_CELLED_INSTANTIATE(StrokeSides)
#undef ORVEL_CELLED_INSTANTIATE

}  // namespace orvel::library
