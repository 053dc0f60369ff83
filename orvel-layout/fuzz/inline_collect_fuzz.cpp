// Random inline children (random_children.h) through item collection, left
// to right or right to left: the span map must cover the text exactly, every
// segment must start and end on a character boundary, and no invariant may
// stop the collection (an invariant failure escapes and the fuzzer reports
// it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/paragraph.h"
#include "random_children.h"

namespace {

using namespace orvel;
using namespace orvel::library;

bool on_boundary(const std::string& text, size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  layout::fuzzing::Bytes in{data, size};
  const uint8_t head = in.next();
  std::deque<layout::testing::TextStyles> styles;
  layout::testing::TextStyles& base = styles.emplace_back();
  base.font({"Liberation Serif", "Test CJK"}).size_pt(10);
  if (head & 1) base.with(text_field::kLang, layout::testing::lang_of(head & 2 ? "he" : "ar"));
  layout::testing::Children children;
  layout::fuzzing::random_children(in, base, styles, children);

  layout::testing::Engine engine;
  layout::ParagraphSettings settings;
  settings.first_line_indent = Length::pt(head & 4 ? 12 : 0);
  settings.first_line_indent_all = true;
  settings.hanging_indent = head & 8 ? 6 * kUnitsPerPt : 0;
  const layout::ParagraphConfig config =
      layout::configure_paragraph(children, base.chain(), layout::ParagraphPosition::None, settings);
  SplitLocator split;
  auto c = layout::collect_inline_items(children, engine.engine, split, config,
                                        Size{200 * kUnitsPerPt, 1e9});
  if (!c) return 0;  // a box's inset ratios, say: an answer
  if (c->spans.total() != c->text.size()) std::abort();
  size_t at = 0;
  for (const layout::ParSegment& s : c->segments) {
    if (!on_boundary(c->text, at)) std::abort();
    at += s.len();
  }
  if (at != c->text.size()) std::abort();
  return 0;
}
