// The math layout context: the state of one equation's layout that every
// math layout routine receives. It holds the engine, the stack of math
// fonts (the last entry is the font in force), the fragments pushed so far
// and the size of the region the equation is laid out in; and it lays the
// math items out, each kind through its own routine.
//
//   MathContext ctx(engine, font, region);
//   LW_TRY(std::vector<MathFragment> run, ctx.layout_into_run(item, styles));
//   LW_TRY(MathFragment one, ctx.layout_into_fragment(child, styles));
//
// Contract: a context lives for one entry-point call. Routines append their
// results with `push_fragment`; `layout_into_run` and `layout_into_fragment`
// take what a child appended back out of the end of the shared list, so
// after either returns the list is as it was before. The first error of any
// item ends the layout and is returned; what was pushed before it is left
// for the caller to drop with the context. For a component the chain used
// is its own; the chain argument serves the other items. Every length a
// routine computes goes through `finite_or_zero` (or the sum and product
// helpers) before it reaches a fragment or a frame, so frames stay finite
// even under spacing of 1e306pt.
#pragma once

#include <vector>

#include "orvel-layout/math/finite.h"
#include "orvel-layout/math/fragment.h"
#include "orvel-library/foundations/diag.h"

namespace orvel::library::math {
class MathIrItem;
}

namespace orvel::layout::math {

struct MathContext {
  MathContext(library::EngineContext& e, library::Rc<const library::FontInstance> font,
              library::Size region_size)
      : engine(e), region(region_size) {
    fonts.push_back(std::move(font));
    // Room for a formula's row and its nested runs at once: growing the
    // list moves every fragment pushed so far.
    fragments.reserve(32);
  }

  library::EngineContext& engine;
  std::vector<library::Rc<const library::FontInstance>> fonts;
  std::vector<MathFragment> fragments;
  library::Size region;

  const library::Rc<const library::FontInstance>& current_font() const { return fonts.back(); }
  void push_fragment(MathFragment f) { fragments.push_back(std::move(f)); }

  // Lays one item out, appending zero or more fragments: spacing, a space
  // of the font's space advance, a tag, or a component between its
  // `lspace` (unless suppressed) and `rspace`, dispatched by its kind.
  library::SourceResult<void> layout_item(library::math::MathIrItem& item,
                                          const library::StyleChain& styles);
  // The fragments of the item (the items of a run, else the item itself)
  // as one list. A child component whose chain names other font families
  // than the item's is laid out with the math font of its own families.
  library::SourceResult<std::vector<MathFragment>> layout_into_run(
      library::math::MathIrItem& item, const library::StyleChain& styles);
  // Exactly one fragment: the run's only fragment, else the run's line
  // frame as a frame fragment, text-like when the run is.
  library::SourceResult<MathFragment> layout_into_fragment(library::math::MathIrItem& item,
                                                           const library::StyleChain& styles);
};

}  // namespace orvel::layout::math
