// Supplements: the word an element shows before its number ("Figure",
// "Equation"). Given by the author as content or as a function of the
// element; left automatic, the element's local name in the text language.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

// A supplement field as given: auto, none, content (strings and symbols
// made content) or a function of the element.
struct SmartSupplement {
  Value v;
};
template <>
struct Cast<SmartSupplement> {
  static bool accepts(const Value& v);
  static HintedResult<SmartSupplement> cast(Value v);
  // content, function, none, auto.
  static CastInfo describe();
};
template <>
struct FieldType<SmartSupplement> {
  static Value to_value(const SmartSupplement& s) { return s.v; }
  static void hash(DynHasher& h, const SmartSupplement& s) { hash_value_dyn(h, s.v); }
  static bool eq(const SmartSupplement& a, const SmartSupplement& b) {
    return FieldType<Value>::eq(a.v, b.v);
  }
  static std::string debug(const SmartSupplement& s) { return FieldType<Value>::debug(s.v); }
};

// Content is returned as it is (shared); a function is called with the
// element as its one positional argument, spanned by the function's span,
// and its result shown as content. Errors are the call's.
SourceResult<Value> supplement_resolve(const Value& supplement, EngineContext& engine,
                                       CallContext& context, const Value& element);

// What an equation's derive step stores: its supplement, now content, and
// the locale in force.
struct EquationSupplement {
  Value supplement;  // content
  Locale locale;
};

// `given` is the equation's supplement field as read (own value, else the
// chain's, else auto): auto gives a text element of the equation's local
// name, none the empty content, content or a function supplement_resolve
// with `equation` as the element.
SourceResult<EquationSupplement> equation_supplement(const Value& given, EngineContext& engine,
                                                     CallContext& context, const Value& equation,
                                                     const StyleChain& chain);

}  // namespace orvel::library
