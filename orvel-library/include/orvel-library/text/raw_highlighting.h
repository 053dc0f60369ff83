// Highlighting raw text into its `raw.line` elements: the engine's own
// languages through the engine's parser, other tags through the
// highlighting facility's syntaxes, and plain lines otherwise.
//
// Contract: never fails and reports nothing; a line the facility cannot
// highlight keeps its text as one plain piece. The result is memoized on
// the element's content hash and the style chain (the routines table is no
// part of the key), and shared between the cache and every element.
#pragma once

#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/foundations/target.h"

namespace orvel::library {

struct RawRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const RawRgba&, const RawRgba&) = default;
};

// The style of one highlighted piece; the background is never used.
struct RawPieceStyle {
  RawRgba foreground;
  bool bold = false, italic = false, underline = false;
};

// The content inside an HTML element whose CSS "color" is `color`, keeping
// the content's span: how coloured pieces come out for the HTML target (the
// engine routines' `html_span_color`).
using RawHtmlSpanColor = decltype(Routines::html_span_color);

// The `raw.line` contents of a raw element (a content value) under `styles`.
EcoVec<Value> highlight_raw_cached(const Value& elem, const StyleChain& styles,
                                   const Routines* routines);

// One piece as content: a text element at `span`, the span offset when above
// 0, a colour when the style's differs from `foreground` (a text fill, or
// the HTML colour routine for the HTML target), then strong, emphasis and
// underline around it as the style asks (underline outermost).
Value style_raw_piece(std::string_view text, RawRgba foreground, const RawPieceStyle& style,
                      SpanBits span, uint64_t span_offset, Target target,
                      RawHtmlSpanColor html_span_color);

}  // namespace orvel::library
