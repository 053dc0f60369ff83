/*
 * Turns a realized pair into one line of text: a tag is named by its kind, and other content goes
 * through its repr, whose line breaks are folded away. The pair's style chain does not show in the
 * result.
 */
#include "orvel-realize/describe.h"

#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::realize {

namespace {

// The repr's lines joined into one: indentation and the trailing commas of
// broken lists go.
std::string one_line(const std::string& repr) {
  std::string out;
  size_t at = 0;
  while (at <= repr.size()) {
    size_t end = repr.find('\n', at);
    if (end == std::string::npos) end = repr.size();
    std::string_view line(repr.data() + at, end - at);
    size_t lead = line.find_first_not_of(' ');
    line = lead == std::string_view::npos ? std::string_view() : line.substr(lead);
    if (!line.empty()) {
      bool closing = line.front() == ')' || line.front() == ']';
      // Only a closer that begins its own line drops the comma before it: the lines "(", "a,",
      // "b,", ")" become "(a, b)".
      if (closing && !out.empty() && out.back() == ',') out.pop_back();
      bool opened = !out.empty() && (out.back() == '(' || out.back() == '[');
      if (!out.empty() && !opened && !closing) out += ' ';
      out += line;
    }
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string describe_pair(const library::ContentStylePair& pair) {
  library::ContentRef c = pair.content->as_content();
  if (c.elem != &library::element_record<library::TagElem>())
    return one_line(library::repr_string(*pair.content));
  const library::Tag& tag = static_cast<const library::TagElem&>(*c.header).tag;
  // End tags leave here, before the element name is read from the content a start tag carries.
  if (tag.kind == library::Tag::Kind::End) return "tag end";
  return "tag start " + std::string(tag.content.as_content().elem->name);
}

}  // namespace orvel::realize
