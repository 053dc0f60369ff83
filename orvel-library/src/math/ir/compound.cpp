/*
 * Resolves roots, `mid` and `scripts`, and makes the symbols that other resolvers insert. A root
 * is built as a new component from separately resolved parts, while the other two resolve their
 * body and then adjust the components that came out. Extended style chains and generated symbols
 * are stored in the context's arena, and results go to the end of `ctx.entries`.
 */
#include "compound.h"

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/math/root.h"

namespace orvel::library::math {

namespace {

template <class E>
const E& compound_elem(const Value& v) {
  // The cast is unchecked: `v` must hold an element of type `E`.
  return static_cast<const E&>(*v.as_content().header);
}

}  // namespace

const Value& symbol_content(MathResolveContext& ctx, std::string_view text, SpanBits span) {
  Value symbol = symbol_element_content(text);
  symbol.set_span(span);
  return ctx.arena.store(std::move(symbol));
}

SourceResult<void> resolve_root(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles) {
  const RootElem& root = compound_elem<RootElem>(elem);
  Styles cramped;
  cramped.push_back(cramped_math_style());
  LW_TRY(MathIrItem radicand,
         resolve_to_item(ctx, root.radicand.v, ctx.arena.extend(styles, std::move(cramped))));

  std::optional<MathIrItem> index;
  // An unset index and one set to nothing both end up as no index.
  OptionalContent given = field_get_or_style<&RootElem::index>(root, styles).value_or(OptionalContent{});
  if (given) {
    Styles smallest;
    smallest.push_back(make_property(element_record<EquationElem>(), kEquationMathSize,
                                    MathSize::ScriptScript, kDetachedSpan));
    LW_TRY(MathIrItem item,
           resolve_to_item(ctx, given->v, ctx.arena.extend(styles, std::move(smallest))));
    index.emplace(std::move(item));
  }

  // The sign uses the outer styles, not the radicand's cramped ones. Its short fall is 0, so it
  // must reach the full target, unlike delimiters, which may stay 0.1em below.
  LW_TRY(MathIrItem sign, resolve_to_item(ctx, symbol_content(ctx, "\u221A", elem.span()), styles));
  if (MathComponent* c = sign.as_component(); c && c->kind.kind() == MathIrKind::Kind::Glyph) {
    GlyphItem& g = c->kind.glyph();
    g.v_stretch = StretchRequest::plain({1.0, 0}, 0);
    g.h_stretch = StretchRequest{};
  }

  auto radical = std::make_unique<RadicalItem>(
      RadicalItem{std::move(radicand), std::move(sign), std::move(index)});
  ctx.entries.emplace_back(
      make_component(styles, std::nullopt, elem.span(), MathIrKind(std::move(radical))));
  return {};
}

SourceResult<void> resolve_mid(MathResolveContext& ctx, const Value& elem,
                               const StyleChain& styles) {
  // Entries before this mark belong to earlier siblings and must stay untouched.
  const size_t from = ctx.entries.size();
  LW_TRY_VOID(resolve_math_ir(ctx, compound_elem<MidElem>(elem).body.v, styles));
  for (size_t i = from; i < ctx.entries.size(); ++i) {
    MathComponent* c = ctx.entries[i].as_component();
    if (!c) continue;
    c->cls = MathClass::Relation;
    // `resolve_lr` looks for this state and gives the glyph its delimiters' stretch request.
    if (c->kind.kind() == MathIrKind::Kind::Glyph) c->kind.glyph().mid = MidState::Pending;
  }
  return {};
}

SourceResult<void> resolve_scripts(MathResolveContext& ctx, const Value& elem,
                                   const StyleChain& styles) {
  LW_TRY(MathIrItem item, resolve_to_item(ctx, compound_elem<ScriptsElem>(elem).body.v, styles));
  // Attachments then stay beside the base even in display size.
  if (MathComponent* c = item.as_component()) c->limits = Limits::Never;
  ctx.entries.emplace_back(std::move(item));
  return {};
}

}  // namespace orvel::library::math
