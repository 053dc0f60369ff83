// Footnotes and their entries: construction and casts, equality, the
// counter steps, the shared defaults, the entry values a page run reads,
// and the markers of notes and of footnotes that point at other footnotes.
#include "orvel-library/model/footnote.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../foundations/native_call.h"
#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/lang.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/hash.h"

using namespace orvel::library;
using orvel::library::testing::label_id;
using orvel::library::testing::make_args;
using orvel::library::testing::Layout;
using orvel::library::testing::MemoOff;
using orvel::library::testing::Reader;

namespace {

using Arg2 = std::pair<const char*, Value>;

// Construction goes through the element's record instead of filling the struct directly, so
// argument casts and missing-argument checks run as part of every test value. The result keeps any
// error; footnote_make unwraps it.
template <class E>
SourceResult<Value> footnote_construct(std::initializer_list<Arg2> items) {
  EngineContext engine;
  Args args = make_args(items);
  return element_record<E>().construct(engine, args);
}
// The helper returns a value, so it can only use EXPECT here: ASSERT needs a function that returns
// void. A failed construction is therefore reported and a default Value comes back, while the
// calling test keeps running.
template <class E>
Value footnote_make(std::initializer_list<Arg2> items) {
  auto v = footnote_construct<E>(items);
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error()[0].message.str());
  return v ? *v : Value();
}

Value note(const char* text) { return text_element_content(Str(text)); }
Value footnote_label(const char* name) { return Value::label(label_id(name)); }
// The cast is unchecked: the value must hold a FootnoteElem. The reference points into the value's
// header, so the value has to stay alive while it is used.
const FootnoteElem& as_footnote(const Value& v) {
  return static_cast<const FootnoteElem&>(*v.as_content().header);
}
const FootnoteEntry& as_entry(const Value& v) {
  return static_cast<const FootnoteEntry&>(*v.as_content().header);
}

TEST(Footnote, ConstructionCastsItsArguments) {
  // `entry` picks which of the two elements is constructed, and a null name in `args` marks a
  // positional argument.
  struct Case {
    bool entry;
    std::vector<Arg2> args;
    const char* error;  // null: accepted
  };
  // A footnote's body takes content, a label or a plain string, while an entry's note takes no
  // label, which is why the two "expected" texts for integer 3 differ. The row with only a
  // numbering holds a pattern that is accepted on its own, so the missing body is what fails
  // there.
  const Case cases[] = {
      {false, {{nullptr, note("a")}}, nullptr},
      {false, {{nullptr, footnote_label("x")}}, nullptr},
      {false, {{nullptr, Value::str(Str("plain"))}}, nullptr},
      {false, {{nullptr, Value::integer(3)}}, "expected content or label, found integer"},
      {false, {{"numbering", Value::none()}, {nullptr, note("a")}}, "expected string or function, found none"},
      {false, {{"numbering", Value::str(Str("x"))}, {nullptr, note("a")}}, "invalid numbering pattern"},
      {false, {{"numbering", Value::str(Str("a"))}}, "missing argument: body"},
      {true, {{nullptr, note("a")}}, nullptr},
      {true, {{nullptr, Value::integer(3)}}, "expected content, found integer"},
      {true, {}, "missing argument: note"},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    Args args = make_args({});
    // Each row keeps its arguments in a vector, so they are pushed one by one onto an empty list
    // instead of being handed to make_args as a braced list.
    for (const auto& [name, value] : c.args) {
      if (name)
        args.push_named(Str(name), value);
      else
        args.push_positional(value);
    }
    // The element type is a template argument but the row decides at run time, so both records are
    // named and one is picked by reference.
    const ElementRecord& rec = c.entry ? element_record<FootnoteEntry>() : element_record<FootnoteElem>();
    auto r = rec.construct(engine, args);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << (r ? "" : r.error()[0].message.str());
    } else {
      // This has to be an ASSERT, because the next line reads the error and there is none to read
      // in an accepted result.
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error()[0].message.view(), c.error);
    }
  }
}

TEST(Footnote, BodiesAreNotesOrReferences) {
  Value with_note = footnote_make<FootnoteElem>({{nullptr, note("a")}});
  Value reference = footnote_make<FootnoteElem>({{nullptr, footnote_label("x")}});
  EXPECT_FALSE(as_footnote(with_note).body.is_reference());
  EXPECT_TRUE(as_footnote(reference).body.is_reference());
  // The two positions agree when the first "body: " in the dump is the one followed by "Content(".
  EXPECT_EQ(debug_string(with_note).find("body: Content("), debug_string(with_note).find("body: "));
  EXPECT_NE(debug_string(reference).find("body: Reference(Label(\"x\"))"), std::string::npos)
      << debug_string(reference);

  // Only notes step the counter.
  const CountedOps& counted = *element_record<FootnoteElem>().capability<CountedOps>();
  // A note steps at level 1 whatever its text, while a label body gives no update at all. The
  // marker tests build on this: a note placed after two references still gets the next number.
  auto step = counted.counter_update(with_note.as_content());
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->kind, CounterUpdate::Kind::Step);
  EXPECT_EQ(step->level, 1u);
  EXPECT_FALSE(counted.counter_update(reference.as_content()).has_value());

  // The entry is reached as footnote.entry.
  const Binding* entry = scope_get(*FootnoteElem::scope(), "entry");
  ASSERT_NE(entry, nullptr);
}

// Equality compares the fields as they were given, not what they would show.
TEST(Footnote, Equality) {
  Value unset = footnote_make<FootnoteElem>({{nullptr, note("a")}});
  Value explicit_one = footnote_make<FootnoteElem>({{"numbering", Value::str(Str("1"))}, {nullptr, note("a")}});
  Value same_label = footnote_make<FootnoteElem>({{nullptr, footnote_label("x")}});
  Value other_label = footnote_make<FootnoteElem>({{nullptr, footnote_label("y")}});
  // The text is "x", the same character as the label name above, so only the kind of body tells
  // this footnote from same_label.
  Value content_x = footnote_make<FootnoteElem>({{nullptr, note("x")}});
  EXPECT_TRUE(value_equal(unset, footnote_make<FootnoteElem>({{nullptr, note("a")}})));
  // An unset numbering and an explicit "1" can show the same mark, yet they differ: the unset one
  // still gives way to a set rule and the explicit one does not.
  EXPECT_FALSE(value_equal(unset, explicit_one));
  EXPECT_TRUE(value_equal(same_label, footnote_make<FootnoteElem>({{nullptr, footnote_label("x")}})));
  EXPECT_FALSE(value_equal(same_label, other_label));
  EXPECT_FALSE(value_equal(same_label, content_x));
}

TEST(Footnote, EntriesWrapPlainContentInANewFootnote) {
  Value from_text = footnote_make<FootnoteEntry>({{nullptr, note("n")}});
  // The entry stores a footnote even though it was given bare text, so the element record is
  // checked before the header is read as a FootnoteElem.
  const Value& wrapped = as_entry(from_text).note.v.v;
  ASSERT_EQ(wrapped.as_content().elem, &element_record<FootnoteElem>());
  // The wrapping footnote gets no numbering of its own.
  EXPECT_FALSE(as_footnote(wrapped).numbering.has_value());
  EXPECT_TRUE(value_equal(as_footnote(wrapped).body.content.v, note("n")));

  Value footnote = footnote_make<FootnoteElem>({{nullptr, note("n")}});
  Value from_footnote = footnote_make<FootnoteEntry>({{nullptr, footnote}});
  // Comparing header pointers shows that a footnote passed in is kept as it is: it is neither
  // copied nor wrapped in a second footnote.
  EXPECT_EQ(as_entry(from_footnote).note.v.v.as_content().header, footnote.as_content().header);
}

TEST(Footnote, EntryDefaultsAndShowStyles) {
  // Both calls must return a reference to one object; two equal but separate separators would fail
  // the address check.
  const ContentValue& a = FootnoteEntry::footnote_separator_default();
  const ContentValue& b = FootnoteEntry::footnote_separator_default();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.v.as_content().elem->name, "line");
  EXPECT_NE(debug_string(a.v).find("30%"), std::string::npos) << debug_string(a.v);

  // With 20pt text the gap resolves to 10pt and the clearance to 20pt, that is half and all of the
  // text size. The separator is unaffected by the size and stays the shared default.
  Styles sized;
  sized.push_back(Style(text_property(text_field::kSize, TextSize{Length::pt(20)})));
  FootnoteEntryValues values = footnote_entry_values_in(StyleChain(sized));
  EXPECT_DOUBLE_EQ(values.gap, 10 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(values.clearance, 20 * kUnitsPerPt);
  EXPECT_TRUE(value_equal(values.separator.v, a.v));

  // A set rule is read in separator, clearance, gap, indent order.
  EngineContext engine;
  // The gap is given first, yet the clearance (field 2) comes out at index 0 and the gap (field 3)
  // at index 1: the order follows the fields and not the call.
  Args args = make_args({{"gap", Value::length(Length::pt(3))}, {"clearance", Value::length(Length::pt(4))}});
  auto set = element_record<FootnoteEntry>().set(engine, args);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ((*set)[0].property()->field, 2);
  EXPECT_EQ((*set)[1].property()->field, 3);
  values = footnote_entry_values_in(StyleChain(*set));
  // An absolute gap replaces the one that scales with the text, so no text size enters here.
  EXPECT_DOUBLE_EQ(values.gap, 3 * kUnitsPerPt);

  Value entry = footnote_make<FootnoteEntry>({{nullptr, note("n")}});
  // Two styles come back in a fixed order, the paragraph property first and the text size second,
  // and the checks below index them by position.
  Styles shown = element_record<FootnoteEntry>().capability<ShowStylesOps>()->show_styles(
      entry.as_content(), StyleChain());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].property()->element, &element_record<ParElem>());
  EXPECT_EQ(shown[1].property()->field, text_field::kSize);
}

// The container and the marker carry nothing: no arguments, no styles,
// one hash for every instance, located so their rules can ask where.
TEST(Footnote, InternalElementsCarryNothing) {
  // Both records go through the same checks, so a rule broken by one of them is reported with its
  // name.
  for (const ElementRecord* rec : {&element_record<FootnoteContainer>(), &element_record<FootnoteMarker>()}) {
    EngineContext engine;
    Args none = make_args({});
    auto made = rec->construct(engine, none);
    ASSERT_TRUE(made.ok()) << rec->name;
    // Construction alone gives no source position; a span has to be set afterwards.
    EXPECT_EQ(made->as_content().span, kDetachedSpan);
    EXPECT_EQ(debug_string(*made), rec == &element_record<FootnoteMarker>() ? "FootnoteMarker"
                                                                            : "FootnoteContainer");
    Args again = make_args({});
    auto other = rec->construct(engine, again);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(hash128_of(*made), hash128_of(*other));
    EXPECT_TRUE(value_equal(*made, *other));
    EXPECT_TRUE(rec->capabilities.has(Capability::Locatable)) << rec->name;
    EXPECT_EQ(rec->scope, nullptr);

    // Handing a set rule an argument that the element has no field for is not an error at this
    // level. The call succeeds and yields an empty style list.
    Args one = make_args({{"body", note("x")}});
    auto set = rec->set(engine, one);
    ASSERT_TRUE(set.ok());
    EXPECT_TRUE(set->empty());
  }
}

TEST(Footnote, EntryLocationsDeriveFromTheNotes) {
  Location note_at{{5, 6}};
  // The derived location must be repeatable, because a marker's link and the entry it points at
  // work it out separately from the same note. It must also differ from the note's own location
  // and change when a single number of it changes.
  EXPECT_EQ(footnote_entry_location(note_at), footnote_entry_location(note_at));
  EXPECT_NE(footnote_entry_location(note_at), note_at);
  EXPECT_NE(footnote_entry_location(note_at), footnote_entry_location(Location{{5, 7}}));

  // Zero-keyed SipHash-1-3-128 over the location's 16 bytes, low half first,
  // then a 64-bit 1, all little-endian.
  for (Location at : {note_at, Location{{0xFEDCBA9876543210ULL, 0x0123456789ABCDEFULL}}}) {
    unsigned char bytes[24];
    for (int i = 0; i < 8; ++i) {
      // Shifting by 8 * i and keeping the low byte takes the bytes from the least significant end.
      // For 0xFEDCBA9876543210, i = 0 gives 0x10, i = 1 gives 0x32 and i = 7 gives 0xFE.
      bytes[i] = static_cast<unsigned char>(at.hash.lo >> (8 * i));
      bytes[8 + i] = static_cast<unsigned char>(at.hash.hi >> (8 * i));
      // The last eight bytes are the number 1 in little-endian form: bytes[16] is 1 and bytes[17]
      // to bytes[23] are 0.
      bytes[16 + i] = i == 0 ? 1 : 0;
    }
    orvel::utils::SipHasher<1, 3> sip;
    sip.write(bytes, sizeof bytes);
    EXPECT_EQ(footnote_entry_location(at).hash, sip.finish128());
  }
}

// A document of located footnotes, in order.
struct Notes {
  Layout layout;
  std::vector<Value> placed;
  // Placing comes first because it hands out the location, which is then written into the returned
  // value. Tests must use that returned value: the argument itself has no location and no label.
  Value add(Value footnote, std::optional<std::string_view> name = {}) {
    Location at = layout.place(footnote, 1, name);
    Value located = footnote;
    // Location and label are written to an unshared header, so other holders of the same content
    // keep theirs unchanged.
    ContentHeader* h = make_content_unique(located);
    h->location = at;
    if (name) h->label = label_id(*name);
    // The span is read from the count before the push, so the first footnote gets 100, the second
    // 101 and so on. Distinct spans let a test tell which footnote a result or an error belongs
    // to.
    located.set_span(100 + placed.size());
    placed.push_back(located);
    return located;
  }
};

// Success and failure both come back as a string, with failures prefixed by "error: ", so one
// comparison covers either outcome. A new Reader is made for each call.
std::string footnote_marker(const Value& footnote, const Introspector& doc,
                   const StyleChain& styles = StyleChain()) {
  Reader r(doc);
  auto shown = footnote_marker_content(footnote, r.engine, styles);
  if (!shown) return "error: " + shown.error()[0].message.str();
  std::string text;
  content_plain_text(*shown, text);
  return text;
}

TEST(Footnote, MarkersShowTheNumberOfTheNoteTheyStandFor) {
  MemoOff memo;
  Notes n;
  Value first = n.add(footnote_make<FootnoteElem>({{nullptr, note("a")}}), "first");
  Value again = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("first")}}), "again");
  Value twice = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("again")}}));
  Value second = n.add(footnote_make<FootnoteElem>({{nullptr, note("b")}}));
  // This is the third counted note, so pattern "a" turns 3 into "c". The match with its text "c"
  // plays no part, since the marker is read and not the body.
  Value lettered = n.add(footnote_make<FootnoteElem>({{"numbering", Value::str(Str("a"))}, {nullptr, note("c")}}));
  auto doc = n.layout.finish();
  EXPECT_EQ(footnote_marker(first, *doc), "1");
  EXPECT_EQ(footnote_marker(again, *doc), "1");
  // Through a footnote that is itself a reference.
  EXPECT_EQ(footnote_marker(twice, *doc), "1");
  // The references added nothing to count.
  EXPECT_EQ(footnote_marker(second, *doc), "2");
  EXPECT_EQ(footnote_marker(lettered, *doc), "c");
}

TEST(Footnote, ReferenceLoopsAndOtherTargetsFail) {
  MemoOff memo;
  Notes n;
  Value self = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("self")}}), "self");
  Value a = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("b")}}), "a");
  // Only the label "b" is needed to close the loop a, b, a, so the returned value is dropped.
  n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("a")}}), "b");
  Value to_heading = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("intro")}}));
  // The heading goes straight to the layout and not through add, so it takes no span from the
  // numbering of the footnotes.
  n.layout.place(footnote_make<HeadingElem>({{nullptr, note("Intro")}}), 1, "intro");
  Value missing = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("nowhere")}}));
  auto doc = n.layout.finish();
  EXPECT_EQ(footnote_marker(self, *doc), "error: footnote cannot reference itself");
  // A loop of two ends as well instead of being followed forever.
  EXPECT_EQ(footnote_marker(a, *doc), "error: footnote cannot reference itself");
  EXPECT_EQ(footnote_marker(to_heading, *doc), "error: referenced element should be a footnote");
  // rfind with start 0 can only match at the very beginning, so this is a prefix test. It requires
  // a failure without fixing its wording.
  EXPECT_EQ(footnote_marker(missing, *doc).rfind("error: ", 0), 0u);

  // The failures are placed at the footnote whose mark was being built.
  Reader r(*doc);
  auto failed = footnote_marker_content(to_heading, r.engine, StyleChain());
  ASSERT_FALSE(failed.ok());
  // to_heading is the fourth footnote added, so its span is 103. The error carries that span and
  // not one of the heading it points at.
  EXPECT_EQ(failed.error()[0].span, to_heading.as_content().span);
  EXPECT_TRUE(failed.error()[0].hints.empty());
}

const DirectLinkElem& as_link(const Value& v) {
  EXPECT_EQ(v.as_content().elem, &element_record<DirectLinkElem>()) << debug_string(v);
  return static_cast<const DirectLinkElem&>(*v.as_content().header);
}

std::string link_text(const DirectLinkElem& link) {
  std::string text;
  content_plain_text(link.body.v, text);
  return text;
}

Styles german_text() {
  return {Style(text_property(text_field::kLang, *cast_lang(Value::str(Str("de")))))};
}

TEST(Footnote, MarkersLinkToTheEntryOfTheNoteThatCarriesThem) {
  MemoOff memo;
  Notes n;
  // Labels are resolved in the finished document, so a footnote may refer to one that is placed
  // after it, as a does to b and b to c.
  Value a = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("b")}}), "a");
  Value b = n.add(footnote_make<FootnoteElem>({{nullptr, footnote_label("c")}}), "b");
  Value c = n.add(footnote_make<FootnoteElem>({{nullptr, note("carried")}}), "c");
  auto doc = n.layout.finish();
  // The expected target derives from the location of c, the only one of the three with content. A
  // link built from the location of a or b would lead to an entry that belongs to no note.
  Location entry_of_c = footnote_entry_location(*c.as_content().header->location);
  struct Case {
    const Value* footnote;
    size_t lookups;  // one per label followed
  };
  // From a the labels "b" and "c" are followed, which makes two lookups; from b only "c"; c holds
  // its own note and needs none.
  for (Case k : {Case{&a, 2}, Case{&b, 1}, Case{&c, 0}}) {
    const Value& footnote = *k.footnote;
    // A new Reader for every case starts with an empty sink, so the lookups of one case are not
    // counted in the next.
    Reader r(*doc);
    auto shown = footnote_marker_content(footnote, r.engine, StyleChain());
    ASSERT_TRUE(shown.ok()) << shown.error()[0].message.str();
    const DirectLinkElem& link = as_link(*shown);
    EXPECT_EQ(link.loc, entry_of_c);
    EXPECT_EQ(link_text(link), "1");
    ASSERT_TRUE(link.alt.has_value());
    EXPECT_EQ(link.alt->view(), "Footnote 1");
    // The span comes from the footnote being marked, while the link target comes from the note at
    // the end of the chain. The marker does not take over the footnote's location or label.
    EXPECT_EQ(shown->as_content().span, footnote.as_content().span);
    EXPECT_FALSE(shown->as_content().header->location.has_value());
    EXPECT_FALSE(shown->as_content().header->label.has_value());
    // Every label followed is recorded for the convergence check.
    size_t lookups = 0;
    for (const RecordRef& record : r.sink.records())
      if (record->type_id() == QueryLabelIntrospection::kTypeId) ++lookups;
    EXPECT_EQ(lookups, k.lookups);
  }

  // Only the word in the alternative text depends on the language of the chain; the number stays
  // 1.
  Reader r(*doc);
  Styles german = german_text();
  auto shown = footnote_marker_content(a, r.engine, StyleChain(german));
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(as_link(*shown).alt->view(), "Fußnote 1");
}

// The styles of `set footnote(numbering: "a")`.
Styles lettered_footnotes() {
  EngineContext engine;
  Args args = make_args({{"numbering", Value::str(Str("a"))}});
  auto set = element_record<FootnoteElem>().set(engine, args);
  EXPECT_TRUE(set.ok());
  return set ? *set : Styles();
}

TEST(Footnote, MarkerNumberingIsOwnThenSetRuleThenArabic) {
  MemoOff memo;
  Styles lettered = lettered_footnotes();
  Notes n;
  Value own = n.add(footnote_make<FootnoteElem>({{"numbering", Value::str(Str("*"))}, {nullptr, note("a")}}));
  Value plain = n.add(footnote_make<FootnoteElem>({{nullptr, note("b")}}));
  auto doc = n.layout.finish();
  struct Case {
    const Value* footnote;
    bool set_rule;
    const char* shown;
  };
  // `own` is the first note and `plain` the second. An own "*" wins with or without the set rule,
  // while `plain` shows 2 as "b" under the rule's pattern "a" and as "2" without it.
  for (Case c : {Case{&own, true, "*"}, Case{&own, false, "*"}, Case{&plain, true, "b"},
                 Case{&plain, false, "2"}}) {
    StyleChain chain = c.set_rule ? StyleChain(lettered) : StyleChain();
    EXPECT_EQ(footnote_marker(*c.footnote, *doc, chain), c.shown) << c.shown;
  }
}

TEST(Footnote, EntryPartsNeedALocatedNote) {
  MemoOff memo;
  Notes n;
  // This note comes first so that the one under test is number 2 and cannot be mistaken for a
  // counter that starts afresh.
  n.add(footnote_make<FootnoteElem>({{nullptr, note("a")}}));
  Value located = n.add(footnote_make<FootnoteElem>({{nullptr, note("b")}}));
  auto doc = n.layout.finish();
  Reader r(*doc);
  auto parts = footnote_entry_parts(footnote_entry_for(located), 4, r.engine, StyleChain());
  ASSERT_TRUE(parts.ok());
  std::string number;
  content_plain_text(parts->prefix, number);
  EXPECT_EQ(number, "2");
  // The body is the note's own content, shared by header and not rebuilt.
  EXPECT_EQ(parts->body.as_content().header, as_footnote(located).body.content.v.as_content().header);

  // An entry constructed from bare text wraps it in a new footnote that was never placed, so there
  // is no location to number it by or link back to.
  Value unlocated = footnote_make<FootnoteEntry>({{nullptr, note("n")}});
  auto failed = footnote_entry_parts(unlocated, 4, r.engine, StyleChain());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error()[0].message.view(), "footnote entry must have a location");
  // The error takes the span passed to the call, here 4, and the hint has no position of its own.
  EXPECT_EQ(failed.error()[0].span, 4u);
  ASSERT_EQ(failed.error()[0].hints.size(), 1u);
  EXPECT_EQ(failed.error()[0].hints[0].text.view(),
            "try using a query or a show rule to customize the footnote instead");
  EXPECT_EQ(failed.error()[0].hints[0].span, kDetachedSpan);
}

// The entry's number is a raised link back to the note, read out as the
// number alone, and follows the note's own numbering only.
TEST(Footnote, EntryNumbersLinkBackToTheirNotes) {
  MemoOff memo;
  Styles lettered = lettered_footnotes();
  Styles german = german_text();
  Notes n;
  n.add(footnote_make<FootnoteElem>({{nullptr, note("a")}}));
  Value plain = n.add(footnote_make<FootnoteElem>({{nullptr, note("b")}}));
  Value roman = n.add(footnote_make<FootnoteElem>({{"numbering", Value::str(Str("I"))}, {nullptr, note("c")}}));
  auto doc = n.layout.finish();
  struct Case {
    const Value* note;
    StyleChain chain;
    const char* number;
  };
  // The second note stays "2" under a rule that would letter its marker as "b", and the third
  // shows "III" through its own pattern. The German chain adds no word to the alternative text,
  // unlike in the marker.
  for (const Case& c : {Case{&plain, StyleChain(lettered), "2"}, Case{&plain, StyleChain(german), "2"},
                        Case{&roman, StyleChain(lettered), "III"}}) {
    Reader r(*doc);
    auto parts = footnote_entry_parts(footnote_entry_for(*c.note), 7, r.engine, c.chain);
    ASSERT_TRUE(parts.ok()) << parts.error()[0].message.str();
    // The prefix is a superscript around a link, and both carry the span passed in. The element is
    // checked before the cast, which would otherwise read a different type.
    ASSERT_EQ(parts->prefix.as_content().elem, &element_record<SuperElem>());
    const auto& super = static_cast<const SuperElem&>(*parts->prefix.as_content().header);
    EXPECT_EQ(parts->prefix.as_content().span, 7u);
    const DirectLinkElem& link = as_link(super.body.v);
    // The way back targets the note's own location, whereas the marker targets the location
    // derived from it.
    EXPECT_EQ(link.loc, *c.note->as_content().header->location);
    EXPECT_EQ(super.body.v.as_content().span, 7u);
    EXPECT_EQ(link_text(link), c.number);
    ASSERT_TRUE(link.alt.has_value());
    EXPECT_EQ(link.alt->view(), c.number);
  }
}

}  // namespace
