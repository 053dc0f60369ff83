// Raw text: lines of verbatim text with an optional language.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class RawElem : public ContentHeader {
 public:
  ArrayValue text;
  std::optional<bool> block;
  std::optional<Str> lang;

  static constexpr ElementInfo info{"raw", "Raw Text / Code",
                                    "Raw text with optional syntax highlighting.", "RawElem",
                                    "text/raw"};
  static auto fields() {
    return std::tuple{
        Required<&RawElem::text>{"text", "The raw text, one string per line."},
        Settable<&RawElem::block>{"block", "Whether the raw text is displayed as a separate block.",
                                  [] { return false; }},
        Settable<&RawElem::lang>{"lang", "The language to highlight the text in."}};
  }
};

extern template const ElementRecord& element_record<RawElem>();

// A value as the content it shows as: content as it is, none as the empty
// content, numbers, versions and strings as text, symbols as symbol
// elements, a module as its content, anything else as raw text of its
// representation. New content has no span.
Value value_display(Value v);

}  // namespace orvel::library
