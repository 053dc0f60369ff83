/*
 * Resolves a heading's level, number and supplement and supplies the styles, counter steps and
 * outline data that depend on them. derive_fields does the resolving with the full style chain and
 * writes the results into the element. Several later readers receive only the element and look at
 * its own fields or use an empty chain, so they see style-dependent values only after that step.
 */
#include "orvel-library/model/heading.h"

#include <limits>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

template const ElementRecord& element_record<HeadingElem>();

namespace {

using FieldSeq = std::make_index_sequence<element_detail::kFieldCount<HeadingElem>>;

// Unchecked cast: the caller must already know that the element is a heading.
const HeadingElem& heading_of(const ContentRef& elem) {
  return static_cast<const HeadingElem&>(*elem.header);
}

}  // namespace

HintedResult<NonNegativeInt> Cast<NonNegativeInt>::cast(Value v) {
  if (!v.is(ValueKind::Int)) return support::err(cast_mismatch_error(describe(), v));
  // Zero passes and -1 gets its own message; a value that is no integer is reported as a type
  // mismatch above.
  if (v.as_int() < 0) return support::err(hinted(Str("number must be at least zero")));
  return NonNegativeInt{v.as_int()};
}

// Looks for an explicit level on the heading, then in the styles, and otherwise adds offset and
// depth: offset 1 with depth 2 gives level 3.
uint64_t heading_resolved_level(const HeadingElem& heading, const StyleChain& styles) {
  // An own `auto` does not hide a number the chain sets.
  if (heading.level && heading.level->custom) return static_cast<uint64_t>(heading.level->custom->v);
  // The 0 is the position of the level field in the element's field list, so the level has to stay
  // the first field.
  if (auto styled = element_detail::lookup<HeadingElem, 0>(styles); styled && styled->custom)
    return static_cast<uint64_t>(styled->custom->v);
  uint64_t offset = static_cast<uint64_t>(field_get_or_style<&HeadingElem::offset>(heading, styles)->v);
  uint64_t depth = static_cast<uint64_t>(field_get_or_style<&HeadingElem::depth>(heading, styles)->v);
  // Both lie below 2^63, so the unsigned sum is exact; it is a level only
  // while it fits the integers.
  uint64_t sum = offset + depth;
  support::expect(sum != 0, "a heading's depth is at least one");
  // The level is later stored as a signed 64-bit integer, so a larger sum is capped at that type's
  // maximum instead of turning negative.
  return std::min<uint64_t>(sum, std::numeric_limits<int64_t>::max());
}

Counter heading_counter() {
  return Counter(CounterKey::selector(Selector::elem(&element_record<HeadingElem>())));
}

bool heading_bookmarked(const HeadingElem& heading, const StyleChain& styles) {
  SmartBool bookmarked = *field_get_or_style<&HeadingElem::bookmarked>(heading, styles);
  // An automatic setting follows outlined, so a heading left out of the outline also gets no
  // bookmark unless one is asked for.
  if (bookmarked.custom) return *bookmarked.custom;
  return *field_get_or_style<&HeadingElem::outlined>(heading, styles);
}

Styles HeadingElem::show_styles(const ContentRef& elem, const StyleChain& styles) {
  uint64_t level = heading_resolved_level(heading_of(elem), styles);
  // In 10pt text, level 1 is set at 14pt with 18pt above (1.8 / 1.4 em of 14pt) and 7.5pt below.
  // Level 2 is 12pt with 14.4pt above and 7.5pt below. Deeper levels keep the text size and the
  // level 2 spacing.
  double size = level == 1 ? 1.4 : level == 2 ? 1.2 : 1.0;
  // Block spacing in em is measured against the enlarged size, so the
  // divisions keep it at 1.8 or 1.44 em and 0.75 em of the text around.
  auto spacing = [](double em) { return Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, em}, {}})); };
  const ElementRecord& block = element_record<BlockElem>();
  Styles out;
  out.push_back(Style(text_property(text_field::kSize, TextSize{Length{0, size}})));
  out.push_back(Style(text_property(text_field::kWeight, FontWeight{700})));
  out.push_back(make_property(block, field_index<BlockElem>("above"),
                              spacing((level == 1 ? 1.8 : 1.44) / size), kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("below"), spacing(0.75 / size),
                              kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("sticky"), true, kDetachedSpan));
  return out;
}

SourceResult<void> HeadingElem::derive_fields(Value& elem, EngineContext& engine,
                                              const StyleChain& styles) {
  const ContentRef ref = elem.as_content();
  const HeadingElem& heading = heading_of(ref);

  Value supplement;
  // Three cases: auto takes the translated word for a heading, none becomes empty content, and
  // other values go through supplement_resolve, which is given the heading's location and styles
  // as context.
  SmartSupplement given = *field_get_or_style<&HeadingElem::supplement>(heading, styles);
  if (given.v.is(ValueKind::Auto)) {
    Locale locale = text_lang_region_in(styles);
    supplement = text_element_content(Str(translate_cached(locale.lang, locale.region, "heading")));
  } else if (given.v.is(ValueKind::None)) {
    supplement = empty_content();
  } else {
    CallContext context{heading.location, styles};
    LW_TRY(supplement, supplement_resolve(given.v, engine, context, elem));
  }

  // Starting from the stored text means that a heading without numbering or location, or one whose
  // counter fails to display, keeps the numbers it had.
  std::optional<Str> numbers = heading.numbers;
  std::optional<Numbering> numbering = *field_get_or_style<&HeadingElem::numbering>(heading, styles);
  if (numbering && heading.location) {
    // The show rule displays the number again and reports what fails.
    auto shown = counter_display_at(heading_counter(), engine, *heading.location, styles,
                                    *numbering, ref.span);
    if (shown) {
      std::string text;
      content_plain_text(*shown, text);
      numbers = Str(text);
    }
  }
  uint64_t level = heading_resolved_level(heading, styles);

  // heading and ref point into the element as it was, and this call may give elem a new header, so
  // the values are all computed beforehand. The hash kept in the header described the old fields
  // and is cleared before they change.
  HeadingElem& out = static_cast<HeadingElem&>(*make_content_unique(elem));
  out.ContentHeader::hash.clear();
  out.numbers = std::move(numbers);
  out.level = Smart<PositiveInt>::of(PositiveInt{static_cast<int64_t>(level)});
  out.supplement = SmartSupplement{std::move(supplement)};
  return {};
}

std::optional<CounterUpdate> HeadingElem::counter_update(const ContentRef& elem) {
  const HeadingElem& heading = heading_of(elem);
  // Both an unset numbering and one set to none leave the counter alone; styles are not consulted.
  if (!heading.numbering || !*heading.numbering) return std::nullopt;
  // The step is made at the heading's level, so a level 2 heading advances the second number. With
  // an empty chain, a level that came from styles is found only if derive_fields has stored it.
  return CounterUpdate::of_step(heading_resolved_level(heading, StyleChain()));
}

Value HeadingElem::ref_supplement(const ContentRef& elem) {
  const HeadingElem& heading = heading_of(elem);
  // An unset, auto or none supplement gives empty content here; the translated word appears only
  // once derive_fields has put it into the field.
  if (heading.supplement && heading.supplement->v.is(ValueKind::Content))
    return heading.supplement->v;
  return empty_content();
}

Counter HeadingElem::ref_counter(const ContentRef&) { return heading_counter(); }

std::optional<Numbering> HeadingElem::ref_numbering(const ContentRef& elem) {
  const HeadingElem& heading = heading_of(elem);
  // Flattens two layers: an unset field and a field set to none both come back as no numbering.
  if (!heading.numbering) return std::nullopt;
  return *heading.numbering;
}

bool HeadingElem::outline_outlined(const ContentRef& elem) {
  // An unset field counts as outlined.
  return heading_of(elem).outlined.value_or(true);
}

uint64_t HeadingElem::outline_level(const ContentRef& elem) {
  return heading_resolved_level(heading_of(elem), StyleChain());
}

// The outline shows a heading's number bare, without its supplement.
Value HeadingElem::outline_prefix(const ContentRef&, Value numbers) { return numbers; }

Value HeadingElem::outline_body(const ContentRef& elem) { return heading_of(elem).body.v; }

void HeadingElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<HeadingElem>(c, h, FieldSeq{});
  const auto& numbers = static_cast<const HeadingElem&>(c).numbers;
  // numbers is hashed separately after the listed fields. Writing its presence first keeps a
  // missing text apart from an empty one.
  h.write_len(numbers ? 1 : 0);
  if (numbers) h.write_str(*numbers);
}

std::string HeadingElem::debug(const ContentHeader& c) {
  std::string out = element_detail::debug<HeadingElem>(c, FieldSeq{});
  const auto& numbers = static_cast<const HeadingElem&>(c).numbers;
  // The generic text ends in a space and a brace; both are cut so that numbers can be added
  // inside, then put back.
  out.resize(out.size() - 2);  // " }"
  out += ", numbers: ";
  out += numbers ? "Some(" + FieldType<Str>::debug(*numbers) + ")" : "None";
  return out + " }";
}

}  // namespace orvel::library
