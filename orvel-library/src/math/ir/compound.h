// The resolvers of compound, grid and small math elements that build their
// items themselves, and the builders they share.
#pragma once

#include <span>
#include <string_view>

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

// A one-character symbol with `span`, kept in the arena.
const Value& symbol_content(MathResolveContext& ctx, std::string_view text, SpanBits span);

// Appends a vertical fraction, or for a binomial the fraction without rule
// inside parentheses that grow to it; the denominators are joined by commas.
SourceResult<void> build_fraction(MathResolveContext& ctx, const StyleChain& styles,
                                  const Value& num, std::span<const ContentValue> denoms,
                                  bool binomial, SpanBits span);

// Appends a `Fenced` around a grid's table, its delimiters asked to grow a
// little past the table; with neither delimiter it is still a `Fenced`.
SourceResult<void> fence_item(MathResolveContext& ctx, const StyleChain& styles, MathIrItem body,
                              std::optional<char32_t> open, std::optional<char32_t> close,
                              SpanBits span);

// Appends an `Accent` of the stretching mark `c` under or over `body`, in a
// `Scripts` that carries `annotation` on the same side when there is one.
SourceResult<void> build_underover(MathResolveContext& ctx, const StyleChain& styles,
                                   const Value& body, const Value* annotation, char32_t c,
                                   bool under, SpanBits span);

// A size of 100% and nothing more: the delimiter or accent as the font has it.
inline bool is_default_size(const Rel& r) {
  return r.ratio.v == 1.0 && r.len.abs == 0 && r.len.em == 0;
}

}  // namespace orvel::library::math
