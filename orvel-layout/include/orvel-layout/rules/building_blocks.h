// What the paged show rules build their results from: blocks and inline
// elements that carry a layout routine, one-property styling, the script
// shift and cell contents, and the names of the output targets.
//
// Contract: every function returns new content and shares (never copies)
// the element and the contents it is given; a styled content with a single
// owner is changed in place. The shared contents (empty content, space,
// paragraph and line break, the weak zero-width hole) are the library's,
// made once per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/target.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/inline.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/text/script.h"

namespace orvel::layout {

using library::Value;

// A block with only `body` set, holding content.
Value block_of_content(Value body);
// A block whose body is the element with a single- or multi-region layout
// routine; the block has a detached span and no other field set.
Value block_of_single(const Value& elem, library::BlockSingleFn f);
Value block_of_multi(const Value& elem, library::BlockMultiFn f);
// An inline element holding the element and its inline layout routine.
Value inline_of(const Value& elem, library::InlineRoutine f);

// The content with the weight delta of strong emphasis.
Value style_weight_delta(Value content, int64_t delta);
// The body with the script shift: a length baseline becomes an upward
// shift and a length size a factor, both in em of the chain's font size.
Value style_script_shift(const library::StyleChain& styles, Value body, bool typographic,
                         std::optional<library::Length> baseline,
                         std::optional<library::Length> size, library::ShiftKind kind);
// A cell's body padded by its inset (auto or unset sides count as zero;
// no pad when all four sides are zero) and aligned when `align` is given.
Value show_cell_content(Value body, const std::optional<library::SidesRel>& inset,
                        std::optional<library::Alignment> align);

// "Paged", "Html" or "Bundle".
void target_display_name(library::Target target, std::string& out);

}  // namespace orvel::layout
