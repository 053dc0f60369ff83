/*
 * Turns user values into the paragraph element's compound settings (line-break mode, first-line
 * indent, justification limits) and back again. A cast takes known keys out of a dictionary one by
 * one, then hands the rest to dict_finish and passes on its error. Members the user left out stay
 * unset, which lets the fold functions fill them from an outer style. The FieldType functions do
 * the reverse conversion and supply the hashing, equality and debug text, which treat unset as a
 * state of its own.
 */
#include "orvel-library/model/par.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/model/par_line.h"
#include "orvel-library/text/dict_take.h"

namespace orvel::library {

// Explicit instantiation emits these definitions in this translation unit, so code that sees just
// a declaration can link to them.
template const ElementRecord& element_record<ParElem>();
template const ElementRecord& element_record<ParbreakElem>();

const Value& shared_parbreak_content() {
  // Built on the first call and kept until program exit; initialisation of a local static is
  // thread-safe, and callers share this one object by reference.
  static const Value shared = make_content(ParbreakElem{});
  return shared;
}

const Scope* ParElem::scope() {
  // The lambda runs once, on the first call. The scope is held by a raw pointer that nothing here
  // deletes, so the returned pointer stays valid even during static destruction.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("line"), Value::func_element(&element_record<ParLine>()));
    return s;
  }();
  return scope;
}

JustificationLimits ParElem::default_justification_limits() {
  // Both pairs are set, so folding onto these defaults leaves neither empty. Spacing ranges from a
  // ratio of 2/3 to 1.5 with an empty length part, and tracking has empty lengths for both bounds.
  return {Limits<Rel>{Rel{{}, {2.0 / 3.0}}, Rel{{}, {1.5}}}, Limits<Length>{{}, {}}};
}

// ---- Folding ----

FirstLineIndent fold_first_line_indent(FirstLineIndent inner, const FirstLineIndent& outer) {
  // The tests ask whether a member is set, not what it holds, so an inner `all` of false still
  // beats an outer true. Inner {2em, unset} over outer {1em, true} gives {2em, true}.
  return {inner.amount ? inner.amount : outer.amount, inner.all ? inner.all : outer.all};
}

JustificationLimits fold_justification_limits(JustificationLimits inner,
                                              const JustificationLimits& outer) {
  // Each pair is taken whole: an inner spacing replaces both outer spacing bounds, so a min and a
  // max from different levels never mix.
  return {inner.spacing ? inner.spacing : outer.spacing,
          inner.tracking ? inner.tracking : outer.tracking};
}

FirstLineIndent par_first_line_indent_in(const StyleChain& styles) {
  // The number selects the ParElem property and must stay in step with the element's field
  // numbering. The result is dereferenced at once, so the lookup has to yield a value.
  return *element_detail::lookup<ParElem, 5>(styles);
}

JustificationLimits justification_limits_in(const StyleChain& styles) {
  return *element_detail::lookup<ParElem, 3>(styles);
}

// ---- Casts ----

namespace {

// The order must match the Linebreaks enumerators: cast_linebreaks turns an index into the enum,
// and to_value uses the enum as an index.
constexpr std::array<std::string_view, 2> kLinebreakNames = {"simple", "optimized"};

// "`min` value of `spacing` is invalid (ratio must be positive)".
HintedMessage invalid_bound(std::string_view key, std::string_view entry, std::string_view why) {
  return hinted(Str("`" + std::string(key) + "` value of `" + std::string(entry) +
                    "` is invalid (" + std::string(why) + ")"));
}

// The absolute and em parts are tested separately, because their sum depends on the font size.
// Mixed signs such as -1pt + 0.5em fail both this test and the next, while zero passes both.
bool negative_or_zero(Length l) { return l.abs <= 0 && l.em <= 0; }
bool positive_or_zero(Length l) { return l.abs >= 0 && l.em >= 0; }

// The bound `key` of the entry: cast to T, then tested.
template <class T>
HintedResult<T> take_bound(Value& entry_dict, std::string_view entry, std::string_view key) {
  auto taken = dict_take(entry_dict, key);
  // Unlike the entry itself, a bound is required: once the entry is given, a missing `min` or
  // `max` is an error.
  if (!taken) return support::err(hinted(std::move(taken).error()));
  auto cast = Cast<T>::cast(std::move(*taken));
  // The first message of the failed cast becomes the reason in brackets, so the user sees which
  // bound of which entry was wrong.
  if (!cast) return support::err(invalid_bound(key, entry, cast.error()[0].view()));
  Length len;
  if constexpr (std::is_same_v<T, Rel>) {
    if (!(cast->ratio.v > 0)) return support::err(invalid_bound(key, entry, "ratio must be positive"));
    len = cast->len;
  } else {
    len = *cast;
  }
  // For Rel this tests the length part alone, the ratio having been tested above. A `min` of 80% -
  // 1pt passes and 80% + 1pt fails; for `max` it is the other way round.
  if (key == "min" && !negative_or_zero(len))
    return support::err(invalid_bound(key, entry, "length must be negative or zero"));
  if (key == "max" && !positive_or_zero(len))
    return support::err(invalid_bound(key, entry, "length must be positive or zero"));
  return std::move(*cast);
}

// An absent entry succeeds with an empty optional, so that folding can fall back to the outer
// limits. A present one must be a dictionary with two valid bounds, or the cast fails.
template <class T>
HintedResult<std::optional<Limits<T>>> take_limits(Value& dict, std::string_view entry) {
  auto taken = dict_take(dict, entry);
  if (!taken) return std::optional<Limits<T>>();  // the entry is optional
  Value inner = std::move(*taken);
  if (!inner.is(ValueKind::Dict))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Dict), inner));
  LW_TRY(T min, take_bound<T>(inner, entry, "min"));
  LW_TRY(T max, take_bound<T>(inner, entry, "max"));
  // Has to follow both takes, since it judges what they leave in the dictionary.
  auto rest = dict_finish(inner, {"min", "max"});
  if (!rest) return support::err(hinted(std::move(rest).error()));
  return std::optional<Limits<T>>(Limits<T>{min, max});
}

}  // namespace

// These strings repeat kLinebreakNames, so a new mode has to be added in both places.
CastInfo linebreaks_cast_info() {
  return CastInfo::value(Value::str(Str("simple")),
                         "Determine the line breaks in a simple first-fit style.") +
         CastInfo::value(Value::str(Str("optimized")),
                         "Optimize the line breaks for the whole paragraph.") +
         CastInfo::of(ValueKind::Auto);
}

HintedResult<SmartLinebreaks> cast_linebreaks(const Value& v) {
  if (v.is(ValueKind::Auto)) return SmartLinebreaks::auto_();
  // An unknown string runs out of the loop and ends in the same mismatch error as a value of the
  // wrong kind.
  if (v.is(ValueKind::Str))
    for (size_t i = 0; i < kLinebreakNames.size(); ++i)
      if (v.as_str().view() == kLinebreakNames[i])
        return SmartLinebreaks::of(static_cast<Linebreaks>(i));
  return support::err(cast_mismatch_error(linebreaks_cast_info(), v));
}

HintedResult<FirstLineIndent> cast_first_line_indent(const Value& v) {
  // A bare length leaves `all` unset rather than false, so an outer style's `all` still applies
  // after folding.
  if (v.is(ValueKind::Length)) return FirstLineIndent{v.as_length(), std::nullopt};
  if (!v.is(ValueKind::Dict)) return support::err(cast_mismatch_error(Cast<FirstLineIndent>::describe(), v));
  // The takes need a dictionary they can modify, and `v` is const.
  Value dict = v;
  FirstLineIndent out;
  // Both keys are optional: a failed take is skipped, and a dictionary with neither key gives an
  // indent with both members unset.
  if (auto amount = dict_take(dict, "amount")) {
    LW_TRY(out.amount, Cast<Length>::cast(std::move(*amount)));
  }
  if (auto all = dict_take(dict, "all")) {
    LW_TRY(out.all, Cast<bool>::cast(std::move(*all)));
  }
  auto rest = dict_finish(dict, {"amount", "all"});
  if (!rest) return support::err(hinted(std::move(rest).error()));
  return out;
}

HintedResult<JustificationLimits> cast_justification_limits(const Value& v) {
  if (!v.is(ValueKind::Dict))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Dict), v));
  Value dict = v;
  JustificationLimits out;
  LW_TRY(out.spacing, take_limits<Rel>(dict, "spacing"));
  LW_TRY(out.tracking, take_limits<Length>(dict, "tracking"));
  auto rest = dict_finish(dict, {"spacing", "tracking"});
  if (!rest) return support::err(hinted(std::move(rest).error()));
  return out;
}

// ---- Field values ----

namespace {

template <class T>
Value limits_value(const Limits<T>& l) {
  OrderedMap<Value> map;
  map.insert(Str("min"), FieldType<T>::to_value(l.min));
  map.insert(Str("max"), FieldType<T>::to_value(l.max));
  return make_dict(std::move(map));
}

template <class T>
void hash_limits(DynHasher& h, const std::optional<Limits<T>>& l) {
  // The presence byte keeps an unset pair distinct from a set one in the hashed stream.
  h.write_u8(l ? 1 : 0);
  if (!l) return;
  FieldType<T>::hash(h, l->min);
  FieldType<T>::hash(h, l->max);
}

template <class T>
bool limits_eq(const std::optional<Limits<T>>& a, const std::optional<Limits<T>>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Presence is known to be equal here, so testing `a` is enough before dereferencing both.
  return !a || (FieldType<T>::eq(a->min, b->min) && FieldType<T>::eq(a->max, b->max));
}

template <class T>
std::string limits_debug(const std::optional<Limits<T>>& l) {
  if (!l) return "None";
  return "Some(Limits { min: " + FieldType<T>::debug(l->min) +
         ", max: " + FieldType<T>::debug(l->max) + " })";
}

}  // namespace

Value FieldType<SmartLinebreaks>::to_value(const SmartLinebreaks& v) {
  if (!v.custom) return Value::auto_();
  return Value::str(Str(kLinebreakNames[static_cast<size_t>(*v.custom)]));
}

std::string FieldType<SmartLinebreaks>::debug(const SmartLinebreaks& v) {
  if (!v.custom) return "Auto";
  return *v.custom == Linebreaks::Simple ? "Custom(Simple)" : "Custom(Optimized)";
}

Value FieldType<FirstLineIndent>::to_value(const FirstLineIndent& v) {
  OrderedMap<Value> map;
  // Unset members are left out instead of written as a placeholder, so casting the dictionary back
  // leaves them unset again.
  if (v.amount) map.insert(Str("amount"), Value::length(*v.amount));
  if (v.all) map.insert(Str("all"), Value::boolean(*v.all));
  return make_dict(std::move(map));
}

void FieldType<FirstLineIndent>::hash(DynHasher& h, const FirstLineIndent& v) {
  h.write_u8(v.amount ? 1 : 0);
  if (v.amount) FieldType<Length>::hash(h, *v.amount);
  FieldType<std::optional<bool>>::hash(h, v.all);
}

bool FieldType<FirstLineIndent>::eq(const FirstLineIndent& a, const FirstLineIndent& b) {
  // `all` is compared as an optional, so unset and false differ, in line with the fold, where they
  // also act differently.
  if (a.amount.has_value() != b.amount.has_value() || a.all != b.all) return false;
  return !a.amount || FieldType<Length>::eq(*a.amount, *b.amount);
}

std::string FieldType<FirstLineIndent>::debug(const FirstLineIndent& v) {
  return "FirstLineIndent { amount: " +
         (v.amount ? "Some(" + FieldType<Length>::debug(*v.amount) + ")" : std::string("None")) +
         ", all: " + FieldType<std::optional<bool>>::debug(v.all) + " }";
}

Value FieldType<JustificationLimits>::to_value(const JustificationLimits& v) {
  OrderedMap<Value> map;
  if (v.spacing) map.insert(Str("spacing"), limits_value(*v.spacing));
  if (v.tracking) map.insert(Str("tracking"), limits_value(*v.tracking));
  return make_dict(std::move(map));
}

void FieldType<JustificationLimits>::hash(DynHasher& h, const JustificationLimits& v) {
  hash_limits(h, v.spacing);
  hash_limits(h, v.tracking);
}

bool FieldType<JustificationLimits>::eq(const JustificationLimits& a,
                                        const JustificationLimits& b) {
  return limits_eq(a.spacing, b.spacing) && limits_eq(a.tracking, b.tracking);
}

std::string FieldType<JustificationLimits>::debug(const JustificationLimits& v) {
  return "JustificationLimits { spacing: " + limits_debug(v.spacing) +
         ", tracking: " + limits_debug(v.tracking) + " }";
}

HintedResult<SmartLinebreaks> Cast<SmartLinebreaks>::cast(Value v) { return cast_linebreaks(v); }
HintedResult<FirstLineIndent> Cast<FirstLineIndent>::cast(Value v) {
  return cast_first_line_indent(v);
}
HintedResult<JustificationLimits> Cast<JustificationLimits>::cast(Value v) {
  return cast_justification_limits(v);
}

}  // namespace orvel::library
