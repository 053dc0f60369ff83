// Block equations over regions: the rows of a block equation distributed
// over the regions the flow offers (when the block may break), and the
// equation's number laid out once and placed beside every part.
//
//   return finish_block_equation(std::move(builder), eq, span, engine, locator, chain, regions);
//
// Contract: one frame per region used, at least one. A row fits a region
// when its bottom is at most 0.0001 units below the region's height; a row
// no region can hold is placed anyway once no further region can be had,
// so the equation always ends. An error of the number's display or layout
// ends the equation with that error.
#pragma once

#include <vector>

#include "orvel-layout/math/run.h"

namespace orvel::library::math {
class EquationElem;
}

namespace orvel::layout::math {

// The rows split into builders, one per region, each as tall as its rows
// and as wide as the whole equation.
std::vector<EquationBuilder> distribute_rows(EquationBuilder full, const library::Regions& regions);

library::SourceResult<std::vector<library::Frame>> finish_block_equation(
    EquationBuilder full, const library::math::EquationElem& equation, library::SpanBits span,
    library::EngineContext& engine, const library::Locator& locator,
    const library::StyleChain& styles, const library::Regions& regions);

}  // namespace orvel::layout::math
