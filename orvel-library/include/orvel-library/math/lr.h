// The math left/right element that the delimiter functions build.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class LrElem : public ContentHeader {
 public:
  std::optional<Rel> size;
  ContentValue body;

  static constexpr ElementInfo info{"lr", "Left/Right", "Scales delimiters.", "LrElem", "math/lr"};
  static auto fields() {
    return std::tuple{
        Settable<&LrElem::size>{"size",
                                "The size of the brackets, relative to the height "
                                "of the wrapped content.",
                                [] { return Rel{{}, {1.0}}; }},
        Required<&LrElem::body>{"body",
                                "The delimited content, including the "
                                "delimiters."},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // The size by name, then every positional argument as content, joined
  // with "," symbols; the empty content when there is none.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

// An LrElem around left, body and right, with the size when given.
SourceResult<Value> wrap_in_delimiters(Value body, char32_t left, char32_t right,
                                       std::optional<Rel> size);

extern template const ElementRecord& element_record<LrElem>();

}  // namespace orvel::library
