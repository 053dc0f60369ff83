// The HTML element as realization sees it: its tag, and the two questions
// the HTML model answers about tags (whether a tag is one of the tags that
// stand inside paragraphs, and its category). Declared ahead of the HTML
// model, which fills in the element's other fields and installs its answers
// once, before any realization runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class HtmlElem : public ContentHeader {
 public:
  Str tag;
  std::optional<ContentValue> body;

  static constexpr ElementInfo info{"elem", "Element", "An HTML element.", "HtmlElem",
                                    "html/elem"};
  static auto fields() {
    return std::tuple{Required<&HtmlElem::tag>{"tag", "The element's tag."},
                      PositionalSettable<&HtmlElem::body>{"body", "The element's contents."}};
  }
};
extern template const ElementRecord& element_record<HtmlElem>();

// The HTML model's answers about tags. Until it installs its own, no tag is
// in the paragraph set, none is destructive and every category is 21.
struct HtmlTagRules {
  bool (*in_grouping_set)(std::string_view tag);
  uint8_t (*category)(std::string_view tag);
  // Whether spaces next to it collapse.
  bool (*destructive)(std::string_view tag);
};
// Installed once at start-up; later readers see it from any thread.
void install_html_tag_rules(const HtmlTagRules* rules);
const HtmlTagRules& html_tag_rules();

inline bool html_tag_in_grouping_set(std::string_view tag) {
  return html_tag_rules().in_grouping_set(tag);
}
inline uint8_t html_tag_category(std::string_view tag) { return html_tag_rules().category(tag); }

}  // namespace orvel::library
