// The rules that hand an element to its layout routine in a block (or, for
// an inline equation, in an inline element).
#include "later_layouts.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/repeat/repeat.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-layout/shapes/line.h"
#include "orvel-layout/transform/transform.h"
#include "orvel-library/math/equation.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

#define ORVEL_FORWARD(name, wrap, routine)                                            \
  SourceResult<Value> paged_show_rule_##name(const Value& elem, EngineContext&,      \
                                             StyleChain) {                            \
    return wrap(elem, routine);                                                       \
  }

ORVEL_FORWARD(pad, block_of_multi, unavailable_multi_layout)
ORVEL_FORWARD(columns, block_of_multi, unavailable_multi_layout)
ORVEL_FORWARD(stack, block_of_multi, unavailable_multi_layout)
ORVEL_FORWARD(layout, block_of_multi, lay_out_layout_elem)
ORVEL_FORWARD(move, block_of_single, lay_out_move)
ORVEL_FORWARD(scale, block_of_single, lay_out_scale)
ORVEL_FORWARD(rotate, block_of_single, lay_out_rotate)
ORVEL_FORWARD(skew, block_of_single, lay_out_skew)
ORVEL_FORWARD(repeat, block_of_single, lay_out_repeat)
ORVEL_FORWARD(line, block_of_single, lay_out_line)

#undef ORVEL_FORWARD

SourceResult<Value> paged_show_rule_equation(const Value& elem, EngineContext&,
                                             StyleChain styles) {
  const auto& eq = as<lib::EquationElem>(elem);
  if (lib::field_get_or_style<&lib::EquationElem::block>(eq, styles).value_or(false))
    return block_of_multi(elem, lay_out_equation_block);
  return inline_of(elem, lay_out_equation_inline);
}

}  // namespace orvel::layout
