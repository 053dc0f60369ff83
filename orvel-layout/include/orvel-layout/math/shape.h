// Math text shaping: the short text of one glyph item, or one character,
// shaped into a glyph fragment with the OpenType script `Math` and the given
// features, from the first of the text's font families whose font draws
// the whole text (then the built-in fallback families, then a fallback
// face the font book finds for the text).
//
//   std::optional<GlyphFragment> g = shape_math_char(engine, styles, U'∑', span);
//
// Contract: never fails. The text is never split across fonts: a font that
// leaves any glyph missing, or a family whose coverage does not match the
// text, passes the whole text on. When nothing draws it, the first font
// tried gives one glyph 0 per character; when no font can be used at all
// (or the text is empty) the result is none. Every glyph covers the whole
// text (its range ends at the text length, at most 65535). Results of
// `shape_math_text` are memoized process-wide on the style chain's cached
// hashes, the features, the text, the class and the size, with the world's
// font book and fonts tracked; its glyph spans are detached, for the caller
// to set. `shape_math_char` keeps its own memo without the features, which
// follow from the chain and are collected only when it misses.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "orvel-layout/math/fragment.h"
#include "orvel-library/text/shaping.h"

namespace orvel::layout::math {

std::optional<GlyphFragment> shape_math_text(library::EngineContext& engine,
                                             const library::StyleChain& styles,
                                             std::span<const library::ShapingFeature> features,
                                             std::string_view text, MathClass cls,
                                             MathSize size);

// The character's class (none counts as normal), the chain's math size
// (unset counts as text) and features; every glyph gets `span`.
std::optional<GlyphFragment> shape_math_char(library::EngineContext& engine,
                                             const library::StyleChain& styles, char32_t c,
                                             library::SpanBits span);

// How many times shaping has run its body (behind either memo) since the
// process started (for tests of the memo).
size_t math_text_shapes_run();

}  // namespace orvel::layout::math
