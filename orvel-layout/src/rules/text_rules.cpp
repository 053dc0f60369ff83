// The rules that give the body one more style property.
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/text_elem.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

// The element's own delta wins over the chain's. The result is dereferenced with no fallback, so
// the field must resolve to a value even when nothing sets it.
SourceResult<Value> paged_show_rule_strong(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& strong = as<lib::StrongElem>(elem);
  // The innermost delta, not a sum: summing happens where the weight is read.
  int64_t delta = *lib::field_get_or_style<&lib::StrongElem::delta>(strong, styles);
  return style_weight_delta(strong.body.v, delta);
}

// The chain is not read here: emphasis nested in emphasis simply sets the toggle again on the
// inner body.
SourceResult<Value> paged_show_rule_emph(const Value& elem, EngineContext&, StyleChain) {
  return lib::content_styled(as<lib::EmphElem>(elem).body.v,
                             lib::text_property(lib::text_field::kItalicToggle,
                                                lib::ItalicToggle{true}));
}

SourceResult<Value> paged_show_rule_smallcaps(const Value& elem, EngineContext&,
                                              StyleChain styles) {
  const auto& caps = as<lib::SmallcapsElem>(elem);
  // The mode is resolved against this element's chain first, so the body carries a settled mode.
  return lib::content_styled(
      caps.body.v, lib::text_property(lib::text_field::kSmallcapsMode,
                                      lib::SmallcapsMode{lib::smallcaps_mode(caps, styles)}));
}

namespace {

// K picks both the element type that is read and the kind handed on, so `elem` must hold the
// ShiftElem of that same K.
template <lib::ShiftKind K>
Value shifted(const Value& elem, const StyleChain& styles) {
  using E = lib::ShiftElem<K>;
  const auto& e = as<E>(elem);
  lib::SmartTextSize size =
      lib::field_get_or_style<&E::size>(e, styles).value_or(lib::SmartTextSize::auto_());
  // Stays empty for an automatic size, which keeps "no size given" distinct from a length of zero.
  std::optional<lib::Length> size_len;
  if (size.custom) size_len = size.custom->v;
  return style_script_shift(
      styles, e.body.v, lib::field_get_or_style<&E::typographic>(e, styles).value_or(true),
      lib::field_get_or_style<&E::baseline>(e, styles).value_or(lib::DecoOffset{}).v, size_len,
      K);
}

}  // namespace

SourceResult<Value> paged_show_rule_sub(const Value& elem, EngineContext&, StyleChain styles) {
  return shifted<lib::ShiftKind::Sub>(elem, styles);
}

SourceResult<Value> paged_show_rule_super(const Value& elem, EngineContext&, StyleChain styles) {
  return shifted<lib::ShiftKind::Super>(elem, styles);
}

// The body is returned marked as hidden, not dropped.
SourceResult<Value> paged_show_rule_hide(const Value& elem, EngineContext&, StyleChain) {
  return lib::content_styled(as<lib::HideElem>(elem).body.v,
                             *lib::hide_hidden_property(true).property());
}

SourceResult<Value> paged_show_rule_align(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& align = as<lib::AlignElem>(elem);
  // The alignment in force around this element, used twice below: as the value when the element
  // sets none, and as the source of a missing axis. With left and top in force, an element that
  // sets only right ends up with right and top.
  lib::Alignment outer = lib::style_get_alignment(styles, lib::element_record<lib::AlignElem>(),
                                                  0, lib::AlignElem::default_alignment());
  // A one-axis alignment keeps the other axis of the one in force.
  lib::Alignment folded = lib::alignment_fold(align.alignment.value_or(outer), outer);
  // Stored under the field that `outer` is read from, so an align nested in this body folds onto
  // the result.
  return lib::content_styled(align.body.v, field_property<&lib::AlignElem::alignment>(folded));
}

}  // namespace orvel::layout
