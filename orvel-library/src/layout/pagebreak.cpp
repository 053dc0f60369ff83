/*
 * Converts page parity to and from values, hashes page breaks, resolves their boundary flag and
 * supplies two ready-made breaks. Those two are built on first use and shared from then on, so
 * callers get a reference to one and the same value.
 */
#include "orvel-library/layout/pagebreak.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

template const ElementRecord& element_record<PagebreakElem>();
template const ElementRecord& element_record<FlushElem>();

// `none` becomes the empty parity, and the two words must match exactly; anything else fails with
// the accepted values listed.
HintedResult<OptionalParity> Cast<OptionalParity>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalParity();
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "even") return OptionalParity(PageParity::Even);
    if (v.as_str().view() == "odd") return OptionalParity(PageParity::Odd);
  }
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<OptionalParity>::describe() {
  return CastInfo::value(Value::str(Str("even")), "Next page will be an even page.") +
         CastInfo::value(Value::str(Str("odd")), "Next page will be an odd page.") +
         CastInfo::of(ValueKind::None);
}

Value FieldType<OptionalParity>::to_value(const OptionalParity& v) {
  if (!v) return Value::none();
  return Value::str(Str(*v == PageParity::Even ? "even" : "odd"));
}

void PagebreakElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<PagebreakElem>(c, h, std::make_index_sequence<2>{});
  // The generic hash covers fields 0 and 1 only, so the boundary is added by hand. Presence is
  // written before the value, which keeps unset (0), false (1, 0) and true (1, 1) apart.
  const auto& boundary = static_cast<const PagebreakElem&>(c).boundary;
  h.write_len(boundary ? 1 : 0);
  if (boundary) h.write_u8(*boundary ? 1 : 0);
}

// The element's own flag wins, even when it is false; then comes the style chain, then false.
bool pagebreak_boundary_get_or_style(const PagebreakElem& e, const StyleChain& chain) {
  if (e.boundary) return *e.boundary;
  const bool* styled = style_find_typed<bool>(chain, element_record<PagebreakElem>(),
                                              PagebreakElem::kBoundaryField);
  return styled ? *styled : false;
}

const Value& shared_weak_pagebreak() {
  static const Value shared = [] {
    PagebreakElem e;
    e.weak = true;
    return make_content(std::move(e));
  }();
  return shared;
}

const Value& shared_boundary_pagebreak() {
  static const Value shared = [] {
    PagebreakElem e;
    e.weak = true;
    e.boundary = true;
    return make_content(std::move(e));
  }();
  return shared;
}

}  // namespace orvel::library
