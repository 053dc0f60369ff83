// The HTML show rules: for every element the HTML export shows natively, the
// function realization calls to turn one element into HTML elements (or
// into content that other rules then show).
//
// Contract: a rule receives an element of its own type, the engine and the
// style chain in force at the element; it returns content or the
// diagnostics of the first step that failed, never a partial result, and
// never changes the element. Warnings go to the engine's sink. Rules keep
// no state and may run on any thread. A block-level element comes back as
// its HTML element inside a block wrapper (a block with only its body set);
// the HTML element then carries the shown element's span. An inline
// element comes back as its HTML element without a span of its own.
// `html_show_rules()` lists the rules with the HTML target in registration
// order; the compile pipeline enters them into the show-rule registry.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "orvel-library/foundations/native_show_rules.h"

namespace orvel::html {

using library::EngineContext;
using library::SourceResult;
using library::StyleChain;
using library::Value;

std::span<const library::NativeShowRule> html_show_rules();

#define ORVEL_HTML_RULE(name) \
  SourceResult<Value> html_show_rule_##name(const Value& elem, EngineContext& engine, StyleChain styles)

ORVEL_HTML_RULE(par);
ORVEL_HTML_RULE(strong);
ORVEL_HTML_RULE(emph);
ORVEL_HTML_RULE(list);
ORVEL_HTML_RULE(enum);
ORVEL_HTML_RULE(terms);
ORVEL_HTML_RULE(link);
ORVEL_HTML_RULE(direct_link);
ORVEL_HTML_RULE(divider);
ORVEL_HTML_RULE(title);
ORVEL_HTML_RULE(heading);
ORVEL_HTML_RULE(footnote_marker);
ORVEL_HTML_RULE(ref);
ORVEL_HTML_RULE(csl_light);
ORVEL_HTML_RULE(csl_indent);
ORVEL_HTML_RULE(cell);
ORVEL_HTML_RULE(sub);
ORVEL_HTML_RULE(super);
ORVEL_HTML_RULE(underline);
ORVEL_HTML_RULE(overline);
ORVEL_HTML_RULE(strike);
ORVEL_HTML_RULE(highlight);
ORVEL_HTML_RULE(smallcaps);
ORVEL_HTML_RULE(raw);
ORVEL_HTML_RULE(line);
ORVEL_HTML_RULE(image);
ORVEL_HTML_RULE(equation);
ORVEL_HTML_RULE(outline);
ORVEL_HTML_RULE(outline_entry);
ORVEL_HTML_RULE(footnote);
ORVEL_HTML_RULE(footnote_container);
ORVEL_HTML_RULE(footnote_entry);
ORVEL_HTML_RULE(bibliography);
ORVEL_HTML_RULE(cite_group);
ORVEL_HTML_RULE(table);
ORVEL_HTML_RULE(figure);
ORVEL_HTML_RULE(caption);
ORVEL_HTML_RULE(quote);

#undef ORVEL_HTML_RULE

// The building blocks the rules share.

// `html` inside a block wrapper; the HTML element takes `span`, the wrapper
// none.
Value html_block_wrapper(Value html, library::SpanBits span);
// `content` styled with the ARIA role its HTML element is to get: the role
// property goes in front of an existing styled element's entries (copied
// first when shared), other content is wrapped.
Value html_style_role(Value content, std::string_view role);
// An image's natural size as its `width` or `height` attribute: the
// nearest integer, halves away from zero, saturated; NaN is 0.
int64_t html_natural_size(double size);

}  // namespace orvel::html
