#include "orvel-library/text/supplement.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

SourceResult<Value> supplement_resolve(const Value& supplement, EngineContext& engine,
                                       CallContext& context, const Value& element) {
  if (supplement.is(ValueKind::Content)) return supplement;
  LW_TRY(Value result, call_func_with_value(supplement, engine, context, element));
  return value_display(std::move(result));
}

SourceResult<EquationSupplement> equation_supplement(const Value& given, EngineContext& engine,
                                                     CallContext& context, const Value& equation,
                                                     const StyleChain& chain) {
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
