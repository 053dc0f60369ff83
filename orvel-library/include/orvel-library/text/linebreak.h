// The line-break element written as a backslash in markup.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class LinebreakElem : public ContentHeader {
 public:
  std::optional<bool> justify;

  static constexpr ElementInfo info{"linebreak", "Line Break", "Inserts a line break.",
                                    "LinebreakElem", "text/linebreak"};
  static auto fields() {
    return FieldList{Settable<&LinebreakElem::justify>{
        "justify", "Whether to justify the line before the break.", [] { return false; }}};
  }
};

extern template const ElementRecord& element_record<LinebreakElem>();

// The one line-break content (no field set), made on first use.
const Value& shared_linebreak_content();

}  // namespace orvel::library
