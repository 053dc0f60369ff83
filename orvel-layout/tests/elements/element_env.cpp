/*
 * Swaps a simple paragraph layouter in for as long as a test environment lives, and picks single
 * elements or style lists out of evaluated markup. The constructor keeps the layouter it replaces
 * and the destructor puts that one back, so environments that overlap have to end in the reverse
 * order of their start. Markup of the wrong shape is reported as a test failure and gives an empty
 * result, so the test runs on.
 */
#include "element_env.h"

#include <gtest/gtest.h>

#include "orvel-layout/flow/paragraph.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::testing {
namespace {

// The width offered is ignored, so a line never wraps. Bytes are counted, not characters: a
// two-byte letter is 20pt wide, and children other than text add nothing.
SourceResult<std::vector<Frame>> one_line(EngineContext&, std::span<const ContentStylePair> children,
                                          const Locator&, const StyleChain&, Size, bool,
                                          ParagraphPosition, const ParagraphSettings&) {
  size_t bytes = 0;
  for (const ContentStylePair& c : children)
    if (c.content->as_content().elem == &element_record<TextElem>())
      bytes += static_cast<const TextElem&>(*c.content->as_content().header).text.str().size();
  Frame line(Size{bytes * kGlyphWidth, kLineHeight});
  line.baseline = kBaseline;
  // One item keeps the frame from being empty, as code such as the move layout skips empty frames.
  push_frame_item(line, {}, FrameItem::shape(make_rc<Shape>()));
  return std::vector<Frame>{std::move(line)};
}

// Searches depth first, passing over spaces and paragraph breaks. The pointer leads into `content`
// and is good only while that lives, so `element` returns a copy.
const Value* first_element(const Value& content) {
  ContentRef c = content.as_content();
  if (c.elem == &element_record<SequenceElem>()) {
    for (const Value& child : static_cast<const SequenceElem&>(*c.header).children.items)
      if (const Value* found = first_element(child)) return found;
    return nullptr;
  }
  if (c.elem == &element_record<StyledElem>())
    return first_element(static_cast<const StyledElem&>(*c.header).child.v);
  if (c.elem == &element_record<SpaceElem>() || c.elem == &element_record<ParbreakElem>())
    return nullptr;
  return &content;
}

}  // namespace

ElementEnv::ElementEnv() {
  previous_paragraphs = reinterpret_cast<void*>(set_paragraph_layouter(&one_line));
}

ElementEnv::~ElementEnv() {
  set_paragraph_layouter(reinterpret_cast<ParagraphLayouter>(previous_paragraphs));
}

Value ElementEnv::element(std::string_view markup) {
  Value content = eval_page_markup(markup);
  const Value* found = first_element(content);
  if (!found) {
    ADD_FAILURE() << "no element in " << markup;
    return empty_content();
  }
  return *found;
}

Styles ElementEnv::set_styles(std::string_view markup) {
  Value v = eval_page_markup(markup);
  ContentRef c = v.as_content();
  if (c.elem != &element_record<StyledElem>()) {
    ADD_FAILURE() << "not a set rule: " << markup;
    return {};
  }
  return static_cast<const StyledElem&>(*c.header).styles.v.as_styles();
}

}  // namespace orvel::layout::testing
