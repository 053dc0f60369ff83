// What the HTML model knows of tag names: the category of each tag (whether
// it behaves like a block, inline text, a table part, ...), the set of tags
// that go into paragraphs with the text around them, the MathML tags, and
// the void and raw-text elements whose contents the writer restricts.
//
// Contract: pure lookups over tables fixed at compile time, by one probe of
// a collision-free hash of the tags' 64-bit handles; no allocation, safe
// from any thread. Only two answers change behaviour: category 0
// (block-level: it ends paragraphs and swallows the spaces beside it) and
// 21 (never grouped inline).
#pragma once

#include <cstdint>

#include "orvel-utils/pico.h"

namespace orvel::library {

inline constexpr uint8_t kNoHtmlCategory = 255;

// 0 to 26, or 255 for a tag outside the table (any custom element).
uint8_t html_tag_category(utils::PicoString tag);
// In the inline grouping set and not of category 21.
bool html_tag_in_grouping_set(utils::PicoString tag);
bool html_tag_is_mathml(utils::PicoString tag);
// Block-level, or `br`: a tag next to which spaces collapse like beside a
// line break.
bool html_tag_destroys_spaces(utils::PicoString tag);
// A void element: written as a start tag alone, so it can have no contents.
bool html_tag_is_void(utils::PicoString tag);
// `script` and `style`: their text is written without escapes, so it must
// not contain its own end tag.
bool html_tag_is_raw_text(utils::PicoString tag);

// The sizes of the three tables, for the checks of their contents.
struct HtmlTagTableSizes {
  std::size_t categories, grouping, mathml;
};
HtmlTagTableSizes html_tag_table_sizes();
// The number of tags of each category (index 0 to 26).
std::size_t html_tags_in_category(uint8_t category);

}  // namespace orvel::library
