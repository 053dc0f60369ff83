// The rules that hand an element to its layout routine in a block (or, for
// an inline equation, in an inline element).
#include "later_layouts.h"
#include "orvel-layout/pad/pad.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/repeat/repeat.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-layout/shapes/curve.h"
#include "orvel-layout/shapes/line.h"
#include "orvel-layout/shapes/shape.h"
#include "orvel-layout/stack/stack.h"
#include "orvel-layout/transform/transform.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/visualize/shape.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

// Defines a whole rule from an element's name, a wrapper and a routine. The name is pasted onto
// paged_show_rule_, so it has to match a declaration in the rules header. These rules read neither
// the engine nor the styles, since the routine gets the element itself.
#define ORVEL_FORWARD(name, wrap, routine)                                            \
  SourceResult<Value> paged_show_rule_##name(const Value& elem, EngineContext&,      \
                                             StyleChain) {                            \
    return wrap(elem, routine);                                                       \
  }

// The wrapper must fit the routine's signature: block_of_multi takes a BlockMultiFn and
// block_of_single a BlockSingleFn, so a routine that changes from one kind to the other needs its
// line here changed too.
ORVEL_FORWARD(pad, block_of_multi, lay_out_pad)
ORVEL_FORWARD(columns, block_of_multi, lay_out_columns)
ORVEL_FORWARD(stack, block_of_multi, lay_out_stack)
ORVEL_FORWARD(layout, block_of_multi, lay_out_layout_elem)
ORVEL_FORWARD(move, block_of_single, lay_out_move)
ORVEL_FORWARD(scale, block_of_single, lay_out_scale)
ORVEL_FORWARD(rotate, block_of_single, lay_out_rotate)
ORVEL_FORWARD(skew, block_of_single, lay_out_skew)
ORVEL_FORWARD(repeat, block_of_single, lay_out_repeat)
ORVEL_FORWARD(line, block_of_single, lay_out_line)
ORVEL_FORWARD(polygon, block_of_single, lay_out_polygon)
ORVEL_FORWARD(curve, block_of_single, lay_out_curve)

#undef ORVEL_FORWARD

namespace {

// A shape's block takes the shape's own size, so its layouter sees a set
// width or height as a region that expands on that axis.
template <class E>
Value shape_block(const Value& elem, StyleChain styles, lib::BlockSingleFn f) {
  const auto& shape = as<E>(elem);
  lib::BlockElem b;
  // A shape is drawn by a single-region routine and cannot be continued on the next page, so its
  // block must stay in one piece.
  b.breakable = false;
  // The callback holds the whole element, so the routine still reads fill, stroke and body from
  // it; only the size is copied onto the block.
  b.body = lib::BlockBody(lib::BlockContents(lib::BlockSingleCallback{lib::ContentValue{elem}, f}));
  // A width set on the shape or through its styles wins; otherwise auto lets the layouter choose.
  // For a rect with a width of 50% and no height, the block gets 50% and an auto height.
  b.width =
      lib::field_get_or_style<&E::width>(shape, styles).value_or(lib::Smart<lib::Rel>::auto_());
  // Height uses the Sizing type where width uses Smart, so the two fallbacks are not
  // interchangeable.
  b.height = lib::field_get_or_style<&E::height>(shape, styles).value_or(lib::Sizing::auto_());
  return lib::make_content(std::move(b));
}

}  // namespace

// The element type given here decides whose width and height fields are read, so it must be the
// type of the element the rule is called for.
SourceResult<Value> paged_show_rule_rect(const Value& elem, EngineContext&, StyleChain styles) {
  return shape_block<lib::RectElem>(elem, styles, lay_out_rect);
}
SourceResult<Value> paged_show_rule_square(const Value& elem, EngineContext&, StyleChain styles) {
  return shape_block<lib::SquareElem>(elem, styles, lay_out_square);
}
SourceResult<Value> paged_show_rule_ellipse(const Value& elem, EngineContext&, StyleChain styles) {
  return shape_block<lib::EllipseElem>(elem, styles, lay_out_ellipse);
}
SourceResult<Value> paged_show_rule_circle(const Value& elem, EngineContext&, StyleChain styles) {
  return shape_block<lib::CircleElem>(elem, styles, lay_out_circle);
}

SourceResult<Value> paged_show_rule_equation(const Value& elem, EngineContext&,
                                             StyleChain styles) {
  const auto& eq = as<lib::EquationElem>(elem);
  // An unset block field means an inline equation. The choice also picks the wrapper: a block
  // equation goes through the multi-region routine, an inline one becomes part of the surrounding
  // line.
  if (lib::field_get_or_style<&lib::EquationElem::block>(eq, styles).value_or(false))
    return block_of_multi(elem, lay_out_equation_block);
  return inline_of(elem, lay_out_equation_inline);
}

}  // namespace orvel::layout
