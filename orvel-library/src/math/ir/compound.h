// The resolvers of compound, grid and small math elements that build their
// items themselves. Those not yet built stop resolution with an internal
// error, so an equation using them fails plainly rather than silently.
#pragma once

#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/math/ir/resolve.h"

namespace orvel::library::math {

SourceResult<void> resolve_attach(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_lr(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
// Every style: vertical fractions go to the fraction builder.
SourceResult<void> resolve_frac(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_binom(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_accent(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_stretch(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_root(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_mid(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_scripts(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
SourceResult<void> resolve_cancel(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
// `mat`, `vec` and `cases`.
SourceResult<void> resolve_grid(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
// `underline` and the braces, brackets, parentheses and shells.
SourceResult<void> resolve_underover(MathResolveContext& ctx, const Value& elem, const StyleChain& styles);
// An HTML element with a MathML tag, with the body the tag check found.
SourceResult<void> resolve_html_element(MathResolveContext& ctx, const Value& elem,
                                        const StyleChain& styles, const OptionalContent& body);

// The stop of a resolver not built yet.
DiagList unbuilt_math_resolver(const Value& elem);

}  // namespace orvel::library::math
