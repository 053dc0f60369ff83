/*
 * Exercises the loop that lays a document out again until the introspector's answers settle or
 * five attempts are spent. Most tests send a small project through compile_with and a FakeLayout,
 * whose hook pushes warnings, records or errors into the engine and whose run count is checked
 * against the outcome. Two others run the real compile and compare its pages with those made while
 * memoization is off. The memo cache is shared by the whole process, so the tests that depend on
 * it evict before measuring and again when done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-layout/pages/document.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_counts.h"
#include "orvel/compile.h"
#include "project.h"

namespace lib = orvel::library;
using orvel::CompileOutcome;
using orvel::testing::Project;

namespace {

lib::Diagnostic diagnostic(lib::Severity severity, std::string message) {
  lib::Diagnostic d;
  d.severity = severity;
  d.message = lib::Str(message);
  return d;
}

std::vector<std::string> messages(const std::vector<lib::Diagnostic>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.message.str());
  return out;
}
// Copies the list into a vector so that both kinds of diagnostic list are converted by the
// overload above.
std::vector<std::string> messages(const lib::DiagList& list) {
  return messages(std::vector<lib::Diagnostic>(list.begin(), list.end()));
}
std::vector<std::string> hints(const lib::Diagnostic& d) {
  std::vector<std::string> out;
  for (const auto& h : d.hints) out.push_back(h.text.str());
  return out;
}

// A record that explains itself with a warning of its own (or with none).
class Note final : public lib::RecordedIntrospection {
 public:
  Note(int id, bool explains) : id_(id), explains_(explains) {}
  std::string debug() const override { return "Note"; }
  lib::Hash128 type_id() const override { return {0x6e6f7465, 1}; }
  std::optional<lib::Diagnostic> diagnose(const lib::DiagnoseInputs&,
                                          const lib::IntrospectionHistory& history) const override {
    // Every introspector of the run is there, the empty one first.
    for (const lib::Introspector* in : history.runs) EXPECT_NE(in, nullptr);
    EXPECT_EQ(history.runs[0]->pages(), 0u);
    // A record without a diagnosis adds no warning. When no record of a run explains itself, even
    // the general convergence warning is left out, as the {false, false} case below expects.
    if (!explains_) return std::nullopt;
    return diagnostic(lib::Severity::Warning, "note " + std::to_string(id_));
  }
  // The cast is unchecked, so the other record must be a Note too. Equality looks at the id alone
  // and ignores explains_, and hash_fields writes the same single field so that equal notes hash
  // alike.
  bool eq_same_type(const lib::RecordedIntrospection& o) const override {
    return static_cast<const Note&>(o).id_ == id_;
  }
  void hash_fields(lib::DynHasher& h) const override { h.write_u64(uint64_t(id_)); }

 private:
  // The index of the record within its case; it reappears in the text of the warning, as in "note
  // 2".
  int id_;
  bool explains_;
};

// A document of `pages` blank pages.
lib::PagedDocument blank_document(uint64_t pages) {
  lib::DocumentIntrospector::Builder b;
  // The introspector gets as many pages as the vector below holds, so the page count the next
  // attempt asks for is the one this document really has.
  for (uint64_t i = 0; i < pages; ++i) b.page(std::nullopt, lib::Value::none());
  lib::PagedDocument doc;
  doc.pages = std::make_shared<const std::vector<lib::Page>>(pages);
  doc.introspector = b.finish();
  return doc;
}

// A stand-in layout that counts its runs, asks the previous page count when
// `asks` and makes one page more than it saw, so it never settles; the
// hooks add warnings, records and errors per attempt.
struct FakeLayout {
  int runs = 0;
  // When false, the layout sees 0 without asking, makes one page and gives the loop no reason to
  // run it again.
  bool asks = true;
  // May be left empty. It runs after the page count was asked for and before the document is made,
  // with attempts counted from 1.
  std::function<void(lib::EngineContext&, int attempt)> during;

  // The returned function captures this object by pointer, so the FakeLayout must outlive the
  // compile that calls it.
  orvel::PageLayout get() {
    return [this](lib::EngineContext& engine, const lib::ContentValue&, lib::StyleChain)
               -> lib::SourceResult<lib::PagedDocument> {
      ++runs;
      // The question has to go through the tracked call, since a changed answer to a tracked
      // question is what forces another attempt.
      uint64_t seen = asks ? lib::introspector_pages_tracked(*engine.introspector) : 0;
      if (during) during(engine, runs);
      // Seeing 0 pages makes 1, seeing 1 makes 2 and seeing 2 makes 1, so the result differs from
      // the answer it was based on in each attempt.
      return blank_document(seen % 2 + 1);
    };
  }
};

// The layout ignores the content it is given, so the text matters only for whether evaluation
// succeeds. It is taken by reference so that the test can read the run count afterwards.
CompileOutcome compile_with(Project& p, FakeLayout& layout, const char* text = "Hello") {
  p.write("main.orv", text);
  auto world = p.world("main.orv");
  return orvel::compile_document_with(*world, std::nullopt, layout.get());
}

}  // namespace

TEST(CompileLoop, ADocumentThatAsksNothingIsLaidOutOnce) {
  Project p;
  FakeLayout layout;
  layout.asks = false;
  CompileOutcome out = compile_with(p, layout);
  // Has to be fatal, because the page count below is read through the output.
  ASSERT_TRUE(out.output.ok());
  EXPECT_EQ(out.layouts, 1u);
  EXPECT_EQ(layout.runs, 1);
  EXPECT_EQ(out.output->page_count(), 1u);
}

TEST(CompileLoop, AnUnsettledDocumentIsExplainedByItsRecords) {
  struct Case {
    // The position in this list becomes the note's id, so {true, false, true, true} yields notes
    // 0, 2 and 3 and a hint that counts three warnings.
    std::vector<bool> records;  // explaining or not, pushed by every attempt
    std::vector<std::string> warnings;
    std::string first_hint;
  };
  // The second hint of the convergence warning, after the one that counts the additional warnings.
  std::string help = "see " + std::string(orvel::kConvergenceHelp) + " for help";
  const Case cases[] = {
      {{true},
       {"document did not converge within five attempts", "note 0"},
       "see 1 additional warning for more details"},
      {{true, false, true, true},
       {"document did not converge within five attempts", "note 0", "note 2", "note 3"},
       "see 3 additional warnings for more details"},
      {{false, false}, {}, ""},
  };
  for (const Case& c : cases) {
    Project p;
    FakeLayout layout;
    layout.during = [&](lib::EngineContext& engine, int) {
      for (size_t i = 0; i < c.records.size(); ++i)
        lib::sink_push_record_tracked(
            engine, lib::RecordRef(lib::make_rc<Note>(int(i), c.records[i])));
    };
    CompileOutcome out = compile_with(p, layout);
    ASSERT_TRUE(out.output.ok());
    EXPECT_EQ(layout.runs, 5);
    EXPECT_EQ(out.layouts, 5u);
    // The fifth document: the count alternates 1, 2, 1, 2, 1.
    EXPECT_EQ(out.output->page_count(), 1u);
    EXPECT_EQ(messages(out.warnings), c.warnings);
    // With no warnings there is no first element whose hints could be read.
    if (!c.warnings.empty()) {
      EXPECT_EQ(hints(out.warnings[0]), (std::vector<std::string>{c.first_hint, help}));
    }
  }
}

// A later layout takes the first one's realization when that asked the
// introspector nothing, and realizes again when it asked; either way the
// pages are those of a compile that keeps nothing.
TEST(CompileLoop, ALaterLayoutReusesTheRealizationOnlyWhenItAskedNothing) {
  const struct {
    const char* name;
    const char* text;
    // Here `kept` is the number of realize_document entries after both layouts: 1 when the second
    // layout could take the first one's realization, 0 when the realization asked something and so
    // was not stored.
    size_t pages, kept;
  } cases[] = {
      {"only the footer asks",
       "#set page(height: 120pt, footer: context [#counter(page).display() of "
       "#counter(page).final().first()])\n= One\nText\n#pagebreak()\n= Two\nMore",
       2, 1},
      {"a paragraph asks", "= One\n\n= Two\n\nHeadings: #context counter(heading).final().first()",
       1, 0},
      {"the document asks", "#context if query(heading).len() > 1 [#pagebreak()]\n= One\n\n= Two\n",
       2, 0},
  };
  // Joins the frame dumps of the pages into one string for comparison. A failed compile gives an
  // empty string.
  auto pages = [](const CompileOutcome& out) {
    std::string dump;
    if (out.output.ok())
      for (const lib::Page& page : *out.output->pages) dump += lib::dump_frame(page.frame) + "\n";
    return dump;
  };
  for (const auto& c : cases) {
    Project p;
    p.write("main.orv", c.text);
    auto world = p.world("main.orv");
    // Entries left by the case before would otherwise be counted in this one.
    orvel::utils::memo_evict(0);
    CompileOutcome kept = orvel::compile_document(*world);
    ASSERT_TRUE(kept.output.ok()) << c.name;
    EXPECT_EQ(kept.layouts, 2u) << c.name;
    EXPECT_EQ(kept.output->pages->size(), c.pages) << c.name;
    EXPECT_EQ(orvel::utils::memo_entry_counts()["realize_document"], c.kept) << c.name;
    // The switch is global. It is turned back on right after the one compile that needs it off,
    // before any expectation is checked, so the cases that follow still store their results.
    orvel::utils::set_memoization_enabled(false);
    CompileOutcome plain = orvel::compile_document(*world);
    orvel::utils::set_memoization_enabled(true);
    EXPECT_EQ(pages(kept), pages(plain)) << c.name;
  }
  orvel::utils::memo_evict(0);
}

// A long document is realized in parts kept from one compile to the next:
// after an edit only the edited part is realized again in each layout, and
// a part whose introspector answers differ between the layouts (footnote
// numbers, a heading count) is realized for each; the pages and warnings
// are those of a compile that keeps nothing.
TEST(CompileLoop, AnEditRealizesAgainOnlyThePartItChanged) {
  auto novel = [](const std::string& edit) {
    std::string s = "#set page(height: 200pt, numbering: \"1\")\n";
    for (int c = 0; c < 4; ++c) {
      if (c > 0) s += "#pagebreak(to: \"odd\")\n";
      s += "= Chapter " + std::to_string(c) + "\n\n";
      for (int p = 0; p < 12; ++p) {
        // The edit lands in a single paragraph, number 3 of chapter 1; the empty edit gives the
        // unedited text.
        s += "Paragraph " + std::to_string(p) + (c == 1 && p == 3 ? edit : "") + " of chapter " +
             std::to_string(c) + ".";
        // Paragraphs 2 and 7 of each chapter get a note, which makes eight in the document.
        if (p % 5 == 2) s += "#footnote[A note.]";
        s += "\n\n";
      }
    }
    // This count is asked for after the last chapter. The first layout works against an empty
    // introspector, while the second finds four headings.
    return s + "Chapters: #context counter(heading).final().first()\n";
  };
  auto pages = [](const CompileOutcome& out) {
    std::string dump;
    if (out.output.ok())
      for (const lib::Page& page : *out.output->pages) dump += lib::dump_frame(page.frame) + "\n";
    return dump;
  };
  orvel::utils::memo_evict(0);
  // The entry count at the end of the round before. The memo is not evicted between rounds, so the
  // total runs 6, 8, 10 and the difference is what one compile added.
  size_t stored = 0;
  // The order matters: the unedited text fills the empty memo, and the two edits then find its
  // unchanged parts there.
  for (const char* edit : {"", " edited", " edited again"}) {
    Project p;
    p.write("main.orv", novel(edit));
    auto world = p.world("main.orv");
    CompileOutcome kept = orvel::compile_document(*world);
    ASSERT_TRUE(kept.output.ok()) << edit;
    EXPECT_EQ(kept.layouts, 2u) << edit;
    const size_t now = orvel::utils::memo_entry_counts()["realize_part"];
    // Cold: each layout keeps its three parts. Edited: the edited part
    // once per layout.
    EXPECT_EQ(now - stored, *edit ? 2u : 6u) << edit;
    stored = now;
    // The compile with memoization off must add no entries, because `stored` was taken before it
    // and the next round's difference would include them.
    orvel::utils::set_memoization_enabled(false);
    CompileOutcome plain = orvel::compile_document(*world);
    orvel::utils::set_memoization_enabled(true);
    EXPECT_EQ(pages(kept), pages(plain)) << edit;
    EXPECT_EQ(messages(kept.warnings), messages(plain.warnings)) << edit;
  }
  orvel::utils::memo_evict(0);
}

TEST(CompileLoop, OnlyTheFinalLayoutsWarningsRemain) {
  Project p;
  FakeLayout layout;
  layout.during = [](lib::EngineContext& engine, int attempt) {
    lib::sink_warn_tracked(engine, diagnostic(lib::Severity::Warning, "every time"));
    lib::sink_warn_tracked(engine, diagnostic(lib::Severity::Warning,
                                              "attempt " + std::to_string(attempt)));
  };
  // A warning every attempt makes is kept once; those of attempts 1 to 4 go.
  CompileOutcome out = compile_with(p, layout);
  ASSERT_TRUE(out.output.ok());
  // The layout does not settle here either, but it pushes no records, so there is no convergence
  // warning beside these two.
  EXPECT_EQ(messages(out.warnings), (std::vector<std::string>{"every time", "attempt 5"}));
}

TEST(CompileLoop, ErrorsStopTheRun) {
  {
    // Evaluation fails: no layout runs.
    Project p;
    FakeLayout layout;
    CompileOutcome out = compile_with(p, layout, "#(1 + \"a\")");
    ASSERT_FALSE(out.output.ok());
    EXPECT_EQ(layout.runs, 0);
    EXPECT_EQ(out.layouts, 0u);
    EXPECT_EQ(messages(out.output.error()),
              (std::vector<std::string>{"cannot add integer and string"}));
  }
  {
    // A layout fails: its errors, equal ones once, and none of its warnings.
    Project p;
    FakeLayout layout;
    // FakeLayout can only return a document, so the failing layout is written out here and borrows
    // just the run counter.
    orvel::PageLayout failing = [&](lib::EngineContext& engine, const lib::ContentValue&,
                                    lib::StyleChain) -> lib::SourceResult<lib::PagedDocument> {
      ++layout.runs;
      lib::sink_warn_tracked(engine, diagnostic(lib::Severity::Warning, "lost"));
      lib::DiagList errors;
      // The errors "a", "b", "a" come out as "a", "b": a repeated one is dropped and the first
      // occurrence keeps its place.
      for (const char* m : {"a", "b", "a"}) errors.push_back(diagnostic(lib::Severity::Error, m));
      return support::err(errors);
    };
    p.write("main.orv", "Hello");
    auto world = p.world("main.orv");
    CompileOutcome out = orvel::compile_document_with(*world, std::nullopt, failing);
    ASSERT_FALSE(out.output.ok());
    EXPECT_EQ(layout.runs, 1);
    EXPECT_EQ(messages(out.output.error()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(out.warnings.empty());
  }
  {
    // Errors delayed by the final layout fail the compile after the loop.
    Project p;
    FakeLayout layout;
    // Asking nothing makes the first layout the final one. That layout itself succeeds, so the
    // failure can come only from the delayed errors, of which the two equal ones count once.
    layout.asks = false;
    layout.during = [](lib::EngineContext& engine, int) {
      lib::sink_delay_tracked(engine, diagnostic(lib::Severity::Error, "late"));
      lib::sink_delay_tracked(engine, diagnostic(lib::Severity::Error, "late"));
    };
    CompileOutcome out = compile_with(p, layout);
    ASSERT_FALSE(out.output.ok());
    EXPECT_EQ(out.layouts, 1u);
    EXPECT_EQ(messages(out.output.error()), (std::vector<std::string>{"late"}));
  }
}

TEST(CompileLoop, MainFilesThatAreNotSources) {
  struct Case {
    const char* main;
    bool sibling;  // whether a loadable .orv file lies beside it
    std::string message;
    std::vector<std::string> hints;
  };
  const std::string not_source = "not a Orvel source file";
  const std::string meant = "check if you meant to use the `.orv` extension instead";
  // The `MAIN.ORV` row shows that the extension is compared with its case, and that the hint
  // quotes it as written.
  const Case cases[] = {
      {"notes.txt", false, not_source,
       {"a file with the `.txt` extension is not usually a Orvel file"}},
      {"notes.txt", true, not_source,
       {"a file with the `.txt` extension is not usually a Orvel file", meant}},
      {"MAIN.ORV", false, not_source,
       {"a file with the `.ORV` extension is not usually a Orvel file"}},
      {"notes", true, not_source, {"a file without an extension is not usually a Orvel file", meant}},
      {"main.orv", false, "file is not valid UTF-8", {}},
  };
  for (const Case& c : cases) {
    Project p;
    // These bytes are not valid UTF-8. With the right extension that is the error reported; with
    // another one the complaint about the file kind takes its place.
    p.write(c.main, "\xff\xfe not text");
    std::string stem(c.main);
    // For a name without a dot, find gives npos and substr keeps the whole name, so "notes" gets
    // the sibling "notes.orv".
    stem = stem.substr(0, stem.find('.'));
    if (c.sibling) p.write(stem + ".orv", "= Notes");
    FakeLayout layout;
    auto world = p.world(c.main);
    CompileOutcome out = orvel::compile_document_with(*world, std::nullopt, layout.get());
    ASSERT_FALSE(out.output.ok()) << c.main;
    // Fatal, since the next line takes the first error by index.
    ASSERT_EQ(out.output.error().size(), 1u);
    const lib::Diagnostic& d = out.output.error()[0];
    EXPECT_EQ(d.message.str(), c.message) << c.main;
    EXPECT_EQ(d.span, lib::kDetachedSpan);
    EXPECT_EQ(hints(d), c.hints) << c.main;
    EXPECT_EQ(layout.runs, 0);
  }
}

TEST(CompileLoop, AnOrvFileThatIsNotASourceGetsNoHint) {
  // A world that takes no file for a source file.
  class Refusing final : public orvel::tool::TestWorld {
   public:
    using TestWorld::TestWorld;
    // Refuses whatever file it is asked for, so main.orv need not be written to the project. The
    // name already has the right extension, which leaves nothing for a hint to suggest.
    lib::SourceAnswer source(orvel::syntax::FileId) const override {
      lib::FileError e;
      e.kind = lib::FileError::Kind::NotSource;
      return support::err(e);
    }
  };
  Project p;
  Refusing world(p.options(), p.id("main.orv"));
  FakeLayout layout;
  CompileOutcome out = orvel::compile_document_with(world, std::nullopt, layout.get());
  ASSERT_FALSE(out.output.ok());
  EXPECT_EQ(messages(out.output.error()), (std::vector<std::string>{"not a Orvel source file"}));
  EXPECT_TRUE(out.output.error()[0].hints.empty());
}

TEST(CompileLoop, JoinedMessages) {
  EXPECT_EQ(orvel::join_diagnostic_messages({}), "");
  std::vector<lib::Diagnostic> two{diagnostic(lib::Severity::Error, "a"),
                                   diagnostic(lib::Severity::Warning, "b")};
  // Joining takes the messages alone: the hint is left out, and an error and a warning are joined
  // alike.
  two[0].hints.push_back(lib::DiagnosticHint{lib::kDetachedSpan, 0, lib::Str("not joined")});
  EXPECT_EQ(orvel::join_diagnostic_messages(two), "a; b");
}

// A parity break that adds no page asks the introspector nothing of its
// own: each layout asks what the same document with a plain break there
// asks, while a blank page that is wanted asks its own questions.
TEST(CompileLoop, AParityBreakThatAddsNoPageAsksNothingOfItsOwn) {
  // Compiles the document with the given break and returns its page count together with the number
  // of introspector questions per layout.
  auto asked = [](const std::string& page_break) {
    // Without this, results kept from an earlier call could answer for a layout and change the
    // number of questions counted.
    orvel::utils::memo_evict(0);
    Project p;
    p.write("main.orv", "#set page(height: 120pt, footer: context counter(page).display())\nOne\n"
                        "#pagebreak()\nTwo\n" + page_break + "\nThree");
    auto world = p.world("main.orv");
    std::vector<size_t> questions;  // per layout
    const orvel::PageLayout counting = [&](lib::EngineContext& engine, const lib::ContentValue& content,
                                           lib::StyleChain styles) {
      lib::TrackedIntrospector::Recorder calls(engine.introspector->recorder());
      const lib::TrackedIntrospector tracked = engine.introspector->chained(calls);
      // The engine is copied so that only the inner layout sees the recording introspector. That
      // one lives on this stack frame, so nothing may hold on to the copy after the call.
      lib::EngineContext inner = engine;
      inner.introspector = &tracked;
      auto doc = orvel::layout::lay_out_page_runs(inner, content, styles);
      questions.push_back(calls.take().size());
      return doc;
    };
    CompileOutcome out = orvel::compile_document_with(*world, std::nullopt, counting);
    // Not an ASSERT, because gtest's fatal checks work only in functions that return void.
    EXPECT_TRUE(out.output.ok()) << page_break;
    return std::make_pair(out.output.ok() ? out.output->pages->size() : 0, questions);
  };
  const auto plain = asked("#pagebreak()");
  EXPECT_EQ(plain.first, 3u);
  ASSERT_FALSE(plain.second.empty());
  EXPECT_GT(plain.second.front(), 0u);
  // "Three" would land on page 3 anyway, so the odd break adds nothing. Comparing the pairs checks
  // the page count and the questions of each layout at once.
  EXPECT_EQ(asked("#pagebreak(to: \"odd\")"), plain);
  // Page 3 is odd, so a blank page goes in and "Three" moves to page 4.
  const auto wanted = asked("#pagebreak(to: \"even\")");
  EXPECT_EQ(wanted.first, 4u);
  ASSERT_EQ(wanted.second.size(), plain.second.size());
  EXPECT_GT(wanted.second.front(), plain.second.front());
  orvel::utils::memo_evict(0);
}
