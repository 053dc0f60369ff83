// Equations as MathML `math` elements: the body becomes math items, the
// MathML writer turns them into elements, and block equations go into a
// block wrapper.
#include <utility>

#include "mathml/mathml.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/ir/resolve.h"

namespace orvel::html {

namespace lib = library;

SourceResult<Value> html_show_rule_equation(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  const auto& equation = static_cast<const math::EquationElem&>(*elem.as_content().header);
  lib::Locator locator;
  if (equation.location) locator.local = equation.location->hash;
  // The items borrow from the arena; both are dropped when the rule
  // returns, on every path.
  math::MathArena arena;
  LW_TRY(math::MathIrItem root, math::equation_to_math_ir(equation, engine, locator, arena, styles));
  const bool block = *lib::field_get_or_style<&math::EquationElem::block>(equation, styles);

  MathmlContext ctx(engine);
  ctx.style = MathStyleState{0, !block, false};
  ctx.applied_links = lib::style_chain_depth(styles);
  LW_TRY(EcoVec<Value> contents, encode_item_children(ctx, root));

  Value math_elem = mathml_elem("math", lib::content_sequence(std::move(contents)));
  if (block) {
    push_static_attr(math_elem, "display", "block");
    return html_block_wrapper(std::move(math_elem), elem.span());
  }
  return math_elem;
}

}  // namespace orvel::html
