/*
 * Takes in a supplement setting and turns it into content for the element it belongs to. The cast
 * reduces the input to auto, none, a function or content. equation_supplement answers auto and
 * none itself and passes the rest to supplement_resolve, which returns content as it is or calls
 * the function with the element.
 */
#include "orvel-library/text/supplement.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

bool Cast<SmartSupplement>::accepts(const Value& v) {
  return v.is(ValueKind::Auto) || v.is(ValueKind::Func) || v.is(ValueKind::Type) ||
         Cast<ContentValue>::accepts(v);
}

CastInfo Cast<SmartSupplement>::describe() {
  return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::Func) +
         CastInfo::of(ValueKind::None) + CastInfo::of(ValueKind::Auto);
}

HintedResult<SmartSupplement> Cast<SmartSupplement>::cast(Value v) {
  if (v.is(ValueKind::Auto) || v.is(ValueKind::None)) return SmartSupplement{std::move(v)};
  // A symbol is shown, never called.
  if (v.is(ValueKind::Func) || v.is(ValueKind::Type)) {
    // A type is turned into a function here, so later code has one callable form to deal with.
    LW_TRY(Value f, func_from_value(std::move(v)));
    return SmartSupplement{std::move(f)};
  }
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  return SmartSupplement{std::move(content)};
}

// Auto and none must be dealt with before this, as equation_supplement does, since whatever is not
// content gets called.
SourceResult<Value> supplement_resolve(const Value& supplement, EngineContext& engine,
                                       CallContext& context, const Value& element) {
  if (supplement.is(ValueKind::Content)) return supplement;
  LW_TRY(Value result, call_func_with_value(supplement, engine, context, element));
  return value_display(std::move(result));
}

SourceResult<EquationSupplement> equation_supplement(const Value& given, EngineContext& engine,
                                                     CallContext& context, const Value& equation,
                                                     const StyleChain& chain) {
  // The locale is filled in first because the auto case translates the word for its language and
  // region.
  EquationSupplement out{Value(), text_lang_region_in(chain)};
  if (given.is(ValueKind::Auto)) {
    out.supplement =
        text_element_content(Str(translate_cached(out.locale.lang, out.locale.region, "equation")));
  } else if (given.is(ValueKind::None)) {
    out.supplement = empty_content();
  } else {
    LW_TRY(out.supplement, supplement_resolve(given, engine, context, equation));
  }
  return out;
}

}  // namespace orvel::library
