/*
 * Converts a quotation's attribution between script values and its stored form, and builds the
 * parts of a quotation: the styles of a block one, the attribution line, and a body put between
 * quotation marks. The three attribution kinds (none, label, content) are handled alike by
 * casting, hashing, comparing and printing, so a new kind has to be added to each of them. Nesting
 * travels through the style chain: quote_body_with_marks reads the depth from the styles it is
 * given, then wraps its result in a step that raises the depth by one, so a quotation inside the
 * body picks the other pair of marks.
 */
#include "orvel-library/model/quote.h"

#include <array>
#include <string_view>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/text/smart_quotes.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/space.h"

namespace orvel::library {

template const ElementRecord& element_record<QuoteElem>();

// ---- Attribution ----

HintedResult<OptionalAttribution> Cast<OptionalAttribution>::cast(Value v) {
  if (v.is(ValueKind::None)) return OptionalAttribution{};
  if (v.is(ValueKind::Label))
    return OptionalAttribution{Attribution{Attribution::Kind::Label, Value(), v.as_label()}};
  // Tested before the conversion, so that a value of the wrong kind is reported with the kinds
  // that describe() lists, label and none among them.
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(Value content, value_to_content(std::move(v)));
  return OptionalAttribution{Attribution{Attribution::Kind::Content, std::move(content), 0}};
}

CastInfo Cast<OptionalAttribution>::describe() {
  return CastInfo::of(ValueKind::Content) + CastInfo::of(ValueKind::Label) +
         CastInfo::of(ValueKind::None);
}

Value FieldType<OptionalAttribution>::to_value(const OptionalAttribution& a) {
  if (!a.v) return Value::none();
  // The label is turned back into a label value and not into a citation; the citation is made
  // later, in quote_attribution_line.
  if (a.v->kind == Attribution::Kind::Label) return Value::label(a.v->label);
  return a.v->content;
}

void FieldType<OptionalAttribution>::hash(DynHasher& h, const OptionalAttribution& a) {
  // The tag byte keeps the kinds apart: an empty attribution writes 0 and a present one writes 1
  // plus its kind. The parts hashed here must stay the same as those eq compares, or equal
  // attributions could hash differently.
  h.write_u8(a.v ? 1 + static_cast<uint8_t>(a.v->kind) : 0);
  if (!a.v) return;
  if (a.v->kind == Attribution::Kind::Label)
    h.write_u64(a.v->label);
  else
    hash_value_dyn(h, a.v->content);
}

bool FieldType<OptionalAttribution>::eq(const OptionalAttribution& a,
                                        const OptionalAttribution& b) {
  // If either side is empty, the two are equal only when both are. Past this line both optionals
  // hold a value and may be dereferenced.
  if (!a.v || !b.v) return a.v.has_value() == b.v.has_value();
  if (a.v->kind != b.v->kind) return false;
  if (a.v->kind == Attribution::Kind::Label) return a.v->label == b.v->label;
  return FieldType<Value>::eq(a.v->content, b.v->content);
}

std::string FieldType<OptionalAttribution>::debug(const OptionalAttribution& a) {
  if (!a.v) return "None";
  if (a.v->kind == Attribution::Kind::Label) return "Label(" + repr_label(a.v->label) + ")";
  return "Content(" + FieldType<Value>::debug(a.v->content) + ")";
}

// ---- The quote ----

Styles QuoteElem::show_styles(const ContentRef& elem, const StyleChain& styles) {
  // The cast is unchecked, so elem must be a quote.
  const auto& quote = static_cast<const QuoteElem&>(*elem.header);
  Styles out;
  // An unset block field counts as false, and such a quotation gets no styles from here.
  if (!field_get_or_style<&QuoteElem::block>(quote, styles).value_or(false)) return out;
  // The second number of Length is the em part, so this is 1em with no relative part, used as
  // padding on the left and on the right.
  const Rel em{Length{0, 1}, {}};
  out.push_back(make_property(element_record<PadElem>(), field_index<PadElem>("left"), em,
                              kDetachedSpan));
  out.push_back(make_property(element_record<PadElem>(), field_index<PadElem>("right"), em,
                              kDetachedSpan));
  const ElementRecord& block = element_record<BlockElem>();
  // Spacing is in em too: at a text size of 10pt this asks for 24pt above the block, and the next
  // property for 18pt below it.
  out.push_back(make_property(block, field_index<BlockElem>("above"),
                              Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, 2.4}, {}})),
                              kDetachedSpan));
  out.push_back(make_property(block, field_index<BlockElem>("below"),
                              Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, 1.8}, {}})),
                              kDetachedSpan));
  return out;
}

Property quote_depth_property(uint64_t n) {
  return depth_property(element_record<QuoteElem>(), kQuoteDepthField, n);
}

// The depth is not stored as a total. Each enclosing quotation body contributes a step of 1, and
// the steps found in the chain are summed: inside two such bodies the result is 2.
uint64_t quote_depth_in(const StyleChain& styles) {
  return depth_sum_in(styles, element_record<QuoteElem>(), kQuoteDepthField);
}

Value quote_attribution_line(const Attribution& attribution, SpanBits span) {
  Value source = attribution.content;
  // A label becomes a prose citation of that key. Content is used as it stands and keeps its own
  // span, while the citation is new here and takes the span passed in.
  if (attribution.kind == Attribution::Kind::Label) {
    CiteElem cite;
    cite.key = LabelKey{attribution.label};
    cite.form = OptionalCitationForm{CitationForm::Prose};
    source = make_content(std::move(cite));
    source.set_span(span);
  }
  EcoVec<Value> parts;
  // The line reads as an em dash, a space and then the source.
  parts.push_back(text_element_content(Str("\u2014")));
  parts.push_back(shared_space_content());
  parts.push_back(std::move(source));
  return content_sequence(std::move(parts));
}

namespace {

// The depth step around every quotation's body, made once and shared.
const Styles& quote_depth_step() {
  static const Styles step = {Style(quote_depth_property(1))};
  return step;
}

// The text element of a mark. The same few marks recur in every quotation
// of a document, so each thread keeps the last ones it made and shares them
// (content is never changed in place once shared).
Value mark_content(std::string_view mark) {
  struct Made {
    Str text;
    Value content;
  };
  constexpr size_t kKept = 4;
  // One set of slots for each thread, so lookups and replacements need no lock.
  thread_local std::array<Made, kKept> made;
  thread_local size_t next = 0;
  // A slot not filled yet holds none and is passed over; without that test an empty mark could
  // match the empty text of an unused slot.
  for (const Made& m : made)
    if (!m.content.is(ValueKind::None) && m.text.view() == mark) return m.content;
  // Slots are replaced in turn, whatever their last use: next runs 0, 1, 2, 3, 0, so a fifth
  // distinct mark overwrites the first. Values already handed out are separate and stay valid.
  Made& slot = made[next];
  next = (next + 1) % kKept;
  slot.text = Str(mark);
  slot.content = text_element_content(Str(mark));
  return slot.content;
}

}  // namespace

Value quote_body_with_marks(const Value& body, const StyleChain& styles) {
  // An element with no field set, so that the lookups below are answered by the style chain.
  static const SmartQuoteElem unset;
  SmartQuotes quotes =
      field_get_or_style<&SmartQuoteElem::quotes>(unset, styles).value_or(SmartQuotes::auto_());
  bool alternative = field_get_or_style<&SmartQuoteElem::alternative>(unset, styles).value_or(false);
  SmartQuoteMarks marks =
      select_smart_quotes(quotes.custom, text_get<Lang>(styles, text_field::kLang, Lang{}),
                          text_get<OptRegion>(styles, text_field::kRegion, OptRegion{}),
                          alternative);
  // The depth is read before this quotation adds its own step: the outermost sees 0 and takes
  // double marks, one nested in it sees 1 and takes single marks, and the next sees 2 and takes
  // double marks again.
  bool double_ = quote_depth_in(styles) % 2 == 0;
  std::string_view open = double_ ? marks.double_open : marks.single_open;
  std::string_view close = double_ ? marks.double_close : marks.single_close;
  // The marks may point into `quotes`: copied into text before it goes.
  EcoVec<Value> parts;
  parts.reserve(3);
  parts.push_back(mark_content(open));
  parts.push_back(body);
  parts.push_back(mark_content(close));
  // The step lies around the body as a style, so it takes effect when quotations within the body
  // look up their own depth.
  return style_content(content_sequence(std::move(parts)), quote_depth_step());
}

}  // namespace orvel::library
