// Fonts for text: a family's face for a variant out of the world's font
// book, loaded through the tracked world and instanced at a size and
// variation settings.
//
//   std::optional<Rc<const FontInstance>> f =
//       select_family_font(engine, variant, size, variations, family);
//
// Contract: every font-book and font request goes through the engine's
// tracked world, so memoized callers record them; an engine without a world
// has an empty book. Instances come from the process-wide instance memo.
#pragma once

#include <optional>

#include "orvel-library/foundations/func.h"
#include "orvel-library/text/font/font_instance.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/opentype.h"

namespace orvel::layout {

// The world's font book (an empty one without a world).
const library::FontBook& world_font_book(library::EngineContext& engine);
// The book's face `index` loaded, or nothing.
std::optional<library::Font> world_font(library::EngineContext& engine, size_t index);

library::Rc<const library::FontInstance> instance_face(library::EngineContext& engine,
                                                       size_t face,
                                                       const library::FontVariant& variant,
                                                       double size,
                                                       const library::FontVariations& variations);

// Null when the book has no such family or its face does not load.
library::Rc<const library::FontInstance> select_family_font(
    library::EngineContext& engine, const library::FontVariant& variant, double size,
    const library::FontVariations& variations, const library::FontFamily& family);

}  // namespace orvel::layout
