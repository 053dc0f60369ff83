// Left/right groups and mid delimiters.
//
// A left/right group scales the delimiters of its body to the body's height
// (`size` of it, 100% unless set); the delimiter functions (delimiters.h)
// and the callable opening delimiters (tables.h) build one through
// `wrap_in_delimiters`. A mid element marks a delimiter inside such a group
// to be scaled like the outer ones. Both are math-only.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library::math {

class LrElem : public ContentHeader {
 public:
  std::optional<Rel> size;
  ContentValue body;

  static constexpr ElementInfo info{"lr", "Left/Right", "Scales delimiters.", "LrElem", "math/lr"};
  static auto fields() {
    return FieldList{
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

class MidElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{
      "mid", "Mid",
      "Scales delimiters vertically to the nearest surrounding `{lr()}` group.", "MidElem",
      "math/lr"};
  static auto fields() {
    return FieldList{Required<&MidElem::body>{"body", "The content to be scaled."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

// A left/right group around the sequence of the left symbol, the body and
// the right symbol; its size set only when given. The group carries the
// body's span, the sequence and the symbols none.
Value wrap_in_delimiters(Value body, char32_t left, char32_t right, std::optional<Rel> size);

}  // namespace orvel::library::math

namespace orvel::library {

extern template const ElementRecord& element_record<math::LrElem>();
extern template const ElementRecord& element_record<math::MidElem>();
using math::LrElem;

}  // namespace orvel::library
