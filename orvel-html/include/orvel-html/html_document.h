// The HTML document: realized content converted into a tree of HTML nodes,
// the anchors its located elements are reached by, and the writer that
// turns the tree into the text of one HTML file.
//
//   HtmlTree tree;
//   LW_TRY_VOID(html_convert_pairs(engine, locator, pairs, tree, &builder));
//   std::string text = write_html_document(document);
//
// Contract: the tree is flat (nodes refer to their first child and next
// sibling by index), so neither keeping nor dropping it recurses, however
// deep the elements nest; conversion recurses once per nested HTML element
// under the stack-growing guard, the writer not at all. Conversion realizes
// each HTML element's body in the fragment kind under the chain of its
// pair; its errors are the first failing step's, at the element's span,
// and elements it cannot write are passed over with a warning. The writer
// cannot fail. Both run on the calling thread and change nothing shared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/html/html_attrs.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-utils/pico.h"

namespace orvel::html {

inline constexpr uint32_t kNoNode = UINT32_MAX;

struct HtmlNode {
  // Element: a tag with attributes and children. Text: escaped when
  // written. Markup: written as it stands (the inline SVG of a frame).
  // Start and End: where a located element's output begins and ends.
  enum class Kind : uint8_t { Element, Text, Markup, Start, End };
  Kind kind = Kind::Text;
  utils::PicoString tag;    // Element
  library::HtmlAttrs attrs; // Element
  std::string text;         // Text, Markup
  library::Location location{};  // Start, End
  library::SpanBits span = library::kDetachedSpan;
  uint32_t first_child = kNoNode;
  uint32_t last_child = kNoNode;
  uint32_t next_sibling = kNoNode;
};

// The nodes of one document; the top level is a sibling list like any
// element's children.
struct HtmlTree {
  std::vector<HtmlNode> nodes;
  uint32_t first = kNoNode;
  uint32_t last = kNoNode;
  // The start markers' elements, in document order.
  std::vector<library::Value> located;
};

// Anchor names by the located element's location (its hash).
using HtmlAnchors = std::unordered_map<utils::Hash128, library::Str>;

// Appends the conversion of the pairs to the top level of `tree` and feeds
// every marker to `builder` (when given) in conversion order, each element
// on page 1 at 0pt, 0pt.
library::SourceResult<std::monostate> html_convert_pairs(library::EngineContext& engine, library::SplitLocator& locator,
                                                         std::span<const library::ContentStylePair> pairs,
                                                         HtmlTree& tree,
                                                         library::DocumentIntrospector::Builder* builder);

// The anchors of a document: every location in `asked` and every labelled
// element, in document order, each named by its label's text when that is
// non-empty, free of ASCII white space and not taken, else "loc-" and its
// number (from 1) among the unnamed ones. Asked locations the document does
// not hold get no name.
HtmlAnchors html_assign_anchors(const HtmlTree& tree,
                                std::span<const library::Location> asked);

// A compiled HTML document: its metadata, its nodes, the anchors of its
// located elements and the location of the element that lists its notes.
struct HtmlDocument {
  library::DocumentInfo info;
  std::shared_ptr<const HtmlTree> tree;
  HtmlAnchors anchors;
  std::optional<library::Location> endnotes;
};

// The text of the HTML file. A top-level `html` element is the document as
// it stands; otherwise the writer makes `html`, `head` (charset, viewport,
// title and the metadata of the document information) and `body`, and
// moves the output of the endnotes' element to the end of that body.
std::string write_html_document(const HtmlDocument& document);

}  // namespace orvel::html
