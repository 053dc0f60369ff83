// Footnotes and their entries: construction and casts, equality, the
// counter steps, the shared defaults, the entry values a page run reads,
// and the markers of notes and of footnotes that point at other footnotes.
#include "orvel-library/model/footnote.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "../introspection/counter_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/text_elem.h"

using namespace orvel::library;
using orvel::library::testing::label_id;
using orvel::library::testing::make_args;
using orvel::library::testing::Layout;
using orvel::library::testing::MemoOff;
using orvel::library::testing::Reader;

namespace {

using Arg2 = std::pair<const char*, Value>;

template <class E>
SourceResult<Value> construct(std::initializer_list<Arg2> items) {
  EngineContext engine;
  Args args = make_args(items);
  return element_record<E>().construct(engine, args);
}
template <class E>
Value make(std::initializer_list<Arg2> items) {
  auto v = construct<E>(items);
  EXPECT_TRUE(v.ok()) << (v ? "" : v.error()[0].message.str());
  return v ? *v : Value();
}

Value note(const char* text) { return text_element_content(Str(text)); }
Value label(const char* name) { return Value::label(label_id(name)); }
const FootnoteElem& as_footnote(const Value& v) {
  return static_cast<const FootnoteElem&>(*v.as_content().header);
}
const FootnoteEntry& as_entry(const Value& v) {
  return static_cast<const FootnoteEntry&>(*v.as_content().header);
}

TEST(Footnote, ConstructionCastsItsArguments) {
  struct Case {
    bool entry;
    std::vector<Arg2> args;
    const char* error;  // null: accepted
  };
  const Case cases[] = {
      {false, {{nullptr, note("a")}}, nullptr},
      {false, {{nullptr, label("x")}}, nullptr},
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
    for (const auto& [name, value] : c.args) {
      if (name)
        args.push_named(Str(name), value);
      else
        args.push_positional(value);
    }
    const ElementRecord& rec = c.entry ? element_record<FootnoteEntry>() : element_record<FootnoteElem>();
    auto r = rec.construct(engine, args);
    if (!c.error) {
      EXPECT_TRUE(r.ok()) << (r ? "" : r.error()[0].message.str());
    } else {
      ASSERT_FALSE(r.ok()) << c.error;
      EXPECT_EQ(r.error()[0].message.view(), c.error);
    }
  }
}

TEST(Footnote, BodiesAreNotesOrReferences) {
  Value with_note = make<FootnoteElem>({{nullptr, note("a")}});
  Value reference = make<FootnoteElem>({{nullptr, label("x")}});
  EXPECT_FALSE(as_footnote(with_note).body.is_reference());
  EXPECT_TRUE(as_footnote(reference).body.is_reference());
  EXPECT_EQ(debug_string(with_note).find("body: Content("), debug_string(with_note).find("body: "));
  EXPECT_NE(debug_string(reference).find("body: Reference(Label(\"x\"))"), std::string::npos)
      << debug_string(reference);

  // Only notes step the counter.
  const CountedOps& counted = *element_record<FootnoteElem>().capability<CountedOps>();
  auto step = counted.counter_update(with_note.as_content());
  ASSERT_TRUE(step.has_value());
  EXPECT_EQ(step->kind, CounterUpdate::Kind::Step);
  EXPECT_EQ(step->level, 1u);
  EXPECT_FALSE(counted.counter_update(reference.as_content()).has_value());

  // The entry is reached as footnote.entry.
  const Binding* entry = scope_get(*FootnoteElem::scope(), "entry");
  ASSERT_NE(entry, nullptr);
}

TEST(Footnote, Equality) {
  Value unset = make<FootnoteElem>({{nullptr, note("a")}});
  Value explicit_one = make<FootnoteElem>({{"numbering", Value::str(Str("1"))}, {nullptr, note("a")}});
  Value same_label = make<FootnoteElem>({{nullptr, label("x")}});
  Value other_label = make<FootnoteElem>({{nullptr, label("y")}});
  Value content_x = make<FootnoteElem>({{nullptr, note("x")}});
  EXPECT_TRUE(value_equal(unset, make<FootnoteElem>({{nullptr, note("a")}})));
  EXPECT_FALSE(value_equal(unset, explicit_one));
  EXPECT_TRUE(value_equal(same_label, make<FootnoteElem>({{nullptr, label("x")}})));
  EXPECT_FALSE(value_equal(same_label, other_label));
  EXPECT_FALSE(value_equal(same_label, content_x));
}

TEST(Footnote, EntriesWrapPlainContentInANewFootnote) {
  Value from_text = make<FootnoteEntry>({{nullptr, note("n")}});
  const Value& wrapped = as_entry(from_text).note.v.v;
  ASSERT_EQ(wrapped.as_content().elem, &element_record<FootnoteElem>());
  EXPECT_FALSE(as_footnote(wrapped).numbering.has_value());
  EXPECT_TRUE(value_equal(as_footnote(wrapped).body.content.v, note("n")));

  Value footnote = make<FootnoteElem>({{nullptr, note("n")}});
  Value from_footnote = make<FootnoteEntry>({{nullptr, footnote}});
  EXPECT_EQ(as_entry(from_footnote).note.v.v.as_content().header, footnote.as_content().header);
}

TEST(Footnote, EntryDefaultsAndShowStyles) {
  const ContentValue& a = FootnoteEntry::footnote_separator_default();
  const ContentValue& b = FootnoteEntry::footnote_separator_default();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(a.v.as_content().elem->name, "line");
  EXPECT_NE(debug_string(a.v).find("30%"), std::string::npos) << debug_string(a.v);

  Styles sized;
  sized.push_back(Style(text_property(text_field::kSize, TextSize{Length::pt(20)})));
  FootnoteEntryValues values = footnote_entry_values_in(StyleChain(sized));
  EXPECT_DOUBLE_EQ(values.gap, 10 * kUnitsPerPt);
  EXPECT_DOUBLE_EQ(values.clearance, 20 * kUnitsPerPt);
  EXPECT_TRUE(value_equal(values.separator.v, a.v));

  // A set rule is read in separator, clearance, gap, indent order.
  EngineContext engine;
  Args args = make_args({{"gap", Value::length(Length::pt(3))}, {"clearance", Value::length(Length::pt(4))}});
  auto set = element_record<FootnoteEntry>().set(engine, args);
  ASSERT_TRUE(set.ok());
  ASSERT_EQ(set->size(), 2u);
  EXPECT_EQ((*set)[0].property()->field, 2);
  EXPECT_EQ((*set)[1].property()->field, 3);
  values = footnote_entry_values_in(StyleChain(*set));
  EXPECT_DOUBLE_EQ(values.gap, 3 * kUnitsPerPt);

  Value entry = make<FootnoteEntry>({{nullptr, note("n")}});
  Styles shown = element_record<FootnoteEntry>().capability<ShowStylesOps>()->show_styles(
      entry.as_content(), StyleChain());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].property()->element, &element_record<ParElem>());
  EXPECT_EQ(shown[1].property()->field, text_field::kSize);
}

TEST(Footnote, EntryLocationsDeriveFromTheNotes) {
  Location note_at{{5, 6}};
  EXPECT_EQ(footnote_entry_location(note_at), footnote_entry_location(note_at));
  EXPECT_NE(footnote_entry_location(note_at), note_at);
  EXPECT_NE(footnote_entry_location(note_at), footnote_entry_location(Location{{5, 7}}));
}

// A document of located footnotes, in order.
struct Notes {
  Layout layout;
  std::vector<Value> placed;
  Value add(Value footnote, std::optional<std::string_view> name = {}) {
    Location at = layout.place(footnote, 1, name);
    Value located = footnote;
    ContentHeader* h = make_content_unique(located);
    h->location = at;
    if (name) h->label = label_id(*name);
    placed.push_back(located);
    return located;
  }
};

std::string marker(const Value& footnote, const Introspector& doc,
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
  Value first = n.add(make<FootnoteElem>({{nullptr, note("a")}}), "first");
  Value again = n.add(make<FootnoteElem>({{nullptr, label("first")}}), "again");
  Value twice = n.add(make<FootnoteElem>({{nullptr, label("again")}}));
  Value second = n.add(make<FootnoteElem>({{nullptr, note("b")}}));
  Value lettered = n.add(make<FootnoteElem>({{"numbering", Value::str(Str("a"))}, {nullptr, note("c")}}));
  auto doc = n.layout.finish();
  EXPECT_EQ(marker(first, *doc), "1");
  EXPECT_EQ(marker(again, *doc), "1");
  // Through a footnote that is itself a reference.
  EXPECT_EQ(marker(twice, *doc), "1");
  // The references added nothing to count.
  EXPECT_EQ(marker(second, *doc), "2");
  EXPECT_EQ(marker(lettered, *doc), "c");
}

TEST(Footnote, ReferenceLoopsAndOtherTargetsFail) {
  MemoOff memo;
  Notes n;
  Value self = n.add(make<FootnoteElem>({{nullptr, label("self")}}), "self");
  Value a = n.add(make<FootnoteElem>({{nullptr, label("b")}}), "a");
  n.add(make<FootnoteElem>({{nullptr, label("a")}}), "b");
  Value to_probe = n.add(make<FootnoteElem>({{nullptr, label("probe")}}));
  n.layout.probe(1, "probe");
  Value missing = n.add(make<FootnoteElem>({{nullptr, label("nowhere")}}));
  auto doc = n.layout.finish();
  EXPECT_EQ(marker(self, *doc), "error: footnote cannot reference itself");
  EXPECT_EQ(marker(a, *doc), "error: footnote cannot reference itself");
  EXPECT_EQ(marker(to_probe, *doc), "error: referenced element should be a footnote");
  EXPECT_EQ(marker(missing, *doc).rfind("error: ", 0), 0u);
}

TEST(Footnote, EntryPartsNeedALocatedNote) {
  MemoOff memo;
  Notes n;
  n.add(make<FootnoteElem>({{nullptr, note("a")}}));
  Value located = n.add(make<FootnoteElem>({{nullptr, note("b")}}));
  auto doc = n.layout.finish();
  Reader r(*doc);
  auto parts = footnote_entry_parts(footnote_entry_for(located), 4, r.engine, StyleChain());
  ASSERT_TRUE(parts.ok());
  std::string number;
  content_plain_text(parts->prefix, number);
  EXPECT_EQ(number, "2");
  EXPECT_TRUE(value_equal(parts->body, note("b")));

  Value unlocated = make<FootnoteEntry>({{nullptr, note("n")}});
  auto failed = footnote_entry_parts(unlocated, 4, r.engine, StyleChain());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error()[0].message.view(), "footnote entry must have a location");
  EXPECT_EQ(failed.error()[0].span, 4u);
  ASSERT_EQ(failed.error()[0].hints.size(), 1u);
}

}  // namespace
