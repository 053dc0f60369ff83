// Bullet and numbered lists: their layout block, with the spacing of a
// tight list attached in front.
#include "orvel-layout/lists/lists.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

// E must be the type elem really holds, since as<E> casts without a check, and layout must be the
// routine for that same type.
template <class E>
Value list_block(const Value& elem, const StyleChain& styles, lib::BlockMultiFn layout) {
  const auto& list = as<E>(elem);
  Value block = block_of_multi(elem, layout);
  block.set_span(elem.span());
  // A list with tight set neither on itself nor by a style counts as tight; a wide one gets no
  // spacing in front.
  if (!lib::field_get_or_style<&E::tight>(list, styles).value_or(true)) return block;
  const auto spacing = lib::field_get_or_style<&E::spacing>(list, styles);
  // Both a missing value and auto (no custom length) fall back to the paragraph leading: spacing
  // 1em gives 1em, auto gives the leading.
  const lib::Length amount = spacing && spacing->custom ? *spacing->custom
                                                        : chain_get<&lib::ParElem::leading>(styles);
  return lib::join_content(attached_spacing(amount), std::move(block));
}

}  // namespace

SourceResult<Value> paged_show_rule_list(const Value& elem, EngineContext&, StyleChain styles) {
  return list_block<lib::ListElem>(elem, styles, &lay_out_list);
}

SourceResult<Value> paged_show_rule_enum(const Value& elem, EngineContext&, StyleChain styles) {
  return list_block<lib::EnumElem>(elem, styles, &lay_out_enum);
}

}  // namespace orvel::layout
