// Raw text: lines of verbatim text with an optional language.
#pragma once

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/text/lang.h"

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
  // "Listing" in English.
  static std::string_view local_name(const Lang& lang, const OptRegion& region);
};

extern template const ElementRecord& element_record<RawElem>();

}  // namespace orvel::library
