/*
 * Makes a named printing ink, with a process colour as its fallback, available to the language as
 * a dynamic value. The type record leads to a constructor and a scope holding the tint method,
 * both through function pointers, so neither is built until it is asked for. Arguments pass
 * through the read functions first, so the call bodies receive typed parts instead of raw values.
 * The constructor wraps its colorant in a SpotColorantValue, while a tint yields an ordinary color
 * value with a colorant of its own inside.
 */
#include "orvel-library/visualize/spot.h"

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/visualize/color_debug.h"

namespace orvel::library {

std::string SpotColorantValue::debug() const {
  std::string out;
  DebugFormatter f(out);
  debug_spot_colorant(f, *colorant);
  return out;
}

std::string SpotColorantValue::repr() const { return spot_colorant_repr(*colorant); }

// The static_cast is unchecked, so the caller must already know that `other` holds a
// SpotColorantValue. The colorants themselves are handed on for comparison, not their pointers.
bool SpotColorantValue::eq_same_type(const DynamicValue& other) const {
  return spot_colorant_eq(*colorant, *static_cast<const SpotColorantValue&>(other).colorant);
}

const TypeRecord& SpotColorantValue::type() const { return spot_colorant_type_record(); }

void SpotColorantValue::hash(DynHasher& h) const {
  // The type id goes in first, so a value of another dynamic type with the same content does not
  // feed the hasher the same input.
  h.write_hash(kTypeId);
  hash_spot_colorant_dyn(h, *colorant);
}

Value spot_colorant_into_value(Rc<SpotColorant> colorant) {
  return Value::dyn(make_rc<SpotColorantValue>(std::move(colorant)));
}

// The result shares the colorant with the value it came from; nothing is cloned.
HintedResult<Rc<SpotColorant>> value_to_spot_colorant(Value v) {
  if (const auto* s = dyn_cast<SpotColorantValue>(v)) return s->colorant;
  return support::err(cast_mismatch_error(Cast<Rc<SpotColorant>>::describe(), v));
}

namespace {

// The text is filled for a Custom name alone; None and All leave it empty.
struct SpotName {
  SpotColorant::NameKind kind = SpotColorant::NameKind::None;
  Str text;
};

CastInfo name_input() {
  return CastInfo::value(Value::str("all"),
                         "Use all available color plates instead of only a specific colorant.") +
         CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::None);
}

// A symbol is turned into text before the comparison, so it is treated just like a string. None
// gives the default SpotName, whose kind is None.
HintedResult<SpotName> read_name(Value v, SpanBits) {
  if (v.is(ValueKind::None)) return SpotName{};
  if (!v.is(ValueKind::Str) && !v.is(ValueKind::Symbol))
    return support::err(cast_mismatch_error(name_input(), v));
  LW_TRY(Str text, cast_value_to_str(std::move(v)));
  // Only the exact lower-case word is all plates; "All" names an ink.
  if (text.view() == "all") return SpotName{SpotColorant::NameKind::All, {}};
  return SpotName{SpotColorant::NameKind::Custom, std::move(text)};
}

CastInfo color_input() { return CastInfo::of(ValueKind::Color); }

// A color value may itself be a spot color, so the kind is tested twice: first for being a color
// at all, then for being a process color. A fallback that was another ink would leave nothing to
// show when both are unavailable.
HintedResult<ProcessColor> read_fallback(Value v, SpanBits) {
  if (!v.is(ValueKind::Color)) return support::err(cast_mismatch_error(color_input(), v));
  Color c = v.as_color();
  if (c.kind == ColorKind::Spot)
    return support::err(hinted("spot color found where process color is required"));
  return c.process;
}

struct SpotConstruct {
  static constexpr NativeInfo info{.name = "spot",
                                   .title = "Construct",
                                   .docs = "Create a new spot colorant.",
                                   .qualified_name = "SpotColorant::construct"};
  // The order and result types of the tuple match the parameters of call after Call&; a change to
  // one needs the same change to the other.
  static auto params() {
    return std::tuple{
        ConvertedPositional<SpotName, read_name, name_input>{"name",
                                                             "The name of the colorant."},
        ConvertedPositional<ProcessColor, read_fallback, color_input>{
            "fallback", "The process color shown where the colorant is not available."}};
  }
  static CastInfo returns() { return Cast<Rc<SpotColorant>>::describe(); }
  static SourceResult<Value> call(Call&, SpotName name, ProcessColor fallback) {
    auto colorant = make_rc<SpotColorant>();
    colorant->name_kind = name.kind;
    colorant->name = std::move(name.text);
    colorant->fallback = fallback;
    return spot_colorant_into_value(std::move(colorant));
  }
};

CastInfo ratio_input() { return CastInfo::of(ValueKind::Ratio); }

// A ratio is stored as a fraction, so 50% reads as 0.5. The span is kept beside it so that call
// can point a range error at the argument itself.
HintedResult<Spanned<double>> read_tint(Value v, SpanBits span) {
  if (!v.is(ValueKind::Ratio)) return support::err(cast_mismatch_error(ratio_input(), v));
  return Spanned<double>{v.as_ratio().v, span};
}

struct SpotTint {
  static constexpr NativeInfo info{
      .name = "tint",
      .title = "Tint",
      .docs = "Create a spot color at a specific tint of this colorant.",
      .qualified_name = "SpotColorant::tint"};
  static auto params() {
    return std::tuple{Self<Rc<SpotColorant>>(),
                      ConvertedPositional<Spanned<double>, read_tint, ratio_input>{
                          "value", "The tint percentage, between `{0%}` and `{100%}`."}};
  }
  static CastInfo returns() { return color_input(); }
  // The range is checked after leftovers are rejected, as the declaration
  // form does it once every parameter is taken.
  static SourceResult<Value> call(Call&, Rc<SpotColorant> self, Spanned<double> tint) {
    // Both ends are allowed: 0% and 100% pass, while -1% (-0.01) and 101% (1.01) are refused.
    if (tint.value < 0) return support::err(error_at(tint.span, "spot color tint must be positive"));
    if (tint.value > 1)
      return support::err(error_at(tint.span, "spot color tint must not exceed 100%"));
    // The color gets a new colorant with the same three fields, so it does not hold on to the
    // object behind `self`.
    auto fresh = make_rc<SpotColorant>();
    fresh->name_kind = self->name_kind;
    fresh->name = self->name;
    fresh->fallback = self->fallback;
    Color c;
    c.kind = ColorKind::Spot;
    c.colorant = std::move(fresh);
    c.tint = tint.value;
    return Value::color(std::move(c));
  }
};

const Scope* spot_scope() {
  // Built on the first call and never deleted, so the returned pointer stays valid until the
  // program ends.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "tint", native_record<SpotTint>());
    return s;
  }();
  return scope;
}

const FunctionRecord* spot_constructor_ptr() { return &native_record<SpotConstruct>(); }

}  // namespace

const FunctionRecord& spot_colorant_constructor() { return native_record<SpotConstruct>(); }
const FunctionRecord& spot_colorant_tint_record() { return native_record<SpotTint>(); }

const TypeRecord& spot_colorant_type_record() {
  // One record for the whole program: each call returns the same reference. Storing the address of
  // spot_scope does not run it.
  static const TypeRecord record{
      .name = "spot",
      .long_name = "spot colorant",
      .title = "Spot Colorant",
      .docs = "A printing ink with a process colour to show where the ink is not available.",
      .constructor = &spot_constructor_ptr,
      .scope = &spot_scope,
  };
  return record;
}

HintedResult<Rc<SpotColorant>> Cast<Rc<SpotColorant>>::cast(Value v) {
  return value_to_spot_colorant(std::move(v));
}

}  // namespace orvel::library
