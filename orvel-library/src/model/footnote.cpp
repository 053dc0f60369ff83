/*
 * Converts user values into footnotes and their entries, numbers them, and links the marker in the
 * text and the entry to each other. A footnote body is either content or a label naming another
 * footnote; for a label, the chain is followed to the footnote that holds content, whose location
 * supplies the number. The marker links forward to a location derived from that one, and the
 * entry's prefix links back to the note itself. Both numbers come from the same counter, which
 * steps only for footnotes with content.
 */
#include "orvel-library/model/footnote.h"

#include <algorithm>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/text/translations.h"
#include "orvel-library/visualize/line.h"

namespace orvel::library {

// The addresses of these records serve as type identity: footnote_in compares pointers, so each
// element type needs exactly one record in the program.
template const ElementRecord& element_record<FootnoteElem>();
template const ElementRecord& element_record<FootnoteEntry>();

namespace {

const FootnoteElem* footnote_in(const Value& v) {
  if (!v.is(ValueKind::Content)) return nullptr;
  ContentRef ref = v.as_content();
  if (ref.elem != &element_record<FootnoteElem>()) return nullptr;
  return static_cast<const FootnoteElem*>(ref.header);
}

// For callers that already hold a footnote; other values stop at the expectation instead of
// returning an error.
const FootnoteElem& footnote_of(const Value& v) {
  const FootnoteElem* f = footnote_in(v);
  support::expect(f != nullptr, "a footnote element");
  return *f;
}

}  // namespace

HintedResult<FootnoteBody> Cast<FootnoteBody>::cast(Value v) {
  // A label makes a reference: the content stays empty and the label alone decides how the body is
  // compared, hashed and converted back.
  if (v.is(ValueKind::Label)) return FootnoteBody{ContentValue{}, v.as_label()};
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(ContentValue content, Cast<ContentValue>::cast(std::move(v)));
  return FootnoteBody{std::move(content), std::nullopt};
}

Value FieldType<FootnoteBody>::to_value(const FootnoteBody& b) {
  return b.label ? Value::label(*b.label) : b.content.v;
}

void FieldType<FootnoteBody>::hash(DynHasher& h, const FootnoteBody& b) {
  // The leading byte keeps a label and a content body from feeding the hasher the same sequence.
  // Only the part that eq compares is hashed, so equal bodies hash alike.
  h.write_u8(b.label ? 1 : 0);
  if (b.label)
    h.write_u64(*b.label);
  else
    FieldType<ContentValue>::hash(h, b.content);
}

bool FieldType<FootnoteBody>::eq(const FootnoteBody& a, const FootnoteBody& b) {
  // Comparing the optionals settles the mixed case too: a label against an empty optional is
  // unequal, so content is compared only when neither side is a reference.
  if (a.label || b.label) return a.label == b.label;
  return FieldType<ContentValue>::eq(a.content, b.content);
}

std::string FieldType<FootnoteBody>::debug(const FootnoteBody& b) {
  if (!b.label) return "Content(" + FieldType<ContentValue>::debug(b.content) + ")";
  std::string out = "Reference(";
  DebugFormatter f(out);
  debug_label(f, *b.label);
  return out + ")";
}

const Scope* FootnoteElem::scope() {
  // Built on the first call and never freed, so the returned pointer stays valid for the rest of
  // the run.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("entry"), Value::func_element(&element_record<FootnoteEntry>()));
    return s;
  }();
  return scope;
}

std::optional<CounterUpdate> FootnoteElem::counter_update(const ContentRef& elem) {
  // A footnote that repeats another's number adds no note to count.
  if (static_cast<const FootnoteElem&>(*elem.header).body.is_reference()) return std::nullopt;
  return CounterUpdate::of_step(1);
}

HintedResult<FootnoteNote> Cast<FootnoteNote>::cast(Value v) {
  if (!Cast<ContentValue>::accepts(v)) return support::err(cast_mismatch_error(describe(), v));
  LW_TRY(ContentValue content, Cast<ContentValue>::cast(std::move(v)));
  // An existing footnote is kept as it is, with its location and numbering; other content is
  // wrapped in a fresh footnote. Either way the note holds a footnote element, which
  // footnote_entry_parts relies on through footnote_of.
  if (footnote_in(content.v)) return FootnoteNote{std::move(content)};
  FootnoteElem wrapper;
  wrapper.body.content = std::move(content);
  return FootnoteNote{ContentValue{make_content(std::move(wrapper))}};
}

Styles FootnoteEntry::show_styles(const ContentRef&, const StyleChain&) {
  Styles out;
  // Length takes the absolute part first and the em part second, so this is 0.5 em. The size below
  // is 0.85 em: in 10pt text an entry is set at 8.5pt.
  out.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("leading"),
                              Length{0, 0.5}, kDetachedSpan));
  out.push_back(Style(text_property(text_field::kSize, TextSize{Length{0, 0.85}})));
  return out;
}

const ContentValue& FootnoteEntry::footnote_separator_default() {
  // One shared line, 30% long with a stroke 0.05 em thick, is built on first use; callers get a
  // reference to it.
  static const ContentValue separator = [] {
    LineElem line;
    line.length = Rel{Length{}, Ratio{0.3}};
    LengthStroke stroke;
    stroke.thickness = Smart<Length>::of(Length{0, 0.05});
    line.stroke = std::move(stroke);
    return ContentValue{make_content(std::move(line))};
  }();
  return separator;
}

// The note is stored without going through Cast<FootnoteNote>, so nothing is wrapped here: the
// caller must pass a footnote element.
Value footnote_entry_for(const Value& note) {
  FootnoteEntry entry;
  entry.note = FootnoteNote{ContentValue{note}};
  return make_content(std::move(entry));
}

Counter footnote_counter() {
  return Counter(CounterKey::selector(Selector::elem(&element_record<FootnoteElem>())));
}

// Computes the entry's location from the note's alone, so the marker can link to it without
// looking the entry up. Whatever places the entry must use this same function, or the marker's
// link would lead nowhere.
Location footnote_entry_location(Location note) {
  utils::Hasher h;
  h.write_hash(note.hash);
  h.write_u64(1);
  return Location{h.finish()};
}

FootnoteEntryValues footnote_entry_values_in(const StyleChain& styles) {
  // An entry with no fields set makes the lookups below fall through to the style chain and then
  // to the defaults. Em parts are resolved against the same chain.
  static const FootnoteEntry kUnset{};
  FootnoteEntryValues out;
  out.separator = *field_get_or_style<&FootnoteEntry::separator>(kUnset, styles);
  out.clearance =
      resolve_abs_em(*field_get_or_style<&FootnoteEntry::clearance>(kUnset, styles), styles);
  out.gap = resolve_abs_em(*field_get_or_style<&FootnoteEntry::gap>(kUnset, styles), styles);
  return out;
}

// Follows labels from footnote to footnote until one holds content, and returns its location. If A
// refers to B and B has content, the result is B's location. A label that cannot be resolved, a
// target that is no footnote, and a cycle each give an error.
support::Result<Location, Str> resolve_footnote_location(const Value& footnote,
                                                         EngineContext& engine) {
  // Every footnote passed on the way: a chain that comes back to any of
  // them would be followed forever.
  std::vector<std::optional<Location>> passed;
  const Value* current = &footnote;
  Value found;
  while (true) {
    const FootnoteElem& elem = footnote_of(*current);
    if (!elem.body.is_reference()) {
      support::expect(elem.location.has_value(), "a shown footnote has a location");
      return *elem.location;
    }
    passed.push_back(elem.location);
    auto target = query_label_recorded(engine, *elem.body.label, current->as_content().span);
    if (!target) return support::err(std::move(target.error()));
    // From the second round on, elem lives inside found, so its label and span must be read before
    // this assignment replaces the value.
    found = std::move(*target);
    const FootnoteElem* next = footnote_in(found);
    if (!next) return support::err(Str("referenced element should be a footnote"));
    // With A referring to B and B back to A, the second round holds A and B in the list and meets
    // A again, which ends the loop.
    if (std::find(passed.begin(), passed.end(), next->location) != passed.end())
      return support::err(Str("footnote cannot reference itself"));
    current = &found;
  }
}

SourceResult<Value> footnote_marker_content(const Value& footnote, EngineContext& engine,
                                            const StyleChain& styles) {
  const FootnoteElem& elem = footnote_of(footnote);
  SpanBits span = footnote.as_content().span;
  // The number is counted where the content footnote stands, while the numbering style and the
  // span come from the footnote being shown. A reference thus repeats the number but may format it
  // differently.
  auto decl = resolve_footnote_location(footnote, engine);
  if (!decl) return support::err(error_at(span, std::move(decl.error())));
  Numbering numbering = *field_get_or_style<&FootnoteElem::numbering>(elem, styles);
  LW_TRY(Value numbers,
         counter_display_at(footnote_counter(), engine, *decl, styles, numbering, span));
  Locale locale = text_lang_region_in(styles);
  std::string alt(translate_cached(locale.lang, locale.region, "footnote"));
  alt += ' ';
  // Appends to the translated word and the space, giving a text such as the word followed by 1. It
  // must run before numbers is moved into the link.
  content_plain_text(numbers, alt);
  return direct_link_content(footnote_entry_location(*decl), std::move(numbers), alt, span);
}

SourceResult<FootnoteEntryParts> footnote_entry_parts(const Value& entry, SpanBits span,
                                                      EngineContext& engine,
                                                      const StyleChain& styles) {
  // The cast is unchecked, so entry must hold a FootnoteEntry.
  const auto& e = static_cast<const FootnoteEntry&>(*entry.as_content().header);
  const Value& note = e.note.v.v;
  const FootnoteElem& footnote = footnote_of(note);
  // The entry's number is the note's own: the chain where the entry is shown
  // is not the one the marker was shown in.
  Numbering numbering = footnote.numbering.value_or(shared_numbering_arabic());
  // The counter is read at the note's location and the prefix links back to it, so a note made by
  // hand, without one, cannot be shown.
  if (!footnote.location)
    return support::err(hinted_error_at(
        span, hinted(Str("footnote entry must have a location"),
                     Str("try using a query or a show rule to customize the footnote instead"))));
  LW_TRY(Value numbers,
         counter_display_at(footnote_counter(), engine, *footnote.location, styles, numbering, span));
  std::string alt;
  content_plain_text(numbers, alt);
  SuperElem super;
  // The way back leads to the note's own place in the text.
  super.body = ContentValue{direct_link_content(*footnote.location, std::move(numbers), alt, span)};
  Value prefix = make_content(std::move(super));
  prefix.set_span(span);
  return FootnoteEntryParts{std::move(prefix), footnote.body.content.v};
}

}  // namespace orvel::library
