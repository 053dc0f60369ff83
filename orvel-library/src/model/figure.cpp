/*
 * Implements figures and captions: the conversion of their field values, the fields derived from
 * body and styles, and what counters, references and outlines read from them.
 * FigureElem::derive_fields ties these together by settling the kind, resolving the supplement,
 * building the counter for that kind and handing the results to the caption along with the
 * figure's location. caption_realize_body can then assemble the full caption text from the caption
 * alone. The reference and outline methods work on the stored fields and use defaults where one is
 * unset.
 */
#include "orvel-library/model/figure.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/find_first.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<FigureElem>();
template const ElementRecord& element_record<FigureCaption>();

namespace {

// The cast is unchecked, so callers must pass figure content.
const FigureElem& figure_of(const ContentRef& elem) {
  return static_cast<const FigureElem&>(*elem.header);
}

// As unchecked as figure_of: the value must be caption content, which is_caption can test.
const FigureCaption& caption_of(const Value& v) {
  return static_cast<const FigureCaption&>(*v.as_content().header);
}

bool is_caption(const Value& v) {
  return v.is(ValueKind::Content) && v.as_content().elem == &element_record<FigureCaption>();
}

// outline_prefix and caption_realize_body use this to leave out the space that would otherwise
// follow an empty supplement.
bool is_empty_sequence(const Value& v) {
  if (!is_sequence(v)) return false;
  return static_cast<const SequenceElem&>(*v.as_content().header).children.items.empty();
}

void hash_locale(DynHasher& h, const Locale& l) {
  h.write_str(l.lang.text());
  // The presence byte keeps a locale without a region distinct from one that has a region.
  h.write_u8(l.region ? 1 : 0);
  if (l.region) h.write_str(l.region->text());
}

// The kind a figure without one takes from its body: that of the first
// image, table or raw element, else the image kind.
FigureKind kind_of_body(const Value& body) {
  // Built on the first call and then shared, as the selector does not depend on the body.
  static const Selector any_body_kind = Selector::can(Capability::FigureBodyKind);
  if (auto found = content_find_first(body, any_body_kind))
    return FigureKind::of_elem(found->as_content().elem);
  return FigureKind::of_elem(&element_record<ImageElem>());
}

// What a supplement function is called with: for an element kind the first
// element of that kind in the body (the body itself first), else the body.
Value supplement_argument(const FigureKind& kind, const Value& body) {
  if (!kind.elem) return body;
  auto found = content_find_first(body, Selector::elem(kind.elem));
  return found ? std::move(*found) : body;
}

// The supplement as it is stored: content, or nothing for none.
SourceResult<std::optional<Value>> figure_supplement(const FigureElem& fig, const Value& elem,
                                                     const FigureKind& kind, bool numbered,
                                                     EngineContext& engine,
                                                     const StyleChain& styles) {
  SmartSupplement given = *field_get_or_style<&FigureElem::supplement>(fig, styles);
  // Nothing is not the same as empty content: without a supplement caption_realize_body shows only
  // the caption's body, while an empty one drops just the word and keeps the number.
  if (given.v.is(ValueKind::None)) return std::optional<Value>();
  if (given.v.is(ValueKind::Auto)) {
    // A kind given by name has no element, and an element may come without a local_name function.
    // Both cases go on to the numbering check below.
    if (kind.elem && kind.elem->local_name) {
      Locale locale = text_lang_region_in(styles);
      return std::optional<Value>(
          text_element_content(Str(kind.elem->local_name(locale.lang, locale.region))));
    }
    // A kind without a word can go unnumbered, but a number needs one.
    if (!numbered) return std::optional<Value>(empty_content());
    return support::err(error_at(elem.span(), Str("please specify the figure's supplement")));
  }
  // A custom supplement is resolved with the figure's own location and styles as its context.
  CallContext context{fig.location, styles};
  LW_TRY(Value shown, supplement_resolve(given.v, engine, context,
                                         supplement_argument(kind, fig.body.v)));
  return std::optional<Value>(std::move(shown));
}

}  // namespace

// ---- Value types ----

bool Cast<FigureKind>::accepts(const Value& v) {
  // This looks only at the kind of value, so an accepted function, type or symbol can still fail
  // in cast when it does not lead to an element function.
  return v.is(ValueKind::Str) || v.is(ValueKind::Func) || v.is(ValueKind::Type) ||
         v.is(ValueKind::Symbol);
}

HintedResult<FigureKind> Cast<FigureKind>::cast(Value v) {
  if (v.is(ValueKind::Str)) return FigureKind::of_name(v.as_str());
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value f, func_from_value(std::move(v)));
  if (f.as_func().kind != FuncKind::Element) return support::err(error_from_message("expected element"));
  return FigureKind::of_elem(f.as_func().element());
}

// A non-null elem decides that this is an element kind; name counts only when elem is null. hash,
// eq and debug follow the same rule.
Value FieldType<FigureKind>::to_value(const FigureKind& k) {
  return k.elem ? Value::func_element(k.elem) : Value::str(k.name);
}

void FieldType<FigureKind>::hash(DynHasher& h, const FigureKind& k) {
  // The tag byte keeps an element apart from a name with the same text. The type name is hashed
  // instead of the record's address, so the result does not depend on where the record lies in
  // memory.
  h.write_u8(k.elem ? 0 : 1);
  if (k.elem)
    h.write_str(k.elem->type_name);
  else
    h.write_str(k.name);
}

bool FieldType<FigureKind>::eq(const FigureKind& a, const FigureKind& b) {
  // If just one side is an element, the other pointer is null and the two compare unequal,
  // whatever the names hold.
  if (a.elem || b.elem) return a.elem == b.elem;
  return a.name == b.name;
}

std::string FieldType<FigureKind>::debug(const FigureKind& k) {
  if (k.elem) return "Elem(" + std::string(k.elem->name) + ")";
  return "Name(" + FieldType<Str>::debug(k.name) + ")";
}

HintedResult<Smart<FigureKind>> Cast<Smart<FigureKind>>::cast(Value v) {
  if (v.is(ValueKind::Auto)) return Smart<FigureKind>::auto_();
  if (!Cast<FigureKind>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(FigureKind k, Cast<FigureKind>::cast(std::move(v)));
  return Smart<FigureKind>::of(std::move(k));
}

void FieldType<Smart<FigureKind>>::hash(DynHasher& h, const Smart<FigureKind>& k) {
  h.write_u8(k.custom ? 1 : 0);
  if (k.custom) FieldType<FigureKind>::hash(h, *k.custom);
}

bool FieldType<Smart<FigureKind>>::eq(const Smart<FigureKind>& a, const Smart<FigureKind>& b) {
  // Two autos are equal, and an auto never equals a custom kind. Past this line both sides hold a
  // value.
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  return FieldType<FigureKind>::eq(*a.custom, *b.custom);
}

HintedResult<FigurePlacement> Cast<FigurePlacement>::cast(Value v) {
  if (v.is(ValueKind::None)) return FigurePlacement{};
  if (v.is(ValueKind::Auto)) return FigurePlacement{FigurePlacement::Kind::Auto, {}};
  if (!Cast<Alignment>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
  // The alignment has to yield a vertical part; if valign_from_alignment fails, its error is
  // returned.
  LW_TRY(VerticalAlignment y, valign_from_alignment(a));
  return FigurePlacement{FigurePlacement::Kind::Vertical, y};
}

Value FieldType<FigurePlacement>::to_value(const FigurePlacement& p) {
  switch (p.kind) {
    case FigurePlacement::Kind::None:
      return Value::none();
    case FigurePlacement::Kind::Auto:
      return Value::auto_();
    case FigurePlacement::Kind::Vertical:
      break;
  }
  return alignment_into_value(Alignment::vertical(p.align));
}

void FieldType<FigurePlacement>::hash(DynHasher& h, const FigurePlacement& p) {
  h.write_u8(static_cast<uint8_t>(p.kind));
  // align has a meaning only for the Vertical kind, so it is left out of the hash for the others.
  if (p.kind == FigurePlacement::Kind::Vertical) h.write_u8(static_cast<uint8_t>(p.align));
}

std::string FieldType<FigurePlacement>::debug(const FigurePlacement& p) {
  switch (p.kind) {
    case FigurePlacement::Kind::None:
      return "None";
    case FigurePlacement::Kind::Auto:
      return "Some(Auto)";
    case FigurePlacement::Kind::Vertical:
      break;
  }
  return "Some(Custom(" + std::string(valign_name(p.align)) + "))";
}

HintedResult<FigureCaptionSlot> Cast<FigureCaptionSlot>::cast(Value v) {
  if (v.is(ValueKind::None)) return FigureCaptionSlot{};
  if (!accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  // Content that is not yet a caption is wrapped in one, so a filled slot made here holds a
  // FigureCaption. The unchecked caption_of relies on that.
  if (is_caption(content)) return FigureCaptionSlot{ContentValue{std::move(content)}};
  FigureCaption caption;
  caption.body = ContentValue{std::move(content)};
  return FigureCaptionSlot{ContentValue{make_content(std::move(caption))}};
}

void FieldType<FigureCaptionSlot>::hash(DynHasher& h, const FigureCaptionSlot& s) {
  h.write_u8(s.caption ? 1 : 0);
  if (s.caption) FieldType<ContentValue>::hash(h, *s.caption);
}

bool FieldType<FigureCaptionSlot>::eq(const FigureCaptionSlot& a, const FigureCaptionSlot& b) {
  // Two empty slots are equal, and an empty one differs from a filled one.
  if (!a.caption || !b.caption) return a.caption.has_value() == b.caption.has_value();
  return FieldType<ContentValue>::eq(*a.caption, *b.caption);
}

std::string FieldType<FigureCaptionSlot>::debug(const FigureCaptionSlot& s) {
  return s.caption ? "Some(" + FieldType<ContentValue>::debug(*s.caption) + ")" : "None";
}

HintedResult<CaptionPosition> Cast<CaptionPosition>::cast(Value v) {
  LW_TRY(Alignment a, Cast<Alignment>::cast(std::move(v)));
  // Only top and bottom are meant to pass this cast, which is why the next line can read anything
  // but Top as Bottom.
  LW_TRY(VerticalAlignment y, cast_top_bottom_alignment(a));
  return y == VerticalAlignment::Top ? CaptionPosition::Top : CaptionPosition::Bottom;
}

Value FieldType<CaptionPosition>::to_value(CaptionPosition p) {
  return alignment_into_value(Alignment::vertical(
      p == CaptionPosition::Top ? VerticalAlignment::Top : VerticalAlignment::Bottom));
}

HintedResult<CaptionSeparator> Cast<CaptionSeparator>::cast(Value v) {
  // Auto is kept as such; FigureCaption::derive_fields later replaces it with the separator from
  // the chain or the language.
  if (v.is(ValueKind::Auto)) return CaptionSeparator::auto_();
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(ContentValue content, Cast<ContentValue>::cast(std::move(v)));
  return CaptionSeparator::of(std::move(content));
}

void FieldType<CaptionSeparator>::hash(DynHasher& h, const CaptionSeparator& s) {
  h.write_u8(s.custom ? 1 : 0);
  if (s.custom) FieldType<ContentValue>::hash(h, *s.custom);
}

bool FieldType<CaptionSeparator>::eq(const CaptionSeparator& a, const CaptionSeparator& b) {
  if (!a.custom || !b.custom) return a.custom.has_value() == b.custom.has_value();
  return FieldType<ContentValue>::eq(*a.custom, *b.custom);
}

std::string FieldType<CaptionSeparator>::debug(const CaptionSeparator& s) {
  return s.custom ? "Custom(" + FieldType<ContentValue>::debug(*s.custom) + ")" : "Auto";
}

// ---- The figure ----

const Scope* FigureElem::scope() {
  // Created on the first call and never freed, so callers may keep the pointer.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("caption"), Value::func_element(&element_record<FigureCaption>()));
    return s;
  }();
  return scope;
}

// Centres the figure and keeps its block from breaking. Fields are looked up by name here, so
// reordering the fields of BlockElem or AlignElem does not upset these properties.
Styles FigureElem::show_styles(const ContentRef&, const StyleChain&) {
  Styles out;
  out.push_back(make_property(element_record<BlockElem>(), field_index<BlockElem>("breakable"),
                              false, kDetachedSpan));
  out.push_back(make_property(element_record<AlignElem>(), field_index<AlignElem>("alignment"),
                              Alignment::horizontal(HorizontalAlignment::Center), kDetachedSpan));
  return out;
}

// Counts only figures whose kind field equals the given kind, so kinds are numbered apart: a
// table, an image and another table get 1, 1 and 2. The filter looks at the stored field, which is
// why derive_fields writes the resolved kind back.
Counter figure_counter_of(const FigureKind& kind) {
  std::vector<FieldFilter> filters;
  filters.push_back(FieldFilter{static_cast<uint8_t>(field_index<FigureElem>("kind")),
                                FieldType<FigureKind>::to_value(kind)});
  return Counter(CounterKey::selector(
      Selector::elem(&element_record<FigureElem>(), std::move(filters))));
}

// Fills in what the figure leaves open. The kind comes first because the supplement and the
// counter depend on it, and the caption follows because it receives all three. The figure itself
// is written last, once nothing more has to be read from its original fields.
SourceResult<void> FigureElem::derive_fields(Value& elem, EngineContext& engine,
                                             const StyleChain& styles) {
  const FigureElem& fig = figure_of(elem.as_content());
  std::optional<Numbering> numbering = *field_get_or_style<&FigureElem::numbering>(fig, styles);

  Smart<FigureKind> given_kind = *field_get_or_style<&FigureElem::kind>(fig, styles);
  // An explicit kind wins; the body is searched only when the kind is auto.
  FigureKind kind = given_kind.custom ? *given_kind.custom : kind_of_body(fig.body.v);

  LW_TRY(std::optional<Value> supplement,
         figure_supplement(fig, elem, kind, numbering.has_value(), engine, styles));
  Counter counter = figure_counter_of(kind);

  FigureCaptionSlot caption = *field_get_or_style<&FigureElem::caption>(fig, styles);
  if (caption.caption) {
    Value& c = caption.caption->v;
    // The caption settles its own separator first, then takes over the figure's data below.
    LW_TRY_VOID(FigureCaption::derive_fields(c, engine, styles));
    auto& out = static_cast<FigureCaption&>(*make_content_unique(c));
    // The cached hash no longer fits once fields change, so it is cleared. The name is qualified
    // because FigureCaption declares a hash function that hides the header's member.
    out.ContentHeader::hash.clear();
    // kind, supplement and counter are copied here because the figure moves them into its own
    // fields further down.
    out.kind = kind;
    out.supplement = supplement ? OptionalContent(ContentValue{*supplement}) : OptionalContent();
    out.numbering = numbering;
    out.counter = counter;
    // caption_realize_body shows the counter as of this location, so the caption needs the
    // figure's and not its own.
    out.figure_location = fig.location;
  }

  Locale locale = text_lang_region_in(styles);
  auto& out = static_cast<FigureElem&>(*make_content_unique(elem));
  out.ContentHeader::hash.clear();
  out.kind = Smart<FigureKind>::of(std::move(kind));
  // A missing supplement is stored as an explicit none, which ref_supplement answers with empty
  // content.
  out.supplement = SmartSupplement{supplement ? std::move(*supplement) : Value::none()};
  out.counter = std::move(counter);
  out.caption = std::move(caption);
  out.locale = locale;
  return {};
}

// numbering is an optional inside an optional. Unset means the default numbering and still steps
// the counter; only a numbering set to none keeps the figure from being counted.
std::optional<CounterUpdate> FigureElem::counter_update(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  if (fig.numbering && !*fig.numbering) return std::nullopt;
  return CounterUpdate::of_step(1);
}

// Only a supplement that is already content is returned; auto, none or a function gives empty
// content.
Value FigureElem::ref_supplement(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  if (fig.supplement && fig.supplement->v.is(ValueKind::Content)) return fig.supplement->v;
  return empty_content();
}

Counter FigureElem::ref_counter(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  // The counter for the figure's kind exists once derive_fields has run. Without it, the fallback
  // counts figures of every kind together.
  if (fig.counter) return *fig.counter;
  return Counter(CounterKey::selector(Selector::elem(&element_record<FigureElem>())));
}

std::optional<Numbering> FigureElem::ref_numbering(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  // An unset field falls back to arabic numbering, while a field set to none is returned as no
  // numbering.
  if (!fig.numbering) return shared_numbering_arabic();
  return *fig.numbering;
}

// A figure needs a caption or a number to be listed: with neither, it stays out even when outlined
// is true.
bool FigureElem::outline_outlined(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  bool has_caption = fig.caption && fig.caption->caption;
  bool numbered = !fig.numbering || fig.numbering->has_value();
  return fig.outlined.value_or(true) && (has_caption || numbered);
}

uint64_t FigureElem::outline_level(const ContentRef&) { return 1; }

// Joins supplement and numbers with a non-breaking space, so "Figure" and 3 stay on one line. With
// an empty supplement the numbers stand alone, without a leading space.
Value FigureElem::outline_prefix(const ContentRef& elem, Value numbers) {
  Value supplement = ref_supplement(elem);
  if (is_empty_sequence(supplement)) return numbers;
  return content_sequence(
      EcoVec<Value>{std::move(supplement), text_element_content(Str("\u00a0")), std::move(numbers)});
}

// Gives only the caption's body, since outline_prefix already supplies the supplement and number.
Value FigureElem::outline_body(const ContentRef& elem) {
  const FigureElem& fig = figure_of(elem);
  if (fig.caption && fig.caption->caption) return caption_of(fig.caption->caption->v).body.v;
  return empty_content();
}

// The locale is added by hand after the element's fields, so figures that differ only in language
// get different hashes.
void FigureElem::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<FigureElem>(c, h,
                                   std::make_index_sequence<element_detail::kFieldCount<FigureElem>>{});
  const auto& locale = static_cast<const FigureElem&>(c).locale;
  h.write_u8(locale ? 1 : 0);
  if (locale) hash_locale(h, *locale);
}

// ---- The caption ----

std::optional<Value> caption_separator_property(const StyleChain& styles) {
  // The index 1 must stay the position of the separator field in FigureCaption. An auto in the
  // chain is reported as nothing set.
  CaptionSeparator s = *element_detail::lookup<FigureCaption, 1>(styles);
  if (!s.custom) return std::nullopt;
  return s.custom->v;
}

// A separator set in the chain comes before the language's own. For a language not listed, such as
// "de", the result is a colon and a space.
Value caption_separator_in(const StyleChain& styles) {
  if (auto set = caption_separator_property(styles)) return std::move(*set);
  // lang below is a view, so the locale is held in a local that lives until the separator is
  // chosen.
  const Locale locale = text_lang_region_in(styles);
  std::string_view lang = locale.lang.text();
  // The whole code decides: "fra" is not French here.
  std::string_view separator = lang == "fr"   ? ".\u00a0\u2013 "
                               : lang == "ru" ? ". "
                               : lang == "zh" ? "\u2003"
                                              : ": ";
  return text_element_content(Str(separator));
}

SourceResult<void> FigureCaption::derive_fields(Value& elem, EngineContext&,
                                                const StyleChain& styles) {
  const FigureCaption& caption = caption_of(elem);
  // A stored auto still gives way to a content separator of the chain.
  if (caption.separator && caption.separator->custom) return {};
  Value separator = caption_separator_in(styles);
  auto& out = static_cast<FigureCaption&>(*make_content_unique(elem));
  out.ContentHeader::hash.clear();
  out.separator = CaptionSeparator::of(ContentValue{std::move(separator)});
  return {};
}

// The figure's location is hashed too, because the number shown by caption_realize_body depends on
// it. Captions with the same text in two figures therefore hash differently.
void FigureCaption::hash(const ContentHeader& c, DynHasher& h) {
  element_detail::hash<FigureCaption>(
      c, h, std::make_index_sequence<element_detail::kFieldCount<FigureCaption>>{});
  const auto& location = static_cast<const FigureCaption&>(c).figure_location;
  h.write_u8(location ? 1 : 0);
  if (location) h.write_hash(location->hash);
}

SourceResult<Value> caption_realize_body(const Value& caption, EngineContext& engine,
                                         const StyleChain& styles, SpanBits span) {
  const FigureCaption& c = caption_of(caption);
  // Both levels of supplement and numbering must be filled: set, and not none. A caption outside a
  // figure, or one in an unnumbered figure, fails this test and shows its body alone. The check
  // also guards the dereferences below.
  bool complete = c.supplement && c.supplement->has_value() && c.numbering &&
                  c.numbering->has_value() && c.counter && c.figure_location;
  if (!complete) return c.body.v;
  const Value& supplement = (*c.supplement)->v;
  EcoVec<Value> parts;
  // With supplement "Figure", number 2 and the default separator, the parts read "Figure", a
  // non-breaking space, "2", ": " and the body. An empty supplement drops the first two.
  if (!is_empty_sequence(supplement)) {
    parts.push_back(supplement);
    parts.push_back(text_element_content(Str("\u00a0")));
  }
  LW_TRY(Value numbers, counter_display_at(*c.counter, engine, *c.figure_location, styles,
                                           **c.numbering, span));
  parts.push_back(std::move(numbers));
  // The caption's own content separator is used when there is one; the chain is asked only for a
  // caption that still has none.
  parts.push_back(c.separator && c.separator->custom ? c.separator->custom->v
                                                      : caption_separator_in(styles));
  parts.push_back(c.body.v);
  return content_sequence(std::move(parts));
}

}  // namespace orvel::library
