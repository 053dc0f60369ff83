/*
 * Pins down how a book becomes JSON: documents into blocks, units and settings into the interior
 * form, and body units into the manuscript form. Inputs are built with unit(), para_doc() and
 * sample_book(), and settings start from default_settings() with only the relevant ones changed.
 * Most results are compared as compact JSON text, so an extra, lost or renamed key fails as surely
 * as a wrong value. For the interior form, the tree from front_matter_units is first checked
 * directly and then serves as the reference for the text from written_interior_data.
 */
#include "lw-layout/book_data.h"

#include <gtest/gtest.h>

#include <string>

#include "lw-json/json.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/json_reader.h"

namespace lw::layout {
namespace {

// Unwraps the result without looking at an error, so the text passed in has to be valid JSON.
json::Value j(const char* text) { return json::parse(text).value(); }
// Keys come out in sorted order, so a new key has to be put in its alphabetical place in the
// expected strings.
std::string compact(const json::Value& v) { return json::write_compact(v); }

// The parameters take the document before the flags, while the unit is filled with flags first.
// Flags of "null" stand for a unit with no options of its own. The default id is the same on each
// call, so tests that tell units apart by id pass their own.
store::FlatUnit unit(std::string kind, std::string title, const char* doc, const char* flags = "null",
                     std::string id = "u1") {
  return {std::move(id), std::move(kind), std::move(title), json::Held(j(flags)),
          json::Held(j(doc))};
}

// A document of one paragraph holding `text`.
std::string para_doc(const std::string& text) {
  // The text is pasted in without escaping: a quote, a backslash or a raw line feed in it would
  // break the JSON.
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text +
         R"("}]}]})";
}

// ---- page options ----

TEST(UnitOptions, DefaultsBySectionAndOnlyBooleanFlagsCount) {
  struct Row {
    const char* kind;
    const char* flags;
    bool recto, header, number, show_title, numbered;
  };
  // Front and back units differ from body units in two defaults: no running header and no chapter
  // number. The fifth row shows that a flag can switch the header on for front matter but cannot
  // make it numbered. In the last row "no" and 0 are not booleans, so recto and numbered keep
  // their defaults and only showTitle takes effect.
  const Row rows[] = {
      {"chapter", "null", true, true, true, true, true},
      {"front", "null", true, false, true, true, false},
      {"back", "null", true, false, true, true, false},
      {"anything", "{}", true, true, true, true, true},  // any other kind is body
      {"front", R"({"numbered":true,"header":true})", true, true, true, true, false},
      {"chapter", "[true]", true, true, true, true, true},  // not an object: no options
      {"chapter", R"({"recto":"no","numbered":0,"showTitle":false})", true, true, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + " " + r.flags);
    const UnitOptions o = unit_options(unit(r.kind, "T", "{}", r.flags));
    EXPECT_EQ(o.recto, r.recto);
    EXPECT_EQ(o.header, r.header);
    EXPECT_EQ(o.number, r.number);
    EXPECT_EQ(o.show_title, r.show_title);
    EXPECT_EQ(o.numbered, r.numbered);
  }
}

// ---- blocks and runs ----

struct BlockRow {
  const char* what;
  const char* content;   // the document's content list
  const char* expected;  // the blocks, compact
};

// Dropping works from the inside out: a paragraph whose runs hold only blanks, breaks or footnotes
// yields no block, and a quote, epigraph, list or list item left with no blocks goes too. Scene
// breaks and rules hold no text but still give a block.
TEST(DocToBlocks, ConvertsEachNodeTypeAndDropsWhatHoldsNoText) {
  // Heading levels land in 2 to 3: level 1 becomes 2, level 4 becomes 3, and the string "3" is not
  // a number, so it falls back to 2. Run text keeps its outer blanks while footnote text is
  // trimmed, so " Hi " stays and " n " becomes "n", carried by a run with empty text. Bold is kept
  // as "b"; link and comment marks leave no trace.
  const BlockRow rows[] = {
      {"empty paragraph", R"([{"type":"paragraph"}])", "[]"},
      {"blank and hard break",
       R"([{"type":"paragraph","content":[{"type":"text","text":" "},{"type":"hardBreak"}]}])", "[]"},
      {"only a footnote",
       R"([{"type":"paragraph","content":[{"type":"footnote","attrs":{"text":" note "}}]}])", "[]"},
      {"untrimmed text and footnote",
       R"([{"type":"paragraph","content":[{"type":"text","text":" Hi "},{"type":"footnote","attrs":{"text":" n "}}]}])",
       R"([{"runs":[{"x":" Hi "},{"fn":"n","x":""}],"t":"p"}])"},
      {"marks: bold, link, comment",
       R"([{"type":"paragraph","content":[{"type":"text","text":"a","marks":[{"type":"bold"},{"type":"link"},{"type":"comment"}]}]}])",
       R"([{"runs":[{"b":true,"x":"a"}],"t":"p"}])"},
      {"heading levels",
       R"([{"type":"heading","attrs":{"level":1},"content":[{"type":"text","text":"A"}]},
           {"type":"heading","attrs":{"level":4},"content":[{"type":"text","text":"B"}]},
           {"type":"heading","attrs":{"level":"3"},"content":[{"type":"text","text":"C"}]}])",
       R"([{"level":2,"runs":[{"x":"A"}],"t":"h"},{"level":3,"runs":[{"x":"B"}],"t":"h"},{"level":2,"runs":[{"x":"C"}],"t":"h"}])"},
      {"empty quote, epigraph and list",
       R"([{"type":"blockquote","content":[{"type":"paragraph"}]},{"type":"epigraph"},
           {"type":"orderedList","content":[{"type":"listItem","content":[{"type":"paragraph"}]}]}])",
       "[]"},
      {"one non-empty item among empty ones",
       R"([{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph"}]},
           {"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}]}])",
       R"([{"items":[[{"runs":[{"x":"x"}],"t":"p"}]],"ordered":false,"t":"list"}])"},
      {"listItem directly under the document is transparent",
       R"([{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}])",
       R"([{"runs":[{"x":"x"}],"t":"p"}])"},
      {"code block keeps its line feeds",
       R"([{"type":"codeBlock","content":[{"type":"text","text":"a\nb"}]}])",
       R"([{"runs":[{"x":"a\nb"}],"t":"p"}])"},
      {"scene break, rule, epigraph",
       R"([{"type":"sceneBreak"},{"type":"horizontalRule"},
           {"type":"epigraph","content":[{"type":"paragraph","content":[{"type":"text","text":"e"}]}]}])",
       R"([{"t":"scene"},{"t":"scene"},{"blocks":[{"runs":[{"x":"e"}],"t":"p"}],"t":"epigraph"}])"},
  };
  for (const BlockRow& r : rows) {
    SCOPED_TRACE(r.what);
    json::Value blocks = json::Value::array();
    // Each row gives only the content list, so the document around it is added here. The empty
    // last argument means there is no picture map and no list to collect picture uses.
    doc_to_blocks(j((std::string(R"({"type":"doc","content":)") + r.content + "}").c_str()), blocks, {});
    EXPECT_EQ(compact(blocks), r.expected);
  }
}

TEST(DocToBlocks, NodesOfTheWrongShapeProduceNothing) {
  // The array handed in must stay an empty array for each of these: documents that are not
  // objects, content that is not a list, and nodes that are not objects or whose type is not a
  // string.
  for (const char* doc : {"null", "[]", R"({"content":"x"})", R"({"content":[1,"a",null,{"type":7}]})"}) {
    json::Value blocks = json::Value::array();
    doc_to_blocks(j(doc), blocks, {});
    EXPECT_EQ(compact(blocks), "[]") << doc;
  }
}

TEST(DocToBlocks, ImagesClampTheirSizesAndAreMissingUnlessPlainlyNamedAndPresent) {
  // All three names are in the map, yet the rows expect a_b.png and a/b.png to be missing: being
  // present is not enough when the name holds an underscore or a slash.
  const std::map<std::string, std::string> pictures = {{"img-1a2b.png", "bytes"}, {"a_b.png", "x"},
                                                       {"a/b.png", "x"}};
  struct Row {
    const char* attrs;
    const char* expected;
    // Filled in the order source, pixel width, pixel height, width, missing, fill.
    PictureUse use;
  };
  // Width is held to 10 through 100, so 5 becomes 10 and 150 becomes 100, and it is 75 when
  // absent. Pixel sizes are held to 0 through 100000: 250000 is cut to the top, -3 rises to 0, and
  // 1200.5 counts as 0 because it is not whole. The caption is trimmed, but the alt text keeps its
  // blanks.
  const Row rows[] = {
      {R"({"src":"img-1a2b.png","width":5,"pxW":1200.5,"pxH":250000,"alt":" A ","caption":" C ","fill":true})",
       R"({"alt":" A ","caption":"C","fill":true,"h":100000,"missing":false,"src":"img-1a2b.png","t":"image","w":0,"width":10})",
       {"img-1a2b.png", 0, 100000, 10, false, true}},
      {R"({"src":"img-1a2b.png","width":150,"pxW":640,"pxH":-3})",
       R"({"alt":"","caption":"","fill":false,"h":0,"missing":false,"src":"img-1a2b.png","t":"image","w":640,"width":100})",
       {"img-1a2b.png", 640, 0, 100, false, false}},
      {R"({"src":"a_b.png"})",
       R"({"alt":"","caption":"","fill":false,"h":0,"missing":true,"src":"a_b.png","t":"image","w":0,"width":75})",
       {"a_b.png", 0, 0, 75, true, false}},
      {R"({"src":"a/b.png","width":50})",
       R"({"alt":"","caption":"","fill":false,"h":0,"missing":true,"src":"a/b.png","t":"image","w":0,"width":50})",
       {"a/b.png", 0, 0, 50, true, false}},
      {R"({"src":"absent.png","width":11})",
       R"({"alt":"","caption":"","fill":false,"h":0,"missing":true,"src":"absent.png","t":"image","w":0,"width":11})",
       {"absent.png", 0, 0, 11, true, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.attrs);
    std::vector<PictureUse> uses;
    json::Value blocks = json::Value::array();
    const std::string doc = std::string(R"({"content":[{"type":"image","attrs":)") + r.attrs + "}]}";
    doc_to_blocks(j(doc.c_str()), blocks, {&pictures, &uses});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(compact(blocks[0]), r.expected);
    // A missing picture is still recorded as a use, so callers can report it.
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0], r.use);
  }
  // With no picture map every picture is missing.
  json::Value blocks = json::Value::array();
  doc_to_blocks(j(R"({"content":[{"type":"image","attrs":{"src":"img-1a2b.png"}}]})"), blocks, {});
  EXPECT_EQ(blocks[0]["missing"], true);
}

TEST(BlocksWordCount, CountsTextOfParagraphsHeadingsAndNestedBlocksButNotFootnotes) {
  json::Value blocks = json::Value::array();
  // The total of 6 is made of three words in the first paragraph, one in the heading, one in the
  // quote and one in the list.
  doc_to_blocks(j(R"({"content":[
      {"type":"paragraph","content":[{"type":"text","text":"one two"},{"type":"hardBreak"},
        {"type":"text","text":"three"},{"type":"footnote","attrs":{"text":"not counted"}}]},
      {"type":"heading","content":[{"type":"text","text":"four"}]},
      {"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"five"}]}]},
      {"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[
        {"type":"text","text":"six"},{"type":"text","text":"seven","marks":[{"type":"italic"}]}]}]}]}]})"),
                blocks, {});
  // "six" and "seven" are two runs with no blank between: one word.
  EXPECT_EQ(blocks_word_count(blocks), 6u);
  // The hard break turns into a line feed, which is what keeps "two" and "three" apart in the
  // count; the footnote adds nothing to the text.
  EXPECT_EQ(runs_text(blocks[0]["runs"]), "one two\nthree");
}

// ---- the interior form ----

BookInput sample_book() {
  // The title has blanks around it, so tests that expect "The Salt Road" also show that it is
  // trimmed. There are no units; each test adds what it needs.
  BookInput b;
  b.title = " The Salt Road ";
  b.author = "Ann Lee";
  b.year = 2026;
  return b;
}

// A blank follows each id, the last included, so expected strings end in a blank.
std::string unit_ids(const json::Value& book) {
  std::string ids;
  for (const auto& u : book["units"]) ids += u["id"].get<std::string>() + " ";
  return ids;
}

TEST(FrontMatter, DefaultsGiveTitleAndCopyrightPagesAndTheCopyrightLines) {
  BookInput book = sample_book();
  book.units.push_back(unit("chapter", "One", para_doc("Hello there").c_str()));
  const InteriorData d = front_matter_units(book, default_settings());
  EXPECT_EQ(unit_ids(*d.book), "title copyright u1 ");
  EXPECT_EQ(d.book->at("units")[0]["starts"], "recto");
  EXPECT_EQ(d.book->at("units")[1]["starts"], "next");
  EXPECT_EQ(compact(d.book->at("toc")), "[]");
  EXPECT_EQ(compact(d.book->at("meta")),
            "{\"author\":\"Ann Lee\",\"copyright\":[\"Copyright \u00A9 2026 Ann Lee\",\"All rights "
            "reserved.\"],\"dedication\":\"\",\"title\":\"The Salt Road\",\"words\":{\"by\":\"by\","
            "\"chapter\":\"Chapter\"},\"year\":2026}");
  EXPECT_EQ(d.words, 2u);
  EXPECT_EQ(d.contents_entries, 0u);
}

TEST(FrontMatter, CopyrightNamesTheTitleWithoutAnAuthorAndAddsTheSettingsLines) {
  BookInput book = sample_book();
  book.author = "   ";
  FormatSettings s = default_settings();
  // Mixed line ends, padding and an empty line: the text is split into lines, each is trimmed, and
  // blank ones are dropped, leaving two.
  s.copyright_text = "  Printed in Spain \r\n\r\n ISBN 123 ";
  s.title_page = false;
  const InteriorData d = front_matter_units(book, s);
  EXPECT_EQ(
      compact(d.book->at("meta")["copyright"]),
      "[\"Copyright \u00A9 2026 The Salt Road\",\"All rights reserved.\",\"Printed in Spain\","
      "\"ISBN 123\"]");
  EXPECT_EQ(d.book->at("meta")["author"], "");
  EXPECT_EQ(unit_ids(*d.book), "copyright ");
  EXPECT_EQ(d.book->at("units")[0]["starts"], "recto");  // no title page to stand behind
}

TEST(FrontMatter, LanguageChoosesTheBooksWords) {
  // The part before the hyphen decides, in either case, so "es-MX" and "ES" both give Spanish. An
  // empty or unknown language gives English.
  for (auto [lang, chapter] : {std::pair{"es-MX", "Cap\u00EDtulo"}, {"ES", "Cap\u00EDtulo"},
                               {"en", "Chapter"}, {"", "Chapter"}, {"fr", "Chapter"}}) {
    EXPECT_EQ(localized_words(lang).chapter, chapter) << lang;
  }
}

TEST(FrontMatter, PartPagesKeepTheCounterAndLabelsFollowTheNumberedChapters) {
  BookInput book = sample_book();
  const char* part_flags = R"({"numbered":false,"header":false,"number":false})";
  // The units are given out of section order, with the foreword last, so the expected ids show
  // that sections are regrouped while the order within the body is kept.
  book.units = {unit("chapter", "One", para_doc("a").c_str(), "null", "c1"),
                unit("chapter", "Two", para_doc("b").c_str(), "null", "c2"),
                unit("chapter", "Part Two", "{}", part_flags, "p2"),
                unit("chapter", "Three", para_doc("c").c_str(), "null", "c3"),
                unit("back", "Notes", "{}", "null", "b1"),
                unit("front", "Foreword", para_doc("f").c_str(), "null", "f1")};
  FormatSettings s = default_settings();
  s.chapter_numbers = true;
  s.print_contents = true;
  s.dedication = " For M. ";
  const InteriorData d = front_matter_units(book, s);
  // Front matter first, then body, then back; contents after the dedication,
  // before the author's foreword.
  EXPECT_EQ(unit_ids(*d.book), "title copyright dedication contents f1 c1 c2 p2 c3 b1 ");
  // Index 7 is the part page, after four generated pages, the foreword and two chapters. It
  // carries the count reached so far, 2, without showing it, and the next chapter goes on with 3.
  const json::Value& part = d.book->at("units")[7];
  EXPECT_EQ(part["num"], 2);
  EXPECT_EQ(part["show-num"], false);
  EXPECT_EQ(part["kind"], "chapter");
  EXPECT_EQ(d.book->at("units")[8]["num"], 3);
  // The generated pages get no contents entry, so the list starts at the foreword and c3 is its
  // fifth entry, index 4. All six units given are listed, the unnumbered part included.
  EXPECT_EQ(compact(d.book->at("toc")[4]),
            R"({"id":"c3","label":"Chapter 3","section":"body","title":"Three"})");
  EXPECT_EQ(d.contents_entries, 6u);
  EXPECT_EQ(
      compact(d.book->at("units")[3]),
      R"({"header":false,"id":"contents","kind":"contents","number":true,"running":"","section":"front","starts":"recto","title":"Contents"})");
  // A back unit without flags: no running head, a page number, its title as running head.
  EXPECT_EQ(
      compact(d.book->at("units")[9]),
      R"({"blocks":[],"header":false,"id":"b1","kind":"page","num":3,"number":true,"running":"Notes","section":"back","show-num":false,"starts":"recto","title":"Notes"})");
  EXPECT_EQ(d.empty_units, (std::vector<std::string>{"Part Two", "Notes"}));
}

TEST(FrontMatter, ContentsNeedAnEntryAndComeFirstWithoutGeneratedPages) {
  BookInput book = sample_book();
  // With its title hidden the only unit gives no contents entry, and the contents page is then
  // left out although the settings ask for it.
  book.units = {unit("chapter", "One", para_doc("a").c_str(), R"({"showTitle":false})")};
  FormatSettings s = default_settings();
  s.print_contents = true;
  EXPECT_EQ(unit_ids(*front_matter_units(book, s).book), "title copyright u1 ");

  book.units = {unit("chapter", " ", para_doc("a").c_str())};
  s.title_page = s.copyright_page = false;
  const InteriorData d = front_matter_units(book, s);
  EXPECT_EQ(unit_ids(*d.book), "contents u1 ");
  // An entry even for an empty title; the running head falls back to the book's title.
  EXPECT_EQ(d.book->at("toc")[0]["title"], "");
  EXPECT_EQ(d.book->at("units")[1]["running"], "The Salt Road");
}

// ---- the interior form written out ----

// The read put together from the parts against the reader's own of the
// whole text: there exactly when the text reads, and then the same value.
void expect_read_as_whole(const InteriorData& written) {
  // The reader below is given a pointer into this string, so it has to be a reference to the data
  // that outlives the call, not a temporary.
  const std::string& text = written.text;
  auto whole = orvel::library::read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failure
  // here. A null read is correct when the whole text does not read either.
  ASSERT_EQ(written.read != nullptr, whole.ok());
  if (written.read) {
    EXPECT_EQ(orvel::library::repr_string(*written.read), orvel::library::repr_string(*whole));
  }
}

// The written form against the tree written out: every field the run reads.
void expect_written_as_tree(const BookInput& book, const FormatSettings& s) {
  const InteriorData tree = front_matter_units(book, s);
  const InteriorData written = written_interior_data(book, s);
  // The reference is the tree serialized in one go; the written text has to match it byte for
  // byte, key order and escaping included.
  EXPECT_EQ(written.text, compact(*tree.book));
  ASSERT_TRUE(written.read);
  expect_read_as_whole(written);
  // The written form carries the book as text and as a read, so its tree is JSON null, though the
  // pointer to it is still set.
  EXPECT_TRUE(written.book->is_null());
  EXPECT_EQ(written.words, tree.words);
  EXPECT_EQ(written.pictures, tree.pictures);
  EXPECT_EQ(written.empty_units, tree.empty_units);
  EXPECT_EQ(written.contents_entries, tree.contents_entries);
}

TEST(WrittenInterior, GivesTheTreesBytesAndFactsForEveryKindOfBook) {
  // One picture may be given and the other never is, so a single document covers both outcomes.
  // The width 3.0 is a float below the minimum of 10.
  const char* picture = R"({"type":"doc","content":[{"type":"image","attrs":{"src":"map.png","pxW":3000,"pxH":2000,"width":3.0}},{"type":"image","attrs":{"src":"gone.png","width":40}}]})";
  // The quote, the backslash and the accented letter make the writer escape text; the nested
  // quote, footnote and list cover the other block shapes.
  const char* mixed = R"({"type":"doc","content":[{"type":"heading","attrs":{"level":3},"content":[{"type":"text","text":"Aside \"q\" \\ \u00e9"}]},{"type":"blockquote","content":[{"type":"paragraph","content":[{"type":"text","text":"Two words","marks":[{"type":"italic"}]},{"type":"hardBreak"},{"type":"footnote","attrs":{"text":" A note "}}]}]},{"type":"bulletList","content":[{"type":"listItem","content":[{"type":"paragraph","content":[{"type":"text","text":"item"}]}]}]},{"type":"sceneBreak"}]})";
  const char* part_flags = R"({"numbered":false,"header":false,"number":false})";
  struct Row {
    const char* what;
    std::vector<store::FlatUnit> units;
    // Switches for the row: print a contents page, use Spanish with a dedication, and supply the
    // bytes for map.png.
    bool contents, spanish, picture;
  };
  // The last row puts the same document into two units with different ids, titles and options, so
  // a conversion kept for the first must not bring the first's id or title into the second. The
  // first row asks for contents in a book that has nothing to list.
  const std::vector<Row> rows = {
      {"no units", {}, true, false, false},
      {"one chapter", {unit("chapter", "One", para_doc("Hello there").c_str())}, false, false, false},
      {"sections, contents and an empty part",
       {unit("chapter", "One", para_doc("a b").c_str(), "null", "c1"),
        unit("chapter", "Part", "{}", part_flags, "p1"),
        unit("back", "Notes", mixed, "null", "b1"),
        unit("front", "Foreword", para_doc("f").c_str(), "null", "f1")},
       true, true, false},
      {"pictures, one of them given", {unit("chapter", "Maps", picture)}, true, false, true},
      {"pictures, none given", {unit("chapter", "Maps", picture)}, false, false, false},
      {"one document in two units",
       {unit("chapter", "A", mixed, "null", "a"), unit("chapter", "B", mixed, R"({"showTitle":false})", "b")},
       true, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    BookInput book = sample_book();
    book.units = r.units;
    if (r.picture) book.pictures["map.png"] = "bytes";
    FormatSettings s = default_settings();
    s.print_contents = r.contents;
    s.chapter_numbers = true;
    s.half_title = true;
    if (r.spanish) s.language = "es";
    if (r.spanish) s.dedication = "Para M.";
    expect_written_as_tree(book, s);
    expect_written_as_tree(book, s);  // again, from the converted units kept
  }
}

// Kept units are found by their document and the picture names alone, never
// by anything else: each change below must show in the text.
TEST(WrittenInterior, AKeptUnitIsTakenOnlyForTheSameDocumentAndPictureNames) {
  const FormatSettings s = default_settings();
  BookInput book = sample_book();
  book.units = {unit("chapter", "One", para_doc("first words").c_str()),
                unit("chapter", "Two", para_doc("second").c_str(), "null", "u2")};
  // Converts both units once, so every later step runs with earlier conversions that could wrongly
  // be reused.
  expect_written_as_tree(book, s);
  const std::string before = written_interior_data(book, s).text;

  book.units[0].doc = j(para_doc("first word").c_str());  // an edit
  expect_written_as_tree(book, s);
  // Agreement with the tree alone would not show that the edit reached the output; this makes sure
  // the text really differs.
  EXPECT_NE(written_interior_data(book, s).text, before);

  // An edit at the end of a long text, and one in its middle.
  const std::string words(3000, 'w');
  // The first edit makes the text 3001 letters long. The second swaps the letter at index 1500 and
  // keeps the length at 3000, so comparing lengths, or only the start and end, would not notice
  // it.
  for (const std::string& edited : {words + "x", words.substr(0, 1500) + "x" + words.substr(1501)}) {
    book.units[0].doc = j(para_doc(words).c_str());
    // Writing the unedited text first gives the edited one a near twin that could be mistaken for
    // it.
    const std::string long_before = written_interior_data(book, s).text;
    book.units[0].doc = j(para_doc(edited).c_str());
    expect_written_as_tree(book, s);
    EXPECT_NE(written_interior_data(book, s).text, long_before);
  }

  // Numbers of the same value but another JSON type convert differently.
  const char* as_int = R"({"type":"doc","content":[{"type":"image","attrs":{"src":"p.png","width":50}}]})";
  const char* as_float = R"({"type":"doc","content":[{"type":"image","attrs":{"src":"p.png","width":50.0}}]})";
  book.units[1].doc = j(as_int);
  expect_written_as_tree(book, s);
  book.units[1].doc = j(as_float);
  expect_written_as_tree(book, s);

  // The same document once the picture it names is given: no longer missing.
  book.units[1].doc = j(as_int);
  // Only the set of picture names changes here; the document is the one already converted with the
  // picture missing.
  book.pictures["p.png"] = "bytes";
  expect_written_as_tree(book, s);
  // Has to stop the test when it fails, because the next line indexes the first picture.
  ASSERT_EQ(written_interior_data(book, s).pictures.size(), 1u);
  EXPECT_FALSE(written_interior_data(book, s).pictures[0].missing);
}

// A unit's blocks read alone have room for more nesting than they have
// inside book.json: a document nested near the reader's limit gets a read
// only when the whole text reads.
TEST(WrittenInterior, NestingNearTheReadersLimitGetsAReadOnlyWhenTheWholeReads) {
  const FormatSettings s = default_settings();
  // The range is meant to straddle the limit, and no depth is said to be the last that reads. Each
  // round only requires the read to exist exactly when the whole text reads, which is why
  // expect_written_as_tree, with its demand for a read, is not used.
  for (int quotes = 58; quotes <= 63; ++quotes) {
    SCOPED_TRACE(quotes);
    std::string doc = para_doc("deep");
    for (int i = 0; i < quotes; ++i) {
      const std::size_t content = doc.find('[');  // the document's content array
      // Wraps the previous content list in one more quote. The substring runs from the first
      // bracket up to, but without, the document's closing brace, so after the loop the paragraph
      // lies inside as many quotes as the counter says.
      doc = R"({"type":"doc","content":[{"type":"blockquote","content":)" +
            doc.substr(content, doc.size() - content - 1) + "}]}";
    }
    BookInput book = sample_book();
    book.units = {unit("chapter", "Deep", doc.c_str())};
    expect_read_as_whole(written_interior_data(book, s));
  }
}

// ---- the manuscript form ----

TEST(Manuscript, ShortTitleSkipsALeadingArticleAndFitsTheRunningHead) {
  struct Row {
    const char* title;
    const char* expected;
  };
  // Whole words are taken while they fit: "Very Long Title About Many" has 26 characters, and
  // "Different" would make it 36. A single word that is too long is cut, here to 28 characters. An
  // article is skipped only when something follows it, so "The" stays. Punctuation is stripped
  // from the ends of words but not from inside, as in "l'amour".
  const Row rows[] = {
      {"The Lord of the Rings", "Lord of the Rings"},
      {"A Very Long Title About Many Different Things", "Very Long Title About Many"},
      {"Abcdefghijabcdefghijabcdefghijabcdefghij", "Abcdefghijabcdefghijabcdefgh"},
      {"", ""},
      {"The", "The"},
      {"\"Quoted,\" -- Said", "Quoted Said"},  // a word of punctuation alone is dropped
      {"An \u00C9t\u00E9 l'amour", "\u00C9t\u00E9 l'amour"},
  };
  for (const Row& r : rows) {
    BookInput book = sample_book();
    book.title = r.title;
    EXPECT_EQ(manuscript_book_data(book, default_settings()).book->at("meta")["short_title"],
              r.expected)
        << r.title;
  }
  FormatSettings s = default_settings();
  // A short title from the settings replaces the derived one, "Salt Road", and is trimmed.
  s.short_title = "  Salt  ";
  EXPECT_EQ(manuscript_book_data(sample_book(), s).book->at("meta")["short_title"], "Salt");
}

TEST(Manuscript, BylineSurnameAndContactAreBlankForBlindSubmissions) {
  BookInput book = sample_book();
  book.author = " Mary Ann O'Neil. ";
  FormatSettings s = default_settings();
  s.contact = "1 Road\r\n\n  mary@example.com ";
  // Copied into a value because the manuscript data that owns the tree is a temporary and is gone
  // after this statement.
  json::Value meta = manuscript_book_data(book, s).book->at("meta");
  EXPECT_EQ(meta["byline"], "Mary Ann O'Neil.");
  // The surname is the last word of the author without its closing punctuation; the apostrophe
  // inside it stays, and the byline keeps the full stop.
  EXPECT_EQ(meta["surname"], "O'Neil");
  EXPECT_EQ(compact(meta["contact"]), R"(["1 Road","mary@example.com"])");

  book.author = "   ";
  EXPECT_EQ(manuscript_book_data(book, s).book->at("meta")["surname"], "");
  // The contact lines are still set, so the empty list expected below comes from the blind setting
  // alone.
  s.blind = true;
  book.author = "Ann Lee";
  meta = manuscript_book_data(book, s).book->at("meta");
  EXPECT_EQ(meta["byline"], "");
  EXPECT_EQ(meta["surname"], "");
  EXPECT_EQ(compact(meta["contact"]), "[]");
  EXPECT_EQ(meta["blind"], true);
}

TEST(Manuscript, TakesBodyUnitsOnlyAndTalliesPicturesWordsAndEmptyUnits) {
  BookInput book = sample_book();
  // The second image has no attributes at all, yet it counts as a picture use.
  const char* picture = R"({"content":[{"type":"image","attrs":{"src":"img-1.png"}},{"type":"image"}]})";
  book.units = {unit("front", "Preface", para_doc("skipped words").c_str()),
                unit("chapter", " One ", para_doc("three little words").c_str()),
                unit("chapter", "Pictures", picture)};
  FormatSettings s = default_settings();
  s.chapter_numbers = true;
  const ManuscriptData d = manuscript_book_data(book, s);
  EXPECT_EQ(d.words, 3u);
  EXPECT_EQ(d.picture_uses, 2u);
  EXPECT_EQ(d.empty_units, (std::vector<std::string>{}));  // image blocks are blocks
  // The preface is left out entirely: it is not among the units, its words are not counted, and
  // the first chapter still gets number 1.
  EXPECT_EQ(
      compact(d.book->at("units")[0]),
      R"({"blocks":[{"runs":[{"x":"three little words"}],"t":"p"}],"label":"Chapter 1","title":"One"})");
  EXPECT_EQ(d.book->at("meta")["words_text"], "about 3 words");
  EXPECT_EQ(d.book->at("meta")["story_mode"], false);

  // Leaves the preface and one chapter. Story mode looks at body units only: two of them turn it
  // off, while one or none turns it on.
  book.units.resize(2);
  EXPECT_EQ(manuscript_book_data(book, s).book->at("meta")["story_mode"], true);
  book.units.clear();
  EXPECT_EQ(manuscript_book_data(book, s).book->at("meta")["story_mode"], true);
}

TEST(Manuscript, WordCountRoundsHalfUpToAStepThatGrowsWithTheCount) {
  struct Row {
    std::uint64_t words;
    const char* text;
  };
  // Counts below 100 are given as they are. From 100 the step is 100, so 149 goes down and 150
  // goes up. By 39750 the step is larger, since hundreds would give 39,800, and by 84512 it is
  // 1000, since steps of 500 would give 84,500.
  const Row rows[] = {{0, "about 0 words"},           {99, "about 99 words"},
                      {100, "about 100 words"},       {149, "about 100 words"},
                      {150, "about 200 words"},       {17449, "about 17,400 words"},
                      {17450, "about 17,500 words"},  {17500, "about 17,500 words"},
                      {39750, "about 40,000 words"},  {40000, "about 40,000 words"},
                      {84512, "about 85,000 words"},  {1234567, "about 1,235,000 words"}};
  for (const Row& r : rows) EXPECT_EQ(word_count_text(r.words), r.text) << r.words;
}

}  // namespace
}  // namespace lw::layout
