// The shaping pass of a paragraph: bidirectional levels over the whole
// text, text segments cut into runs of one level and one script and each
// shaped once, every other segment given its text range, the byte-to-item
// table, and the spacing between CJK and Latin glyphs.
//
//   Preparation prep = prepare_paragraph_text(engine, config, std::move(c.text),
//                                             c.segments, std::move(c.spans));
//
// Contract: never fails. The levels are kept only where some byte leaves
// the paragraph's direction; a left-to-right paragraph without a strong
// right-to-left character, an Arabic number or a right-to-left control is
// not given to the bidirectional algorithm at all.
#pragma once

#include <string>
#include <vector>

#include "orvel-layout/inline/preparation.h"
#include "orvel-library/foundations/func.h"

namespace orvel::layout {

Preparation prepare_paragraph_text(library::EngineContext& engine, const ParagraphConfig& config,
                                   std::string text, std::vector<ParSegment>& segments,
                                   SpanMap spans);

// Levels per UTF-8 byte at the given paragraph level (UAX #9), with the
// bidi paragraphs; what the pass keeps when the text needs reordering.
BidiInfo bidi_levels(std::string_view text, uint8_t paragraph_level);
// The visual order of the characters of one line of a paragraph, as byte
// offsets of their first bytes (for checking the levels against the
// conformance data).
std::vector<size_t> bidi_visual_order(std::string_view text, uint8_t paragraph_level);

}  // namespace orvel::layout
