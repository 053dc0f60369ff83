// Small helpers the rule files share: a property of one element field, the
// chain's value of a field without an element at hand, and the element a
// rule was handed, typed.
#pragma once

#include <optional>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/sides.h"
#include "orvel-library/layout/dir.h"

namespace orvel::layout::rules {

using library::Value;

template <class E>
const E& as(const Value& elem) {
  return static_cast<const E&>(*elem.as_content().header);
}

// A style entry setting the field stored in Member (detached span, not from
// a set rule).
template <auto Member, class T>
library::Property field_property(T value) {
  using E = typename library::element_detail::MemberOf<Member>::Elem;
  using V = library::element_detail::ValT<E, library::element_detail::kIndexOf<Member>>;
  library::Property p;
  p.element = &library::element_record<E>();
  p.field = static_cast<uint8_t>(library::element_detail::kIndexOf<Member>);
  p.value = library::Rc<library::PropertyValue>(
      library::make_rc<library::TypedProperty<V>>(V(std::move(value))));
  return p;
}

// The chain's value of the field stored in Member (folded where it folds),
// else its default.
template <auto Member>
auto chain_get(const library::StyleChain& chain) {
  using E = typename library::element_detail::MemberOf<Member>::Elem;
  return *library::element_detail::lookup<E, library::element_detail::kIndexOf<Member>>(chain);
}

// A relative length of an absolute and an em part, no ratio.
inline library::Rel rel_of(double abs, double em = 0) {
  return library::Rel{library::Length{abs, em}, {}};
}

// The weak spacing that ties a tight list to the paragraph before it.
Value attached_spacing(library::Length amount);

// Sides with only the side where lines start in `dir` set to `v`.
library::SidesRel start_side_only(library::Dir dir, library::Rel v);

}  // namespace orvel::layout::rules
