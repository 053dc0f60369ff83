/*
 * Checks the records that remember what was asked of the introspector and explain why a result
 * failed to settle. A history of six runs is built from small documents of footnotes, and a query
 * record compares what its selector finds in the last two. The other test covers the debug text
 * and equality of two kinds of record, where kind, subject and span must agree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-layout/introspect/document_introspection.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/model/footnote.h"

using namespace orvel::library;
namespace layout = orvel::layout;

namespace {

constexpr SpanBits kHere = 0x0004000000000010ULL;
constexpr SpanBits kThere = 0x0004000000000030ULL;
const Location kDocument{Hash128{40, 40}};

Selector footnotes() { return Selector::elem(&element_record<FootnoteElem>()); }

// A laid-out document holding one footnote per text, in order.
Rc<DocumentIntrospector> with_notes(const std::vector<const char*>& notes) {
  DocumentIntrospector::Builder b;
  uint64_t n = 0;
  for (const char* note : notes) {
    FootnoteElem f;
    f.body.content = ContentValue{text_element_content(Str(note))};
    Value v = make_content(std::move(f));
    // A different first hash word per note keeps the locations distinct within a document: 700,
    // 701 and so on.
    const Location at{Hash128{700 + n, 1}};
    make_content_unique(v)->location = at;
    // The counter also serves as the vertical position, so it is advanced here, after the location
    // has used it.
    b.start(v, PagedPosition{1, 0, double(n++)});
    // Closes the element that start() opened, so it must be given the same location.
    b.end(at, Hash128{5, 5});
  }
  b.page(std::nullopt, Value::none());
  return b.finish();
}

// Six runs: the empty introspector, then one document per list.
struct History {
  // Owns the introspectors that runs merely points to. Growing the vector moves the handles but
  // not the documents, so the stored pointers stay valid.
  std::vector<Rc<DocumentIntrospector>> docs;
  IntrospectionHistory runs;
  explicit History(const std::vector<std::vector<const char*>>& per_run) {
    runs.runs[0] = &empty_introspector();
    // Reads five lists without checking, so a case must supply at least that many.
    for (size_t i = 0; i < 5; ++i) {
      docs.push_back(with_notes(per_run[i]));
      runs.runs[i + 1] = docs.back().get();
    }
  }
};

}  // namespace

TEST(HtmlRecords, TheNoteQueryExplainsOnlyAChangeBetweenTheLastTwoRuns) {
  QueryIntrospection record(footnotes(), kHere);
  struct Case {
    std::vector<std::vector<const char*>> runs;
    const char* explanation;  // nullptr: stable
  };
  // The first case changes in its early runs but ends with two equal ones, so it counts as stable.
  // Going from one note to two reports the number; one note with a different text keeps the count
  // and reports the query instead.
  const Case cases[] = {
      {{{"a"}, {"a", "b"}, {}, {"a", "b"}, {"a", "b"}}, nullptr},
      {{{"a"}, {"a"}, {"a"}, {"a"}, {"a", "b"}}, "number of footnote elements did not stabilize"},
      {{{"a"}, {"a"}, {"a"}, {"a"}, {"changed"}}, "query for footnote elements did not stabilize"},
  };
  for (const Case& c : cases) {
    // The temporary History lives until diagnose() has returned, which is long enough because the
    // diagnostic is returned by value.
    std::optional<Diagnostic> d = record.diagnose({}, History(c.runs).runs);
    if (!c.explanation) {
      EXPECT_FALSE(d.has_value());
      continue;
    }
    ASSERT_TRUE(d.has_value()) << c.explanation;
    EXPECT_EQ(d->message.view(), c.explanation);
    EXPECT_EQ(d->span, kHere);
  }
}

TEST(HtmlRecords, RecordsPrintTheirFieldsAndEqualOnlyTheirOwnKind) {
  const Selector within = Selector::within(footnotes(), Selector::location(kDocument));
  QueryIntrospection narrowed(within, kHere);
  const std::string text = narrowed.debug();
  EXPECT_EQ(text, "QueryIntrospection(Within { selector: Elem(footnote, None), ancestor: Location(" +
                      debug_location(kDocument) + ") }, Span(" + std::to_string(kHere) + "))");

  layout::DocumentIntrospection document(kDocument, kHere);
  EXPECT_EQ(document.debug(),
            "DocumentIntrospection(" + debug_location(kDocument) + ", Span(" + std::to_string(kHere) + "))");

  EXPECT_TRUE(narrowed.equal(QueryIntrospection(within, kHere)));
  EXPECT_FALSE(narrowed.equal(QueryIntrospection(within, kThere)));
  EXPECT_FALSE(narrowed.equal(QueryIntrospection(footnotes(), kHere)));
  EXPECT_FALSE(narrowed.equal(document));
  EXPECT_FALSE(document.equal(narrowed));
  // Both records hold the same location and the same span, so just their kind can tell them apart.
  EXPECT_FALSE(QueryIntrospection(Selector::location(kDocument), kHere).equal(document));
  EXPECT_TRUE(document.equal(layout::DocumentIntrospection(kDocument, kHere)));
  EXPECT_FALSE(document.equal(layout::DocumentIntrospection(kDocument, kThere)));
}
