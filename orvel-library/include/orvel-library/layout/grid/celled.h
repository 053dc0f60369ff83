// Per-cell settings: the `inset`, `align`, `fill` and `stroke` of a grid or
// table, given as one value for every cell, as a function of the cell's
// column and row, or as an array cycled by column.
//
// Contract: a `Celled<T>` owns its value or its list (strokes and paints
// inside share their gradients and tilings by reference) and holds one
// reference to its function. It is defined for the four element types
// below and instantiated once, in celled.cpp. Array entries are checked when
// the argument is cast, never when a cell is resolved; resolving a function
// calls it again for every cell (no cache).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/grid/cell_values.h"
#include "orvel-library/layout/grid/resolved_stroke.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides.h"

namespace orvel::library {

struct EngineContext;

// A function of (x, y), with its own span.
struct CelledFunc {
  Value func;
};

template <class T>
struct Celled {
  // The order is the variant index hashing writes.
  std::variant<T, CelledFunc, std::vector<T>> v;

  static Celled value(T t) { return {std::move(t)}; }
  static Celled func(Value f) { return {CelledFunc{std::move(f)}}; }
  static Celled array(std::vector<T> items) { return {std::move(items)}; }
  const T* as_value() const { return std::get_if<0>(&v); }
  const CelledFunc* as_func() const { return std::get_if<1>(&v); }
  const std::vector<T>* as_array() const { return std::get_if<2>(&v); }
};

using CelledInset = Celled<SidesRel>;
using CelledAlign = Celled<SmartAlignment>;
using CelledFill = Celled<OptionalPaint>;
using CelledStroke = Celled<StrokeSides>;
// A stroke setting whose strokes are resolved: per side unset, none (a null
// stroke) or a shared resolved stroke.
using ResolvedStrokeSides = Sides<ResolvedStrokeSide>;
using ResolvedCelledStroke = Celled<ResolvedStrokeSides>;

template <class T>
inline constexpr bool kCelledTarget =
    std::is_same_v<T, SidesRel> || std::is_same_v<T, SmartAlignment> ||
    std::is_same_v<T, OptionalPaint> || std::is_same_v<T, StrokeSides>;

// An array (each entry by the single-value cast; the first failing entry's
// error), a function, or a single value; other kinds fail naming the
// setting's single values, array and function.
template <class T>
HintedResult<Celled<T>> cast_celled(Value v);
template <class T>
CastInfo celled_input();
// Two single values fold side by side (inset, stroke); any other pair gives
// the inner setting whole.
CelledInset fold_celled(CelledInset inner, const CelledInset& outer);
CelledStroke fold_celled(CelledStroke inner, const CelledStroke& outer);
// The value form: the single value's, the function, or an array of the
// entries' forms.
template <class T>
Value celled_to_value(const Celled<T>& c);
template <class T>
void hash_celled(DynHasher& h, const Celled<T>& c);
template <class T>
bool celled_eq(const Celled<T>& a, const Celled<T>& b);
// "Value(...)", "Func(...)" or "Array([...])".
template <class T>
std::string debug_celled(const Celled<T>& c);

// The setting for the cell in column x, row y: a copy of the single value;
// the entry at x modulo the array's length (an empty array gives the empty
// T: no fill, auto, unset sides); or the function's result called with
// (x, y), cast to T, a failed cast reported at the function's span.
template <class T>
SourceResult<T> resolve_celled(const Celled<T>& c, EngineContext& engine, const StyleChain& chain,
                               uint64_t x, uint64_t y);
// The stroke setting with every stroke of a single value or an array
// resolved against the chain's font size; a function stays as it is.
ResolvedCelledStroke resolve_celled_strokes(const CelledStroke& c, const StyleChain& chain);
// A resolved stroke setting for one cell, as `resolve_celled`; a function's
// result is cast as stroke sides and its strokes resolved after the call.
SourceResult<ResolvedStrokeSides> resolve_celled(const ResolvedCelledStroke& c,
                                                 EngineContext& engine, const StyleChain& chain,
                                                 uint64_t x, uint64_t y);
// Each side set to a stroke resolved and shared; unset and none stay.
ResolvedStrokeSides resolve_stroke_sides(const StrokeSides& s, const StyleChain& chain);
// The function called with (x, y), the arguments at the function's span.
SourceResult<Value> call_celled_func(const Value& func, EngineContext& engine,
                                     const StyleChain& chain, uint64_t x, uint64_t y);

// The four settings' named takers (the last one wins).
SourceResult<std::optional<CelledInset>> take_named_celled_inset(Args& args);
SourceResult<std::optional<CelledAlign>> take_named_celled_align(Args& args);
SourceResult<std::optional<CelledFill>> take_named_celled_fill(Args& args);
SourceResult<std::optional<CelledStroke>> take_named_celled_stroke(Args& args);

// The defaults, made once: a grid's (unset sides, auto, none, unset sides)
// and a table's (5pt on every side, one all-auto stroke on every side).
const CelledInset& grid_default_inset();
const CelledStroke& grid_default_stroke();
const CelledAlign& default_celled_align();
const CelledFill& default_celled_fill();
const CelledInset& table_default_inset();
const CelledStroke& table_default_stroke();

template <class T>
  requires kCelledTarget<T>
struct Cast<Celled<T>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Array) || v.is(ValueKind::Func) || Cast<T>::accepts(v);
  }
  static HintedResult<Celled<T>> cast(Value v) { return cast_celled<T>(std::move(v)); }
  static CastInfo describe() { return celled_input<T>(); }
};
template <class T>
  requires kCelledTarget<T>
struct FieldType<Celled<T>> {
  static Value to_value(const Celled<T>& c) { return celled_to_value(c); }
  static void hash(DynHasher& h, const Celled<T>& c) { hash_celled(h, c); }
  static bool eq(const Celled<T>& a, const Celled<T>& b) { return celled_eq(a, b); }
  static std::string debug(const Celled<T>& c) { return debug_celled(c); }
};

#define ORVEL_CELLED_EXTERN(T)                                                                 \
  extern template HintedResult<Celled<T>> cast_celled<T>(Value);                              \
  extern template CastInfo celled_input<T>();                                                  \
  extern template Value celled_to_value<T>(const Celled<T>&);                                  \
  extern template void hash_celled<T>(DynHasher&, const Celled<T>&);                           \
  extern template bool celled_eq<T>(const Celled<T>&, const Celled<T>&);                       \
  extern template std::string debug_celled<T>(const Celled<T>&);                               \
  extern template SourceResult<T> resolve_celled<T>(const Celled<T>&, EngineContext&,          \
                                                    const StyleChain&, uint64_t, uint64_t);
ORVEL_CELLED_EXTERN(SidesRel)
ORVEL_CELLED_EXTERN(SmartAlignment)
ORVEL_CELLED_EXTERN(OptionalPaint)
ORVEL_CELLED_EXTERN(StrokeSides)
#undef ORVEL_CELLED_EXTERN

}  // namespace orvel::library
