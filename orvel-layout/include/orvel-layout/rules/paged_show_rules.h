// The paged show rules: for every element with a built-in look on paper,
// the function realization calls to turn one element into the content that
// stands for it (the element's body with one more style property, a
// composition of existing contents, or a block or inline element that
// carries a layout routine of its own).
//
// Contract: a rule receives an element of its own type, the engine and the
// style chain in force at the element; it returns content or the errors of
// the operations it calls, and never changes the element. Rules lay nothing
// out (the heading rule alone measures its number) and keep no state, so
// they may run on any thread. `paged_show_rules()` lists every rule with
// the paged target in registration order; the compile pipeline enters the
// list into the native show-rule registry once at start-up.
#pragma once

#include <span>

#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/model/link_current.h"

namespace orvel::layout {

using library::EngineContext;
using library::SourceResult;
using library::StyleChain;
using library::Value;

std::span<const library::NativeShowRule> paged_show_rules();

#define ORVEL_PAGED_RULE(name) \
  SourceResult<Value> paged_show_rule_##name(const Value& elem, EngineContext& engine, StyleChain styles)

ORVEL_PAGED_RULE(strong);
ORVEL_PAGED_RULE(emph);
ORVEL_PAGED_RULE(list);
ORVEL_PAGED_RULE(enum);
ORVEL_PAGED_RULE(terms);
ORVEL_PAGED_RULE(link_marker);
ORVEL_PAGED_RULE(link);
ORVEL_PAGED_RULE(direct_link);
ORVEL_PAGED_RULE(divider);
ORVEL_PAGED_RULE(title);
ORVEL_PAGED_RULE(heading);
ORVEL_PAGED_RULE(figure);
ORVEL_PAGED_RULE(caption);
ORVEL_PAGED_RULE(quote);
ORVEL_PAGED_RULE(footnote);
ORVEL_PAGED_RULE(footnote_entry);
ORVEL_PAGED_RULE(outline);
ORVEL_PAGED_RULE(outline_entry);
ORVEL_PAGED_RULE(ref);
ORVEL_PAGED_RULE(cite_group);
ORVEL_PAGED_RULE(bibliography);
ORVEL_PAGED_RULE(csl_light);
ORVEL_PAGED_RULE(csl_indent);
ORVEL_PAGED_RULE(sub);
ORVEL_PAGED_RULE(super);
ORVEL_PAGED_RULE(smallcaps);
ORVEL_PAGED_RULE(raw);
ORVEL_PAGED_RULE(align);
ORVEL_PAGED_RULE(pad);
ORVEL_PAGED_RULE(columns);
ORVEL_PAGED_RULE(stack);
ORVEL_PAGED_RULE(move);
ORVEL_PAGED_RULE(scale);
ORVEL_PAGED_RULE(rotate);
ORVEL_PAGED_RULE(skew);
ORVEL_PAGED_RULE(repeat);
ORVEL_PAGED_RULE(hide);
ORVEL_PAGED_RULE(layout);
ORVEL_PAGED_RULE(image);
ORVEL_PAGED_RULE(line);
ORVEL_PAGED_RULE(rect);
ORVEL_PAGED_RULE(square);
ORVEL_PAGED_RULE(ellipse);
ORVEL_PAGED_RULE(circle);
ORVEL_PAGED_RULE(polygon);
ORVEL_PAGED_RULE(curve);
ORVEL_PAGED_RULE(equation);
ORVEL_PAGED_RULE(table);
ORVEL_PAGED_RULE(table_cell);
ORVEL_PAGED_RULE(grid);
ORVEL_PAGED_RULE(grid_cell);

#undef ORVEL_PAGED_RULE

// The body as a link marker styled with the destination (the alternative
// text, when given, describes the link to readers who cannot see it).
using library::link_marker_content;

}  // namespace orvel::layout
