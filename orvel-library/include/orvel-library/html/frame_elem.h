// FrameElem (`html.frame`): content that the HTML export lays out like the
// paged formats and embeds as an inline SVG instead of converting it.
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class FrameElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{
      "frame", "Frame",
      "An element that lays out its content as an inline SVG.\n\n"
      "Sometimes, converting Orvel content to HTML is not desirable. This can be "
      "the case for plots and other content that relies on positioning and "
      "styling to convey its message.\n\n"
      "This function allows you to use the Orvel layout engine that would also "
      "be used for PDF, SVG, and PNG export to render a part of your document "
      "exactly how it would appear when exported in one of these formats. It "
      "embeds the content as an inline SVG.",
      "FrameElem", "html/dom"};
  static auto fields() {
    return FieldList{Required<&FrameElem::body>{"body", "The content that shall be laid out."}};
  }
};
extern template const ElementRecord& element_record<FrameElem>();

}  // namespace orvel::library
