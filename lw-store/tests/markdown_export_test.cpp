/*
 * Checks the conversion of a book's documents and notes to Markdown. Small helpers build document
 * trees as JSON, tables compare doc_to_markdown's text for blocks and for marks, and further tests
 * cover footnote numbers, quoting and the files that a notes export writes. The second argument of
 * doc_to_markdown is the number of footnotes already used, which lets numbering run on from one
 * document to the next.
 */
#include "lw-store/markdown_export.h"

#include <gtest/gtest.h>

#include <vector>

#include "lw-json/json.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using nlohmann::json;
using TempBook = testing::TestFolder;

// Lists of nodes are vectors, not json: a one-element braced list "{node}"
// passed as json is a copy of the node under clang and a one-element array
// under gcc.
using Nodes = std::vector<json>;
// The marks key is left out when there are none, so plain nodes are also tested without it.
json text(const std::string& t, Nodes marks = {}) {
  json n = {{"type", "text"}, {"text", t}};
  if (!marks.empty()) n["marks"] = std::move(marks);
  return n;
}
json para(Nodes kids) { return {{"type", "paragraph"}, {"content", std::move(kids)}}; }
json doc(Nodes blocks) { return {{"type", "doc"}, {"content", std::move(blocks)}}; }
json mark(const std::string& t) { return {{"type", t}}; }
// The target is json and not a string so that a test can pass a wrong type, such as the number 5.
json link(const json& href) { return {{"type", "link"}, {"attrs", {{"href", href}}}}; }

// Heading levels are limited to 1 to 6, so 0 becomes 1 and 9 becomes 6, while a missing, negative
// or fractional level counts as 2. Ordered lists count from 1 whatever their start says. Code
// blocks and horizontal rules leave nothing behind, not even a blank line. Blanks and line breaks
// at the end of the result are trimmed, which is why the last heading is "##" and a final hard
// break vanishes.
TEST(MarkdownExport, BlocksTable) {
  struct Case {
    json doc;
    std::string md;
  } cases[] = {
      {json::array(), ""},
      {json{{"type", "doc"}}, ""},
      {doc({para({text("Hello")}), para({text("World")})}), "Hello\n\nWorld"},
      {doc({{{"type", "heading"}, {"attrs", {{"level", 2}}}, {"content", {text("Chapter One")}}}}),
       "## Chapter One"},
      {doc({{{"type", "heading"}, {"attrs", {{"level", 0}}}},
            {{"type", "heading"}, {"attrs", {{"level", 9}}}},
            {{"type", "heading"}},
            {{"type", "heading"}, {"attrs", {{"level", -1}}}},
            {{"type", "heading"}, {"attrs", {{"level", 2.5}}}}}),
       "# \n\n###### \n\n## \n\n## \n\n##"},
      {doc({para({text("one"), {{"type", "hardBreak"}}, text("two"), {{"type", "hardBreak"}}})}),
       "one  \ntwo"},
      {doc({{{"type", "bulletList"},
             {"content",
              {{{"type", "listItem"}, {"content", {para({text("one")})}}},
               {{"type", "listItem"}, {"content", {para({text("two")})}}}}}},
            {{"type", "orderedList"},
             {"attrs", {{"start", 3}}},
             {"content",
              {{{"type", "listItem"}, {"content", {para({text("a")})}}},
               {{"type", "listItem"}}}}}}),
       "- one\n- two\n\n1. a\n2."},
      // A nested list joins the item's line.
      {doc({{{"type", "bulletList"},
             {"content",
              {{{"type", "listItem"},
                {"content",
                 {para({text("a")}),
                  {{"type", "bulletList"},
                   {"content",
                    {{{"type", "listItem"}, {"content", {para({text("b")})}}},
                     {{"type", "listItem"}, {"content", {para({text("c")})}}}}}}}}}}}}}),
       "- a bc"},
      {doc({{{"type", "blockquote"}, {"content", {para({text("a")}), para({text("b")})}}},
            {{"type", "epigraph"},
             {"content", {{{"type", "blockquote"}, {"content", {para({text("q")})}}}}}}}),
       "> a\n> \n> b\n\n> > q"},
      {doc({para({text("a")}),
            {{"type", "sceneBreak"}},
            {{"type", "image"}, {"attrs", {{"src", "x"}}}},
            {{"type", "codeBlock"}, {"content", {text("code")}}},
            {{"type", "horizontalRule"}},
            para({text("b")})}),
       "a\n\n***\n\n[picture]\n\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(doc_to_markdown(c.doc, 0).text, c.md) << c.doc.dump();
}

// The nesting is fixed whatever order the marks come in: link outside, then bold, italic and
// strike. Blanks at the edges move outside the marks, and text of blanks only gets none. The first
// link decides, so a target of the wrong type means no link even if a good one follows. Of the
// special characters tried, only *, _ and [ are escaped.
TEST(MarkdownExport, MarksTable) {
  struct Case {
    json node;
    std::string md;
  } cases[] = {
      {text("word", {mark("bold"), mark("italic")}), "***word***"},
      {text("word", {mark("strike"), mark("italic"), mark("bold")}), "***~~word~~***"},
      {text(" word ", {mark("bold")}), " **word** "},
      {text("   ", {mark("bold")}), "   "},
      {text("word", {link("target"), mark("bold")}), "[**word**](target)"},
      {text("word", {link("")}), "[word]()"},
      {text("word", {link(5), link("second")}), "word"},
      {text("word", {mark("underline"), mark("comment"), mark("insertion"), mark("deletion")}),
       "word"},
      {text("*a* _b_ [c] #d \\e"), "\\*a\\* \\_b\\_ \\[c] #d \\e"},
  };
  // A bare "|" after each keeps trailing blanks from being trimmed.
  for (const auto& c : cases) {
    EXPECT_EQ(doc_to_markdown(doc({para({c.node, text("|")})}), 0).text, c.md + "|")
        << c.node.dump();
  }
}

TEST(MarkdownExport, FootnotesNumberFromTheStart) {
  auto fn = [](const std::string& t) {
    return json{{"type", "footnote"}, {"attrs", {{"text", t}}}};
  };
  // The blank footnote gets neither a marker nor a number, so "Sec" is the second and not the
  // third. Its line break becomes a space, which keeps the definition on one line.
  const json d = doc({para({text("a"), fn("First"), fn("   "), text("b"), fn("Sec\nond")})});
  const auto zero = doc_to_markdown(d, 0);
  EXPECT_EQ(zero.text, "a[^1]b[^2]\n\n[^1]: First\n[^2]: Sec ond");
  EXPECT_EQ(zero.footnotes, 2u);
  // Five footnotes came before, so these two are numbered 6 and 7.
  EXPECT_EQ(doc_to_markdown(d, 5).text, "a[^6]b[^7]\n\n[^6]: First\n[^7]: Sec ond");
}

TEST(MarkdownExport, JsonQuote) {
  EXPECT_EQ(json_quote("a\"b\\c\td\x01/\u00E9\u03A3"), "\"a\\\"b\\\\c\\td\\u0001/\u00E9\u03A3\"");
}

TEST(MarkdownExport, NotesExportNamesAndFiles) {
  TempBook book;
  // Both titles come down to the file name "anna", so the second note has to take the suffix -2.
  auto a = create_note_file(book.open(), "character", "Anna");
  auto b = create_note_file(book.open(), "place", "anna!");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(update_note_details(
      book.open(), b->id, NoteDetails{"anna!", "place", {"Her \"sister\""}, {"t"}, {{"k", "v"}}}));
  ASSERT_TRUE(save_note_doc(book.open(), b->id, doc({para({text("Body")})})));
  const auto target = book.path() / "out" / "notes";
  auto first = export_notes_to_markdown(book.open(), target);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->notes, 2u);
  EXPECT_EQ(note_files_report_to_json(*first).dump(), "{\"notes\":2,\"skipped\":[]}");
  // Aliases, tags and fields are left out when empty. The note has no text, so only blank lines
  // follow the header.
  EXPECT_EQ(book.read("out/notes/anna.md"), "---\ntitle: \"Anna\"\ntype: character\n---\n\n\n");
  EXPECT_EQ(
      book.read("out/notes/anna-2.md"),
      "---\ntitle: \"anna!\"\ntype: place\naliases:\n  - \"Her \\\"sister\\\"\"\ntags:\n  - \"t\"\n"
      "fields:\n  \"k\": \"v\"\n---\n\nBody\n");
  // Exporting again into the same folder never overwrites: names already taken count as used, and
  // the two notes become -3 and -4.
  ASSERT_TRUE(export_notes_to_markdown(book.open(), target));
  EXPECT_TRUE(book.exists("out/notes/anna-3.md"));
  EXPECT_TRUE(book.exists("out/notes/anna-4.md"));
  EXPECT_EQ(book.read("out/notes/anna.md"), "---\ntitle: \"Anna\"\ntype: character\n---\n\n\n");
}

}  // namespace
}  // namespace lw::store
