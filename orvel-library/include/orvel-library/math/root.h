// Roots: a radicand under a root sign, with an optional index in the crook
// of the sign (the 3 of a cube root).
//
// The index is unset, none or content. Construction takes as the index the
// first positional argument that can be content (none, a string, a symbol
// or content) wherever it stands, and then the next positional argument of
// any kind as the radicand; so `root(x)` lacks a radicand, and an integer
// before the content becomes the radicand and fails its cast. An unset
// index reads the set rule's, else none; none stays none. `sqrt` builds a
// root with the index unset, so a set rule's index reaches it too.
// Math-only.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/arg_casts.h"

namespace orvel::library::math {

class RootElem : public ContentHeader {
 public:
  std::optional<OptionalContent> index;
  ContentValue radicand;

  static constexpr ElementInfo info{"root", "Root", "A general root.", "RootElem", "math/root"};
  static auto fields() {
    return FieldList{
        PositionalSettable<&RootElem::index>{"index", "Which root of the radicand to take.",
                                             [] { return OptionalContent{}; }},
        Required<&RootElem::radicand>{"radicand", "The expression to take the root of."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // One property when an index is found as in construction, else none.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
};

// `sqrt(radicand)`.
const FunctionRecord& math_sqrt();

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::RootElem>();

}  // namespace orvel::library
