// The layouts of the compound math constructs, one per item kind: each lays
// its children out through the context and appends its result (one frame
// fragment, or the fragments of a delimited group) with `push_fragment`.
// `MathContext::layout_item` dispatches the kinds here.
//
//   LW_TRY_VOID(layout_fraction(component.kind.fraction(), ctx, component.styles, component));
//
// Contract: `styles` is the component's own chain and `header` its header
// (size, class, span, cramped). A routine returns the first error of a
// child's layout and then leaves what it pushed for the caller to drop;
// otherwise it may update the payload's caches (a delimited group's
// measured height) and requests, never its structure.
#pragma once

#include "orvel-layout/math/context.h"
#include "orvel-library/math/header.h"
#include "orvel-library/math/ir/item.h"

namespace orvel::layout::math {

using library::math::MathHeader;

library::SourceResult<void> layout_radical(library::math::RadicalItem& payload, MathContext& ctx,
                                           const library::StyleChain& styles,
                                           const MathHeader& header);
library::SourceResult<void> layout_fenced(library::math::FencedItem& payload, MathContext& ctx,
                                          const library::StyleChain& styles,
                                          const MathHeader& header);
library::SourceResult<void> layout_fraction(library::math::FractionItem& payload,
                                            MathContext& ctx, const library::StyleChain& styles,
                                            const MathHeader& header);
library::SourceResult<void> layout_skewed_fraction(library::math::SkewedFractionItem& payload,
                                                   MathContext& ctx,
                                                   const library::StyleChain& styles,
                                                   const MathHeader& header);
library::SourceResult<void> layout_table(library::math::TableItem& payload, MathContext& ctx,
                                         const library::StyleChain& styles,
                                         const MathHeader& header);
library::SourceResult<void> layout_scripts(library::math::ScriptsItem& payload, MathContext& ctx,
                                           const library::StyleChain& styles,
                                           const MathHeader& header);
library::SourceResult<void> layout_accent(library::math::AccentItem& payload, MathContext& ctx,
                                          const library::StyleChain& styles,
                                          const MathHeader& header);
library::SourceResult<void> layout_cancel(library::math::CancelItem& payload, MathContext& ctx,
                                          const library::StyleChain& styles,
                                          const MathHeader& header);
library::SourceResult<void> layout_line(library::math::LineItem& payload, MathContext& ctx,
                                        const library::StyleChain& styles,
                                        const MathHeader& header);
library::SourceResult<void> layout_primes(library::math::PrimesItem& payload, MathContext& ctx,
                                          const library::StyleChain& styles,
                                          const MathHeader& header);

}  // namespace orvel::layout::math
