/*
 * Gives equations their styling, numbering, references and outline entries, along with the cast
 * for where the number is placed. show_styles supplies the default styles for block or inline
 * math, and derive_fields stores the computed supplement and locale in the element. The reference
 * and outline methods then read those stored fields without looking at a style chain, so values
 * that come from styles have to be in the element by then. Counting and outlining share the test
 * in numbered_block, which keeps them in agreement.
 */
#include "orvel-library/math/equation.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<math::EquationElem>();

HintedResult<math::NumberAlignment> Cast<math::NumberAlignment>::cast(Value v) {
  using math::NumberAlignment;
  // A value that is no alignment at all gets the general mismatch error. An alignment that cannot
  // be reduced to the permitted parts fails further down with the more specific error of that
  // conversion.
  std::optional<Alignment> a = alignment_from_value(v);
  if (!a) return support::err(cast_mismatch_error(describe(), v));
  switch (a->kind) {
    case Alignment::Kind::H: {
      LW_TRY(OuterHAlignment h, outer_halignment_from_alignment(*a));
      return NumberAlignment::horizontal(h);
    }
    case Alignment::Kind::V: {
      LW_TRY(VerticalAlignment y, valign_from_alignment(*a));
      return NumberAlignment::vertical(y);
    }
    case Alignment::Kind::Both: break;
  }
  // The horizontal part alone is reduced, so a failure names only it.
  LW_TRY(OuterHAlignment h, outer_halignment_from_alignment(Alignment::horizontal(a->h)));
  LW_TRY(VerticalAlignment y, valign_from_alignment(Alignment::vertical(a->v)));
  return NumberAlignment::both(h, y);
}

std::string FieldType<math::NumberAlignment>::debug(math::NumberAlignment a) {
  // Both parts are read whatever the kind is, and the switch decides which of them are printed.
  std::string h = FieldType<OuterHAlignment>::debug(a.h());
  // "V(Top)" names the vertical part as the alignments print it.
  std::string v = alignment_debug(Alignment::vertical(a.v())).substr(2);
  // Drops the closing parenthesis left by the substr above: "V(Top)" becomes "Top)" and then
  // "Top".
  v.pop_back();
  switch (a.kind()) {
    case math::NumberAlignment::Kind::H: return "H(" + h + ")";
    case math::NumberAlignment::Kind::V: return "V(" + v + ")";
    case math::NumberAlignment::Kind::Both: break;
  }
  return "Both(" + h + ", " + v + ")";
}

}  // namespace orvel::library

namespace orvel::library::math {

namespace {

using FieldSeq = std::make_index_sequence<element_detail::kFieldCount<EquationElem>>;

// The cast is unchecked, so the caller must pass content that holds an EquationElem.
const EquationElem& equation_of(const ContentRef& elem) {
  return static_cast<const EquationElem&>(*elem.header);
}

bool numbered_block(const EquationElem& eq) {
  // numbering is an optional within an optional: the outer level says whether the field is set,
  // the inner one whether it is a numbering or none. An unset block counts as inline.
  return eq.block.value_or(false) && eq.numbering && eq.numbering->has_value();
}

const FontList& math_font_list() {
  static const FontList list = [] {
    FontList l;
    l.push_back(FontFamily{Str(kMathFontFamily), std::nullopt});
    return l;
  }();
  return list;
}

}  // namespace

Alignment NumberAlignment::to_alignment() const {
  // Converted up front because two of the three cases need it; the vertical case ignores it.
  Alignment h = outer_halignment_to_alignment(this->h());
  switch (kind_) {
    case Kind::H: return h;
    case Kind::V: return Alignment::vertical(v());
    case Kind::Both: break;
  }
  return Alignment::both(h.h, v());
}

Counter equation_counter() {
  return Counter(CounterKey::selector(Selector::elem(&element_record<EquationElem>())));
}

std::optional<Numbering> equation_numbering_in(const StyleChain& chain) {
  // The field is picked by position, so index 1 must remain the numbering if the fields of
  // EquationElem are reordered.
  return *element_detail::lookup<EquationElem, 1>(chain);
}

namespace {

Styles make_show_styles(bool block) {
  Styles out;
  // Block equations are also centred, kept from breaking and stripped of paragraph line numbers.
  // Math size, weight and font are set for both forms, with display size for blocks and text size
  // for inline math.
  if (block) {
    out.push_back(make_property(element_record<AlignElem>(), 0,
                                Alignment::horizontal(HorizontalAlignment::Center),
                                kDetachedSpan));
    out.push_back(make_property(element_record<BlockElem>(), field_index<BlockElem>("breakable"),
                                false, kDetachedSpan));
    out.push_back(make_property(element_record<ParLine>(), 0, std::optional<Numbering>(),
                                kDetachedSpan));
  }
  out.push_back(make_property(element_record<EquationElem>(), kEquationMathSize,
                              block ? MathSize::Display : MathSize::Text, kDetachedSpan));
  out.push_back(Style(text_property(text_field::kWeight, FontWeight{kMathFontWeight})));
  out.push_back(Style(text_property(text_field::kFont, math_font_list())));
  return out;
}

}  // namespace

Styles EquationElem::show_styles(const ContentRef& elem, const StyleChain& styles) {
  // The lists depend on nothing but the block flag and carry detached spans,
  // so each is built once and handed out shared (a caller that changes its
  // copy gets its own).
  static const Styles block_styles = make_show_styles(true);
  static const Styles inline_styles = make_show_styles(false);
  // Unlike numbered_block, this falls back to the style chain when the element does not set the
  // flag itself.
  bool block = *field_get_or_style<&EquationElem::block>(equation_of(elem), styles);
  return block ? block_styles : inline_styles;
}

SourceResult<void> EquationElem::derive_fields(Value& elem, EngineContext& engine,
                                               const StyleChain& styles) {
  const EquationElem& eq = equation_of(elem.as_content());
  SmartSupplement given = *field_get_or_style<&EquationElem::supplement>(eq, styles);
  CallContext context{eq.location, styles};
  // Runs before the element is touched, so an error leaves it unchanged. It also has to come first
  // because eq refers to the content as it was before being made unique.
  LW_TRY(EquationSupplement derived, equation_supplement(given.v, engine, context, elem, styles));
  // The content may be shared, so it is made unique before writing; otherwise other holders would
  // see the new supplement and locale.
  EquationElem& out = static_cast<EquationElem&>(*make_content_unique(elem));
  // The stored hash covers the supplement and locale that are about to change, so it must be
  // dropped.
  out.ContentHeader::hash.clear();
  out.supplement = SmartSupplement{std::move(derived.supplement)};
  out.locale = std::move(derived.locale);
  return {};
}

std::optional<CounterUpdate> EquationElem::counter_update(const ContentRef& elem) {
  // Other equations return no update, so they do not use up a number: a numbered block, an inline
  // equation and another numbered block count as 1 and 2.
  if (!numbered_block(equation_of(elem))) return std::nullopt;
  return CounterUpdate::of_step(1);
}

Value EquationElem::ref_supplement(const ContentRef& elem) {
  const EquationElem& eq = equation_of(elem);
  // A supplement that is unset or not yet content, such as a function, reads as empty.
  if (eq.supplement && eq.supplement->v.is(ValueKind::Content)) return eq.supplement->v;
  return empty_content();
}

Counter EquationElem::ref_counter(const ContentRef&) { return equation_counter(); }

std::optional<Numbering> EquationElem::ref_numbering(const ContentRef& elem) {
  const EquationElem& eq = equation_of(elem);
  if (!eq.numbering) return std::nullopt;
  return *eq.numbering;
}

bool EquationElem::outline_outlined(const ContentRef& elem) {
  return numbered_block(equation_of(elem));
}

uint64_t EquationElem::outline_level(const ContentRef&) { return 1; }

// Joins supplement and number with a no-break space so that a line cannot break between them. An
// empty sequence counts as no supplement and gives the number alone, without a leading space.
Value EquationElem::outline_prefix(const ContentRef& elem, Value numbers) {
  Value supplement = ref_supplement(elem);
  const ContentRef s = supplement.as_content();
  if (is_sequence(supplement) && static_cast<const SequenceElem&>(*s.header).children.items.empty())
    return numbers;
  Value out = join_content(std::move(supplement), text_element_content(Str("\u00A0")));
  return join_content(std::move(out), std::move(numbers));
}

Value EquationElem::outline_body(const ContentRef&) { return empty_content(); }

void EquationElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<EquationElem>(c, h, FieldSeq{});
  // The locale is kept outside the field list, so the generic hash does not cover it and it is
  // added by hand. The presence marker separates a missing locale from a present one.
  const auto& locale = static_cast<const EquationElem&>(c).locale;
  h.write_len(locale ? 1 : 0);
  if (locale) {
    FieldType<Lang>::hash(h, locale->lang);
    FieldType<OptRegion>::hash(h, locale->region);
  }
}

std::string EquationElem::debug(const ContentHeader& c) {
  std::string out = element_detail::debug<EquationElem>(c, FieldSeq{});
  const auto& locale = static_cast<const EquationElem&>(c).locale;
  // The generic text must end in these two characters; they are cut off to make room for the
  // locale and put back at the end.
  out.resize(out.size() - 2);  // " }"
  out += ", locale: ";
  if (locale) {
    out += "Some(Locale { lang: " + FieldType<Lang>::debug(locale->lang) +
           ", region: " + FieldType<OptRegion>::debug(locale->region) + " })";
  } else {
    out += "None";
  }
  return out + " }";
}

}  // namespace orvel::library::math
