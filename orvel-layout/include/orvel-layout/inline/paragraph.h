// The entry of inline layout: the inline children of one paragraph, each
// with its style chain, into the paragraph's lines, one frame per line, top
// to bottom. Leading and paragraph spacing are the caller's.
//
//   SourceResult<std::vector<Frame>> lines = lay_out_paragraph(
//       engine, children, locator, styles, region, /*expand=*/false,
//       ParagraphPosition::AfterParagraph, settings);
//
// Contract: re-entrant; nothing survives a call. The first error (from an
// inline box, an inline element or a line's commit) stops the call and
// nothing partial is returned; warnings go to the engine's sink. Inline
// boxes and inline elements take their locators from `locator` in child
// order. The caller memoizes the whole; the entry itself keeps only the
// shaped form of a paragraph of plain text (text, spaces, line breaks,
// quotes, tags), which does not depend on the width: the same paragraph laid
// out at another width (a narrower column, the next pass of a book) is only
// broken into lines again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orvel-layout/inline/preparation.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/layout/frame.h"

namespace orvel::layout {

// Where the paragraph stands in its flow; None for an inline run that is no
// paragraph (it gets no indents).
enum class ParagraphPosition : uint8_t {
  FirstInFlow = 0,
  AfterParagraph = 1,
  AfterOther = 2,
  None = 255,
};

enum class LinebreaksSetting : uint8_t { Simple = 0, Optimized = 1, Auto = 2 };

struct ParagraphSettings {
  std::optional<library::Length> first_line_indent;  // absent: zero
  std::optional<bool> first_line_indent_all;         // absent: false
  double hanging_indent = 0;                         // absolute, resolved by the caller
  bool justify = false;
  LinebreaksSetting linebreaks = LinebreaksSetting::Auto;
};

library::SourceResult<std::vector<library::Frame>> lay_out_paragraph(
    library::EngineContext& engine, std::span<const library::ContentStylePair> children,
    const library::Locator& locator, const library::StyleChain& styles, library::Size region,
    bool expand, ParagraphPosition position, const ParagraphSettings& settings);

// The settings that hold for the whole paragraph.
ParagraphConfig configure_paragraph(std::span<const library::ContentStylePair> children,
                                    const library::StyleChain& styles, ParagraphPosition position,
                                    const ParagraphSettings& settings);

}  // namespace orvel::layout
