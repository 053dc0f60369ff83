/*
 * Builds the align element and its style properties from arguments, and resolves an alignment from
 * a style chain. construct and set both take the alignment out of the arguments with
 * args_find_alignment; set stores it as a property of field 0, and style_get_alignment later
 * merges such properties from the innermost outwards.
 */
#include "orvel-library/layout/align_elem.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<AlignElem>();

// Takes the first unnamed alignment wherever it stands, skipping named arguments. Removing it
// shifts the later items, which does no harm because the loop ends there; a second alignment stays
// in the arguments.
std::optional<Alignment> args_find_alignment(Args& args) {
  for (size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name) continue;
    if (auto a = alignment_from_value(args.items[i].value)) {
      args.items.remove(i);
      return a;
    }
  }
  return std::nullopt;
}

HintedResult<VerticalAlignment> valign_from_alignment(Alignment a) {
  if (a.kind == Alignment::Kind::V) return a.v;
  return support::err(
      hinted(Str("expected `top`, `horizon`, or `bottom`, found " + alignment_repr(a))));
}

SourceResult<Value> AlignElem::construct(EngineContext&, Args& args) {
  AlignElem e;
  // Taken out before the body is read, so the alignment may stand before or after the body.
  e.alignment = args_find_alignment(args);
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> AlignElem::set(EngineContext&, Args& args) {
  Styles out;
  // Without an alignment the styles stay empty, and outer settings are left as they were.
  if (auto a = args_find_alignment(args))
    out.push_back(make_property<Alignment>(element_record<AlignElem>(), 0, *a, args.span));
  return out;
}

Alignment style_get_alignment(const StyleChain& chain, const ElementRecord& element,
                              uint8_t field, Alignment fallback) {
  // Folding inner over outer keeps the innermost part of each axis, so the
  // walk gathers the two parts separately and stops once both are known.
  HorizontalAlignment h{};
  VerticalAlignment v{};
  bool has_h = false, has_v = false;
  // With `right` innermost and `left + top` outside it, the first step sets h to right and the
  // second adds v as top but leaves h alone. Returning false then ends the walk.
  chain.for_each_match(&element, field, [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<Alignment>::id())
      style_value_type_mismatch(element, field, pv);
    const Alignment& outer = *static_cast<const Alignment*>(pv.as_opaque());
    if (!has_h && outer.kind != Alignment::Kind::V) h = outer.h, has_h = true;
    if (!has_v && outer.kind != Alignment::Kind::H) v = outer.v, has_v = true;
    return !(has_h && has_v);
  });
  // The fallback counts for each axis separately: it is used whole if nothing matched, otherwise
  // just for the axis still open. If that axis is open in the fallback too, the result has one
  // axis.
  if (!has_h && !has_v) return fallback;
  if (!has_h && fallback.kind != Alignment::Kind::V) h = fallback.h, has_h = true;
  if (!has_v && fallback.kind != Alignment::Kind::H) v = fallback.v, has_v = true;
  if (has_h && has_v) return Alignment::both(h, v);
  return has_h ? Alignment::horizontal(h) : Alignment::vertical(v);
}

}  // namespace orvel::library
