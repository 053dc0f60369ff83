#include "orvel-library/layout/align_elem.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<AlignElem>();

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
  e.alignment = args_find_alignment(args);
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

SourceResult<Styles> AlignElem::set(EngineContext&, Args& args) {
  Styles out;
  if (auto a = args_find_alignment(args))
    out.push_back(make_property<Alignment>(element_record<AlignElem>(), 0, *a, args.span));
  return out;
}

Alignment style_get_alignment(const StyleChain& chain, const ElementRecord& element,
                              uint8_t field, Alignment fallback) {
  std::optional<Alignment> acc;
  chain.for_each_match(&element, field, [&](const PropertyValue& pv) {
    if (pv.type_id() != TypedProperty<Alignment>::id())
      style_value_type_mismatch(element, field, pv);
    Alignment outer = *static_cast<const Alignment*>(pv.as_opaque());
    acc = acc ? alignment_fold(*acc, outer) : outer;
    // A value with both parts is complete: outer settings no longer change it.
    return acc->kind != Alignment::Kind::Both;
  });
  return acc ? alignment_fold(*acc, fallback) : fallback;
}

}  // namespace orvel::library
