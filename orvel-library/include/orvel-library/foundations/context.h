// The element of a `context` expression: it holds the function that the
// show rule calls once the location and the styles are known. The function
// is internal: it is no field, so it can be neither read back nor set, and
// only the evaluator makes the element.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class ContextElem : public ContentHeader {
 public:
  Value func;

  static constexpr ElementInfo info{"context", "Context", "Executes a `context` block.",
                                    "ContextElem", "foundations/context"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // The function and then its span: equal bodies written at two places
  // never hash alike.
  static void hash(const ContentHeader& c, DynHasher& h);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<ContextElem>();

// The element the evaluator makes for one `context` expression.
Value context_elem(Value func);

}  // namespace orvel::library
