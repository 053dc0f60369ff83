/*
 * Turns underlines and the bracket-like marks above or below a formula into items of the math
 * layout tree. resolve_underover is the entry point: it picks the mark and its side from the
 * element's record, then hands over to the underline path or, through bracket_mark, to
 * build_underover. Both paths first resolve the body and end by appending one finished entry to
 * ctx.entries, so the result travels through the context and the return value carries only errors.
 */
#include <memory>
#include <string>

#include "compound.h"
#include "orvel-library/math/ir/scripts.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/math/underover.h"
#include "orvel-utils/utf8.h"

namespace orvel::library::math {

namespace {

SourceResult<void> resolve_underline(MathResolveContext& ctx, const Value& elem,
                                     const StyleChain& styles) {
  const UnderlineElem& line = static_cast<const UnderlineElem&>(*elem.as_content().header);
  LW_TRY(MathIrItem body, resolve_to_item(ctx, line.body.v, styles));
  // The class is read before body is moved into the line, so that the underlined formula keeps the
  // class of what it wraps.
  std::optional<MathClass> cls = class_of_wrapped(body);
  ctx.entries.emplace_back(make_component(
      styles, cls, elem.span(), MathIrKind(std::make_unique<LineItem>(LineItem{std::move(body), true}))));
  return {};
}

template <BracketMark K>
SourceResult<void> bracket_mark(MathResolveContext& ctx, const Value& elem,
                                const StyleChain& styles, char32_t c, bool under) {
  using E = BracketMarkElem<K>;
  const E& mark = static_cast<const E&>(*elem.as_content().header);
  OptionalContent annotation =
      field_get_or_style<&E::annotation>(mark, styles).value_or(OptionalContent{});
  // The annotation is a local copy, so it is stored in the arena to give the pointer a target that
  // doesn't end with this call. Null means there is no annotation.
  const Value* given = annotation ? &ctx.arena.store(annotation->v) : nullptr;
  return build_underover(ctx, styles, mark.body.v, given, c, under, elem.span());
}

}  // namespace

SourceResult<void> build_underover(MathResolveContext& ctx, const StyleChain& styles,
                                   const Value& body, const Value* annotation, char32_t c,
                                   bool under, SpanBits span) {
  LW_TRY(MathIrItem base, resolve_to_item(ctx, body, styles));
  std::string text;
  utils::append_utf8(text, c);
  LW_TRY(MathIrItem mark, resolve_to_item(ctx, symbol_content(ctx, text, span), styles));
  if (MathComponent* m = mark.as_component()) {
    m->cls = MathClass::Diacritic;
    // A glyph is asked to stretch horizontally at a ratio of 1.0 and its vertical request is
    // reset; a mark that resolved to another kind of component only gets the class.
    if (m->kind.kind() == MathIrKind::Kind::Glyph) {
      m->kind.glyph().h_stretch = StretchRequest::plain({1.0, 0}, 0);
      m->kind.glyph().v_stretch = StretchRequest{};
    }
  }
  std::optional<MathClass> cls = class_of_wrapped(base);
  // The accent may be wider than the base: the frame grows to hold it.
  MathIrItem accent = make_component(
      styles, cls, kDetachedSpan,
      MathIrKind(std::make_unique<AccentItem>(AccentItem{std::move(base), std::move(mark), under, false, true})));
  if (!annotation) {
    ctx.entries.emplace_back(std::move(accent));
    return {};
  }

  // The note is set at script size, so Display or Text becomes Script, and Script becomes
  // ScriptScript. Below the base it is cramped as well.
  Styles list;
  list.push_back(script_math_size_style(styles));
  if (under) list.push_back(cramped_math_style());
  LW_TRY(MathIrItem note, resolve_to_item(ctx, *annotation, ctx.arena.extend(styles, std::move(list))));
  std::array<std::optional<MathIrItem>, 6> slots;
  // Slot 1 takes a note below and slot 0 a note above. The note attaches to the accent as a whole,
  // so it ends up beyond the mark.
  slots[under ? 1 : 0].emplace(std::move(note));
  ctx.entries.emplace_back(build_scripts(std::move(accent), std::move(slots), styles));
  return {};
}

SourceResult<void> resolve_underover(MathResolveContext& ctx, const Value& elem,
                                     const StyleChain& styles) {
  const ElementRecord* record = elem.as_content().elem;
  if (record == &element_record<UnderlineElem>()) return resolve_underline(ctx, elem, styles);
  if (record == &element_record<UnderbraceElem>())
    return bracket_mark<BracketMark::Underbrace>(ctx, elem, styles, U'\u23DF', true);
  if (record == &element_record<OverbraceElem>())
    return bracket_mark<BracketMark::Overbrace>(ctx, elem, styles, U'\u23DE', false);
  if (record == &element_record<UnderbracketElem>())
    return bracket_mark<BracketMark::Underbracket>(ctx, elem, styles, U'\u23B5', true);
  if (record == &element_record<OverbracketElem>())
    return bracket_mark<BracketMark::Overbracket>(ctx, elem, styles, U'\u23B4', false);
  if (record == &element_record<UnderparenElem>())
    return bracket_mark<BracketMark::Underparen>(ctx, elem, styles, U'\u23DD', true);
  if (record == &element_record<OverparenElem>())
    return bracket_mark<BracketMark::Overparen>(ctx, elem, styles, U'\u23DC', false);
  if (record == &element_record<UndershellElem>())
    return bracket_mark<BracketMark::Undershell>(ctx, elem, styles, U'\u23E1', true);
  // Every record not matched above ends here as an overshell, so a new element sent to this
  // function needs its own branch before this line.
  return bracket_mark<BracketMark::Overshell>(ctx, elem, styles, U'\u23E0', false);
}

}  // namespace orvel::library::math
