/*
 * Resolves fractions and binomials. The style picks one of three forms: a vertical fraction uses
 * the builder that binomials share, a skewed one becomes a component of its own, and a horizontal
 * one adds its numerator, slash and denominator to `ctx.entries` separately. Nested parts are
 * resolved before anything is appended, so an error returns without a partial fraction. Smaller
 * and cramped styles are laid over the surrounding chain in the arena, while slashes and
 * parentheses use the surrounding styles.
 */
#include <memory>

#include "compound.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/frac.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/properties.h"

namespace orvel::library::math {

namespace {

// Asks a glyph component to grow vertically to its reference, and never
// horizontally.
void request_vertical(MathIrItem& item, StretchTarget target, double short_fall) {
  // An item that didn't resolve to a glyph is left as it is.
  MathComponent* c = item.as_component();
  if (!c || c->kind.kind() != MathIrKind::Kind::Glyph) return;
  GlyphItem& g = c->kind.glyph();
  g.v_stretch = StretchRequest::plain(target, short_fall);
  g.h_stretch = StretchRequest{};
}

SourceResult<void> skewed_fraction(MathResolveContext& ctx, const FracElem& frac,
                                   const Value& elem, const StyleChain& styles) {
  Styles num_list;
  num_list.push_back(smaller_math_size_style(styles));
  Styles denom_list;
  denom_list.push_back(smaller_math_size_style(styles));
  // The denominator alone is cramped; both parts take the smaller size.
  denom_list.push_back(cramped_math_style());
  LW_TRY(MathIrItem num, resolve_to_item(ctx, frac.num.v, ctx.arena.extend(styles, std::move(num_list))));
  LW_TRY(MathIrItem denom,
         resolve_to_item(ctx, frac.denom.v, ctx.arena.extend(styles, std::move(denom_list))));
  LW_TRY(MathIrItem slash, resolve_to_item(ctx, symbol_content(ctx, "\u2044", elem.span()), styles));
  // Asks for the full reference height, less up to 0.1em.
  request_vertical(slash, {1.0, 0}, 0.1);
  auto payload = std::make_unique<SkewedFractionItem>(
      SkewedFractionItem{std::move(num), std::move(denom), std::move(slash)});
  ctx.entries.emplace_back(
      make_component(styles, std::nullopt, elem.span(), MathIrKind(std::move(payload))));
  return {};
}

// A part whose grouping parentheses the parser removed gets them back: in a
// horizontal fraction they still show the grouping.
SourceResult<MathIrItem> horizontal_part(MathResolveContext& ctx, const Value& part,
                                         bool deparenthesized, const StyleChain& styles) {
  // The part kept its form in the source, so there is nothing to give back.
  if (!deparenthesized) return resolve_to_item(ctx, part, styles);
  // For `(a + b)/c` the numerator arrives as `a + b` and is wrapped again. The wrapped value goes
  // into the arena because resolved items can point back at their content, as an HTML element's
  // payload does.
  const Value& wrapped = ctx.arena.store(wrap_in_delimiters(part, U'(', U')', std::nullopt));
  return resolve_to_item(ctx, wrapped, styles);
}

SourceResult<void> horizontal_fraction(MathResolveContext& ctx, const FracElem& frac,
                                       const Value& elem, const StyleChain& styles) {
  // Both parts keep the surrounding styles; nothing shrinks in this form.
  LW_TRY(MathIrItem num,
         horizontal_part(ctx, frac.num.v, frac_num_deparenthesized(frac, styles), styles));
  LW_TRY(MathIrItem slash, resolve_to_item(ctx, symbol_content(ctx, "/", elem.span()), styles));
  LW_TRY(MathIrItem denom,
         horizontal_part(ctx, frac.denom.v, frac_denom_deparenthesized(frac, styles), styles));
  if (MathComponent* c = slash.as_component()) {
    // A binary class, but without the operator spacing around it.
    c->cls = MathClass::Binary;
    // The glyph has its own class, which must agree with the component's.
    if (c->kind.kind() == MathIrKind::Kind::Glyph) c->kind.glyph().cls = MathClass::Binary;
    // Zero is a set value, unlike an empty one, and so replaces the spacing the class would bring.
    // Spacing already set on the slash is kept.
    if (!c->lspace) c->lspace = 0.0;
    if (!c->rspace) c->rspace = 0.0;
  }
  // Added as three entries, the parts join the surrounding run instead of forming one closed
  // component.
  ctx.entries.emplace_back(std::move(num));
  ctx.entries.emplace_back(std::move(slash));
  ctx.entries.emplace_back(std::move(denom));
  return {};
}

}  // namespace

SourceResult<void> build_fraction(MathResolveContext& ctx, const StyleChain& styles,
                                  const Value& num, std::span<const ContentValue> denoms,
                                  bool binomial, SpanBits span) {
  // Two separate lists are needed, as only the denominator gets the cramped style.
  Styles num_list;
  num_list.push_back(smaller_math_size_style(styles));
  Styles denom_list;
  denom_list.push_back(smaller_math_size_style(styles));
  denom_list.push_back(cramped_math_style());
  const StyleChain& num_chain = ctx.arena.extend(styles, std::move(num_list));
  const StyleChain& denom_chain = ctx.arena.extend(styles, std::move(denom_list));

  LW_TRY(MathIrItem num_item, resolve_to_item(ctx, num, num_chain));

  EcoVec<Value> parts;
  // Commas go between the parts but not after the last: three denominators give five parts.
  for (size_t i = 0; i < denoms.size(); ++i) {
    if (i > 0) parts.push_back(symbol_content(ctx, ",", span));
    parts.push_back(denoms[i].v);
  }
  // No denominators give empty content, a single one is used without a sequence around it, and
  // several are joined into one. The latter two are stored in the arena so the reference stays
  // valid.
  const Value& denom = parts.empty()     ? empty_content()
                       : parts.size() == 1 ? ctx.arena.store(parts[0])
                                           : ctx.arena.store(content_sequence(std::move(parts)));
  LW_TRY(MathIrItem denom_item, resolve_to_item(ctx, denom, denom_chain));

  // The 0.1 is the space at the sides in em. A binomial has no rule.
  auto payload = std::make_unique<FractionItem>(
      FractionItem{std::move(num_item), std::move(denom_item), 0.1, !binomial});
  MathIrItem fraction = make_component(styles, std::nullopt, span, MathIrKind(std::move(payload)));
  // A plain fraction is finished here; what follows is for binomials.
  if (!binomial) {
    ctx.entries.emplace_back(std::move(fraction));
    return {};
  }

  // The parentheses take the surrounding size, not the smaller one. Clearing
  // the horizontal request is all a reset of it would mean.
  LW_TRY(MathIrItem open, resolve_to_item(ctx, symbol_content(ctx, "(", span), styles));
  LW_TRY(MathIrItem close, resolve_to_item(ctx, symbol_content(ctx, ")", span), styles));
  // Both parentheses get the same request, so they are asked to reach the same height around the
  // fraction.
  request_vertical(open, {1.0, 0}, 0.1);
  request_vertical(close, {1.0, 0}, 0.1);
  // Built directly rather than through `resolve_lr`, so `from_lr` isn't set here. An `lr` around
  // the binomial still finds this fence and replaces the requests of its parentheses.
  auto fenced = std::make_unique<FencedItem>();
  fenced->open.emplace(std::move(open));
  fenced->close.emplace(std::move(close));
  fenced->body.emplace(std::move(fraction));
  ctx.entries.emplace_back(make_component(styles, std::nullopt, span, MathIrKind(std::move(fenced))));
  return {};
}

SourceResult<void> resolve_frac(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles) {
  const FracElem& frac = static_cast<const FracElem&>(*elem.as_content().header);
  // An unset style means vertical, which leaves the switch and uses the shared builder.
  switch (field_get_or_style<&FracElem::style>(frac, styles).value_or(FracStyle::Vertical)) {
    case FracStyle::Skewed: return skewed_fraction(ctx, frac, elem, styles);
    case FracStyle::Horizontal: return horizontal_fraction(ctx, frac, elem, styles);
    case FracStyle::Vertical: break;
  }
  // Views the one denominator in place as a list of length 1, the shape the builder takes for
  // binomials.
  return build_fraction(ctx, styles, frac.num.v, std::span<const ContentValue>(&frac.denom, 1),
                        false, elem.span());
}

SourceResult<void> resolve_binom(MathResolveContext& ctx, const Value& elem,
                                 const StyleChain& styles) {
  const BinomElem& binom = static_cast<const BinomElem&>(*elem.as_content().header);
  // `lower` can hold several values; the builder joins them with commas.
  return build_fraction(ctx, styles, binom.upper.v, binom.lower, true, elem.span());
}

}  // namespace orvel::library::math
