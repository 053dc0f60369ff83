// Document layout: where page breaks, parity and tags put pages, how runs
// are joined, and that the pool's scheduling never shows in the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "../flow/flow_fixture.h"
#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/introspect/build.h"
#include "orvel-layout/introspect/document_introspection.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/metadata.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/layout/dump_frame.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "pages_fixture.h"

namespace orvel::layout::testing {
namespace {

// The number of the first page a start tag of the element stands on, 0
// when none does.
uint64_t page_of_start(const PagedDocument& doc, std::string_view element) {
  std::function<bool(const Frame&)> holds = [&](const Frame& f) {
    for (const FrameEntry& e : f.entries()) {
      if (e.item.kind() == FrameItem::Kind::Group && holds(e.item.as_group().frame)) return true;
      if (e.item.kind() != FrameItem::Kind::Tag) continue;
      const Tag& t = e.item.as_tag();
      if (t.kind == Tag::Kind::Start && t.content.as_content().elem->name == element) return true;
    }
    return false;
  };
  for (size_t i = 0; i < doc.pages->size(); ++i)
    if (holds((*doc.pages)[i].frame)) return i + 1;
  return 0;
}

TEST(DocumentLayout, PageBreaksParityAndTagsDecideThePages) {
  struct Case {
    const char* markup;
    const char* lines;  // stand-in lines per page
  } cases[] = {
      {"", "0"},
      {"#pagebreak() A", "0 1"},
      {"#pagebreak(weak: true) A", "1"},
      {"A #pagebreak(weak: true) B", "1 1"},
      {"A #pagebreak() #pagebreak() B", "1 0 1"},
      {"A #pagebreak(weak: true) #pagebreak(weak: true) B", "1 1"},
      {"A #pagebreak(to: \"odd\") B", "1 0 1"},
      {"A #pagebreak() B #pagebreak(to: \"odd\") C", "1 1 1"},
      {"A #pagebreak(to: \"even\") B", "1 1"},
      {"A #pagebreak()", "1 0"},
      {"#set page(width: 100pt)\nA B C D E F G H", "2"},
  };
  for (const Case& c : cases) {
    PagesEnv env;
    auto doc = env.lay_out(c.markup);
    ASSERT_TRUE(doc) << c.markup << ": " << env.errors(doc);
    EXPECT_EQ(page_lines(*doc), c.lines) << c.markup;
    EXPECT_EQ(doc->introspector->pages(), doc->pages->size()) << c.markup;
  }
  // Tags alone make a page only where no page is made otherwise.
  struct Tagged {
    const char* before;
    const char* lines;
  } tagged[] = {{"", "0"}, {"A #pagebreak(weak: true)", "1"}, {"A #pagebreak()", "1 0"}};
  for (const Tagged& c : tagged) {
    PagesEnv env;
    auto doc = env.lay_out_content(with_tags_after(c.before, 1));
    ASSERT_TRUE(doc) << c.before << ": " << env.errors(doc);
    EXPECT_EQ(page_lines(*doc), c.lines) << c.before;
    EXPECT_EQ(page_of_start(*doc, "metadata"), doc->pages->size()) << c.before;
  }
}

TEST(DocumentLayout, PageNumbersFollowPhysicalOrderAndCounterUpdates) {
  PagesEnv env;
  auto doc = env.lay_out("A #pagebreak() B #pagebreak() #counter(page).update(10) C #pagebreak() D");
  ASSERT_TRUE(doc) << env.errors(doc);
  std::vector<uint64_t> numbers;
  for (const Page& p : *doc->pages) numbers.push_back(p.number);
  EXPECT_EQ(numbers, (std::vector<uint64_t>{1, 2, 10, 11}));
}

TEST(DocumentLayout, EveryKindOfPageCounterUpdateCountsForItsPage) {
  struct Case {
    const char* markup;
    std::vector<uint64_t> numbers;
  } cases[] = {
      {"A #pagebreak() #counter(page).step() B #pagebreak() C", {1, 3, 4}},
      // An update that leaves no numbers starts the count again.
      {"A #pagebreak() #counter(page).update(10) B #pagebreak() #counter(page).update(n => ()) C",
       {1, 10, 1}},
  };
  for (const Case& c : cases) {
    PagesEnv env;
    auto doc = env.lay_out(c.markup);
    ASSERT_TRUE(doc) << env.errors(doc);
    std::vector<uint64_t> numbers;
    for (const Page& p : *doc->pages) numbers.push_back(p.number);
    EXPECT_EQ(numbers, c.numbers) << c.markup;
  }
}

TEST(DocumentLayout, PageSetRulesChangeThePageWithoutAddingOne) {
  PagesEnv env;
  auto doc = env.lay_out("#set page(width: 100pt, height: 200pt)\nA");
  ASSERT_TRUE(doc) << env.errors(doc);
  ASSERT_EQ(doc->pages->size(), 1u);
  EXPECT_DOUBLE_EQ((*doc->pages)[0].frame.size.x, 100 * kPt);
  EXPECT_DOUBLE_EQ((*doc->pages)[0].frame.size.y, 200 * kPt);

  // Tags alone under a page set rule after a strong break get a page with
  // the rule's size.
  auto tags = env.lay_out("A #pagebreak()\n#set page(width: 100pt)\n#metadata(1)");
  ASSERT_TRUE(tags) << env.errors(tags);
  ASSERT_EQ(tags->pages->size(), 2u);
  EXPECT_DOUBLE_EQ((*tags->pages)[1].frame.size.x, 100 * kPt);
  EXPECT_EQ(page_of_start(*tags, "metadata"), 2u);
}

TEST(DocumentLayout, TagsFindTheirPage) {
  PagesEnv env;
  // The heading's start tag comes before the break its show rule begins
  // with; it moves behind it, so the heading is on the new page.
  auto moved = env.lay_out("#show heading: it => [#pagebreak() #it.body]\nA\n= Title\nB");
  ASSERT_TRUE(moved) << env.errors(moved);
  EXPECT_EQ(page_of_start(*moved, "heading"), 2u);

  // Tags after the last content go to the last page's bottom-left corner.
  auto trailing = env.lay_out_content(with_tags_after("A #pagebreak(weak: true)", 1));
  ASSERT_TRUE(trailing) << env.errors(trailing);
  const Page& last = trailing->pages->back();
  const FrameEntry& tag = last.frame.entries().back();
  ASSERT_EQ(tag.item.kind(), FrameItem::Kind::Tag);
  EXPECT_EQ(tag.pos.x, 0);
  EXPECT_EQ(tag.pos.y, last.frame.size.y);
  EXPECT_EQ(trailing->introspector->query(Selector::elem(&element_record<MetadataElem>())).size(), 1u);
}

// Stand-in lines that also leave a convergence record and a warning named
// after the paragraph's first word in the sink of the run they are laid
// out in.
SourceResult<std::vector<Frame>> recording_lines(EngineContext& engine,
                                                 std::span<const ContentStylePair> children,
                                                 const Locator& locator, const StyleChain& styles,
                                                 Size region, bool expand,
                                                 ParagraphPosition position,
                                                 const ParagraphSettings& settings) {
  std::string first;
  for (const ContentStylePair& c : children)
    if (c.content->as_content().elem == &element_record<TextElem>()) {
      first = std::string(static_cast<const TextElem&>(*c.content->as_content().header).text.view());
      break;
    }
  first = first.substr(0, first.find(' '));
  Hash128 h = utils::hash128([&](utils::Hasher& x) { x.write_str(first); });
  sink_push_record_tracked(engine, make_rc<DocumentIntrospection>(Location{h}, kDetachedSpan));
  Diagnostic warning;
  warning.message = Str("laid out " + first);
  sink_warn_tracked(engine, warning);
  return word_lines(engine, children, locator, styles, region, expand, position, settings);
}

TEST(DocumentLayout, RunSinksReachTheCallerInDocumentOrderWithTheirRecords) {
  PagesEnv env;
  set_paragraph_layouter(&recording_lines);
  auto doc = env.lay_out("Alpha #pagebreak() Beta #pagebreak() Gamma");
  ASSERT_TRUE(doc) << env.errors(doc);
  EXPECT_EQ(env.sink->records().size(), 3u);
  std::string warned;
  for (const Diagnostic& w : env.sink->warnings()) warned += std::string(w.message.view()) + ";";
  EXPECT_EQ(warned, "laid out Alpha;laid out Beta;laid out Gamma;");

  // From the memo, the same writes are made again.
  env.new_sink();
  auto again = env.lay_out("Alpha #pagebreak() Beta #pagebreak() Gamma");
  ASSERT_TRUE(again);
  EXPECT_EQ(env.sink->records().size(), 3u);
  EXPECT_EQ(env.sink->warnings().size(), 3u);
}

TEST(DocumentLayout, AnUnchangedDocumentComesFromTheMemo) {
  PagesEnv env;
  Value content = eval_page_markup("A #pagebreak() B");
  auto first = env.lay_out_content(content);
  env.new_sink();
  auto again = env.lay_out_content(content);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->pages, again->pages);
  EXPECT_EQ(first->introspector.get(), again->introspector.get());
}

// An edited document is new objects, whose key a long document mostly makes
// on the pool: a changed paragraph must miss wherever it stands, and the
// unchanged document must still find its layout afterwards.
TEST(DocumentLayout, AnEditAnywhereMissesAndTheUnchangedDocumentStillHits) {
  auto markup = [](size_t paragraphs, size_t edited, bool styled) {
    std::string m = styled ? "#set text(size: 12pt)\n" : "";
    for (size_t i = 0; i < paragraphs; ++i)
      m += "Paragraph " + std::to_string(i) + (i == edited ? " changed" : "") + "\n\n";
    return m;
  };
  constexpr size_t kNone = SIZE_MAX;
  const struct {
    size_t paragraphs, edited;
    bool styled;
  } rows[] = {{3, 1, false}, {300, 0, false}, {300, 150, true}, {300, 299, true}, {40, 20, true}};
  for (const auto& row : rows) {
    PagesEnv env;
    set_paragraph_layouter(&recording_lines);
    auto first = env.lay_out_content(eval_page_markup(markup(row.paragraphs, kNone, row.styled)));
    env.new_sink();
    auto edited =
        env.lay_out_content(eval_page_markup(markup(row.paragraphs, row.edited, row.styled)));
    env.new_sink();
    auto again = env.lay_out_content(eval_page_markup(markup(row.paragraphs, kNone, row.styled)));
    ASSERT_TRUE(first && again && edited) << row.paragraphs;
    EXPECT_EQ(again->introspector.get(), first->introspector.get()) << row.paragraphs;
    EXPECT_NE(edited->introspector.get(), first->introspector.get())
        << row.paragraphs << " " << row.edited;
  }
}

// The document laid out on one worker or on the pool, with the records
// and warnings its sink kept, as text to compare.
std::string dump_layout(const Value& content, bool serial) {
  PagesEnv env;
  set_paragraph_layouter(&recording_lines);
  std::optional<utils::SerialJobs> one;
  if (serial) one.emplace();
  auto doc = env.lay_out_content(content);
  EXPECT_TRUE(doc) << env.errors(doc);
  std::string out = doc ? dump_document(*doc) : "";
  out += "records " + std::to_string(env.sink->records().size()) + "\n";
  for (const auto& r : env.sink->records()) out += r->debug() + "\n";
  for (const auto& w : env.sink->warnings()) out += std::string(w.message.view()) + "\n";
  return out;
}

TEST(DocumentLayout, OneWorkerAndThePoolLayOutTheSame) {
  std::string markup;
  for (int chapter = 0; chapter < 12; ++chapter) {
    markup += "#pagebreak(to: \"odd\")\n= Chapter\n#metadata(" + std::to_string(chapter) + ")\n";
    for (int w = 0; w < 40 + chapter * 7; ++w) markup += "word ";
    markup += "\n#block[inner " + std::to_string(chapter) + "]\n";
  }
  Value content = eval_page_markup(markup);
  std::string serial = dump_layout(content, true);
  EXPECT_GT(serial.size(), 1000u);
  EXPECT_EQ(dump_layout(content, false), serial);
}

// A layout hands its runs to the pool longest first by the layout before
// on the thread, so the second layout here starts with the long last
// chapter: pages, records and warnings still come in document order.
TEST(DocumentLayout, RunsHandedOutLongestFirstComeBackInDocumentOrder) {
  std::string markup;
  for (int chapter = 0; chapter < 6; ++chapter) {
    markup += "#pagebreak(to: \"odd\")\n= Chapter\n";
    const int words = chapter == 5 ? 3000 : 12;
    for (int w = 0; w < words; ++w) markup += "c" + std::to_string(chapter) + " ";
    markup += "\n\nEnd " + std::to_string(chapter) + "\n";
  }
  Value content = eval_page_markup(markup);
  auto run = [&](bool serial) { return dump_layout(content, serial); };
  auto chapters_in_order = [](const std::string& out) {
    size_t at = 0;
    for (int chapter = 0; chapter < 6; ++chapter) {
      at = out.find("laid out c" + std::to_string(chapter) + "\n", at);
      if (at == std::string::npos) return false;
    }
    return true;
  };
  const std::string serial = run(true);
  EXPECT_TRUE(chapters_in_order(serial));
  for (int layout = 0; layout < 2; ++layout) EXPECT_EQ(run(false), serial) << layout;
}

// Stand-in lines that first ask for the page of a location named by
// their text, so every paragraph asks a question of its own.
SourceResult<std::vector<Frame>> asking_lines(EngineContext& engine,
                                              std::span<const ContentStylePair> children,
                                              const Locator& locator, const StyleChain& styles,
                                              Size region, bool expand, ParagraphPosition position,
                                              const ParagraphSettings& settings) {
  const std::string words = paragraph_text(children);
  const Location named{utils::hash128([&](utils::Hasher& h) { h.write_str(words); })};
  (void)introspector_page_tracked(engine_introspector(engine), named);
  return word_lines(engine, children, locator, styles, region, expand, position, settings);
}

// The questions a layout asks its introspector, as the caller's recorder
// takes them, one location a line. With `fresh`, the memo is emptied
// first, so that every run is laid out.
std::string asked_locations(const Value& content, bool serial, bool fresh) {
  if (fresh) utils::memo_evict(0);
  PagesEnv env;
  set_paragraph_layouter(&asking_lines);
  std::optional<utils::SerialJobs> one;
  if (serial) one.emplace();
  TrackedIntrospector::Recorder calls(nullptr);
  const TrackedIntrospector tracked(empty_introspector(), nullptr, &calls);
  env.engine.introspector = &tracked;
  auto doc = env.lay_out_content(content);
  EXPECT_TRUE(doc) << env.errors(doc);
  std::string out;
  for (const TrackedIntrospector::Query& q : calls.take())
    out += std::to_string(q.call.location.hash.lo) + "\n";
  return out;
}

// Every run's questions reach the caller, in document order whatever order
// the pool laid the runs out in, and again when the layout comes from the
// memo.
TEST(DocumentLayout, TheRunsQuestionsReachTheCallerInDocumentOrder) {
  std::string markup;
  for (int chapter = 0; chapter < 8; ++chapter) {
    markup += "#pagebreak(to: \"odd\")\n";
    for (int w = 0; w < 30 + chapter * 40; ++w) markup += "w" + std::to_string(chapter) + " ";
    markup += "\n\nEnd " + std::to_string(chapter) + "\n";
  }
  Value content = eval_page_markup(markup);
  const std::string serial = asked_locations(content, true, true);
  EXPECT_EQ(std::count(serial.begin(), serial.end(), '\n'), 16);
  EXPECT_EQ(asked_locations(content, false, true), serial);
  EXPECT_EQ(asked_locations(content, false, false), serial);
}

// The introspector a layout gives is the one its finished pages give when
// walked afresh, wherever a page's frame and findings were made: on the
// side guessed for it, on the other side, with tags waiting for it, and
// with the trailing tags added to the last page.
TEST(DocumentLayout, TheIntrospectorIsTheOneItsFinishedPagesGive) {
  const struct {
    const char* markup;
    size_t elements;  // the trailing tags' element among them
  } cases[] = {
      {"#pagebreak(to: \"odd\")\n#metadata(1)\nA A A A A A\n#pagebreak(to: \"odd\")\n#metadata(2)\n"
       "B B B B B B B B B",
       3},
      {"#set page(margin: (inside: 2cm, outside: 1cm))\n#metadata(1)\nA A A A A A A A A\n#pagebreak()\n"
       "#metadata(2)\nB B B B\n#pagebreak()\n#pagebreak(to: \"even\")\n#metadata(3)\nC C C C C C",
       4},
      {"#set page(margin: (inside: 2cm, outside: 1cm))\nA A A A A\n#pagebreak()\n#metadata(1)\n"
       "#pagebreak()\n#metadata(2)\nB B B B B B\n#pagebreak(to: \"odd\")\n#metadata(3)",
       4},
  };
  auto listed = [](const DocumentIntrospector& doc) {
    std::vector<std::string> out;
    for (const Value& v : doc.query(Selector::elem(&element_record<MetadataElem>()))) {
      PositionAnswer position = doc.position(*v.as_content().header->location);
      const auto* p = std::get_if<PagedPosition>(&position);
      out.push_back(p ? std::to_string(p->page) + "," + dump_pt(p->x) + "," + dump_pt(p->y) : "?");
    }
    return out;
  };
  for (const auto& c : cases) {
    PagesEnv env;
    auto doc = env.lay_out_content(with_tags_after(c.markup, 9));
    ASSERT_TRUE(doc) << env.errors(doc);
    const std::vector<std::string> found = listed(*doc->introspector);
    EXPECT_EQ(found, listed(*build_document_introspector(*doc->pages))) << c.markup;
    EXPECT_EQ(found.size(), c.elements) << c.markup;
  }
}

// Pages are assembled apart but finished in order: of two failing runs the
// first in page order gives the error, with one worker or many.
TEST(DocumentLayout, TheFirstFailingRunInPageOrderGivesTheError) {
  const std::string bad_run = "#block(inset: (left: 60%, right: 60%))[x]";
  const std::string bad_page = "#set page(margin: (left: 1e306pt, right: 1e306pt))\nB";
  const std::pair<std::string, const char*> rows[] = {
      {"A\n#pagebreak()\n" + bad_page + "\n#pagebreak()\n#set page(margin: 1cm)\n" + bad_run,
       "page size must be finite\n"},
      {"A\n#pagebreak()\n" + bad_run + "\n#pagebreak()\n" + bad_page,
       "inset ratios must add up to less than 100%\n"},
  };
  for (const auto& [markup, error] : rows) {
    for (bool serial : {true, false}) {
      SCOPED_TRACE(markup + (serial ? " (one worker)" : ""));
      std::optional<utils::SerialJobs> one;
      if (serial) one.emplace();
      PagesEnv env;
      EXPECT_EQ(env.errors(env.lay_out(markup)), error);
    }
  }
}

}  // namespace
}  // namespace orvel::layout::testing
