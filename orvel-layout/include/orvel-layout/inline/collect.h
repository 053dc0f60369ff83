// Collection: the inline children of a paragraph into one paragraph text,
// its segments and its span map, with inline boxes and inline elements
// laid out on the way and straight quotes made typographic.
//
//   LW_TRY(c, collect_inline_items(children, engine, locator, config, region));
//   // c.text: "Hello world", c.segments: one TextRun of 11 bytes
//
// Contract: the text and the span map have equal lengths; every segment's
// text sits on character boundaries. Adjacent text with the identical style
// chain (same list, same outer link) is one run; adjacent weak spacing
// collapses to the larger amount. The first error of a box or an inline
// element stops collection and drops what was collected.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-layout/inline/paragraph.h"
#include "orvel-library/text/smart_quotes.h"

namespace orvel::library {

// What an inline element's routine is handed: the locator of the element,
// its style chain and the paragraph's region.
struct InlineLayoutContext {
  Locator locator;
  StyleChain styles;
  Size region;
};

// What it returns: spacing and frames, in order.
struct InlineItems {
  struct Piece {
    bool is_frame = false;
    double amount = 0;  // spacing
    bool weak = false;  // spacing
    Frame frame;
  };
  std::vector<Piece> pieces;
};

}  // namespace orvel::library

namespace orvel::layout {

// The open quotes of a paragraph: at most 32 levels, bit i set when the
// quote opened at level i is double.
class SmartQuoteState {
 public:
  // The mark for one quote after the character `before`, updating the
  // state.
  std::string_view quote(const library::SmartQuoteMarks& marks, bool double_, char32_t before);
  uint8_t depth() const { return depth_; }

 private:
  uint8_t depth_ = 0;
  uint32_t kinds_ = 0;
};

// The character a quote after `text` follows: the last one that is not
// default-ignorable, or a space.
char32_t smart_quote_char_before(std::string_view text);

struct Collection {
  std::string text;
  std::vector<ParSegment> segments;
  SpanMap spans;
  SmartQuoteState quotes;
};

library::SourceResult<Collection> collect_inline_items(
    std::span<const library::ContentStylePair> children, library::EngineContext& engine,
    library::SplitLocator& locator, const ParagraphConfig& config, library::Size region);
void push_par_item(Collection& c, ParItem item);
void push_par_text(Collection& c, std::string_view text, const library::StyleChain& styles);

}  // namespace orvel::layout
