/*
 * Checks the Markdown reader, first on inline text, then on blocks, then against the exporter. The
 * two tables flatten the JSON result into a short string, so that one line of a table can state a
 * whole expected structure. The round trips compare full JSON instead: a document is written as
 * Markdown, read again and must come back equal, node for node and mark for mark.
 */
#include "lw-store/markdown_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "lw-json/json.h"
#include "lw-store/markdown_export.h"

namespace lw::store {
namespace {

using nlohmann::json;

// Text nodes in a short form: text, then its marks in braces.
std::string shape(const json& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    out += "[" + n.at("text").get<std::string>();
    if (n.contains("marks")) {
      out += "{";
      for (const auto& m : n["marks"]) {
        out += m["type"].get<std::string>();
        // Attributes on a mark are taken to be a link's, so href must be there.
        if (m.contains("attrs")) out += "=" + m["attrs"]["href"].get<std::string>();
        out += ",";
      }
      // Overwrites the comma after the last mark: "{bold,italic," becomes "{bold,italic}".
      out.back() = '}';
    }
    out += "]";
  }
  return out;
}

TEST(MarkdownInline, Table) {
  struct Case {
    const char* md;
    const char* shape;
  } cases[] = {
      {"a **b** c", "[a ][b{bold}][ c]"},
      {"a ** b", "[a ** b]"},
      {"**a *b* c**", "[a {bold}][b{bold,italic}][ c{bold}]"},
      {"***~~w~~***", "[w{bold,italic,strike}]"},
      {"snake_case_name", "[snake_case_name]"},
      {"*in snake_case here*", "[in snake_case here{italic}]"},
      {"_word_ after", "[word{italic}][ after]"},
      {"a * b *", "[a * b *]"},
      {"a *b", "[a *b]"},
      {"~~gone~~ ~x", "[gone{strike}][ ~x]"},
      {"**bold [site](https://x.org/a) more**",
       "[bold {bold}][site{link=https://x.org/a}][ more{bold}]"},
      {"[rel](page.html) [up](HTTP://X) [](https://e)", "[rel ][up ]"},
      {"[a](https://x.org/(b)c)", "[a{link=https://x.org/(b}][c)]"},
      {"[[Anna]] and [[x|y]]", "[[[Anna]] and [[x|y]]]"},
      {"![pic](http://p) `c` <b>", "[!][pic{link=http://p}][ `c` <b>]"},
      // A backslash before ASCII punctuation makes it text; before anything
      // else it is text itself.
      {"\\*a\\* \\_b\\_ \\~~c~~ \\\\ \\e \\", "[*a* _b_ ~~c~~ \\ \\e \\]"},
      {"\\[x](https://y) [x\\](https://y)", "[[x](https://y) [x](https://y)]"},
      {"**a\\*\\*b** [l\\]](https://x/\\))", "[a**b{bold}][ ][l]{link=https://x/)}]"},
      {"\\[[Anna]] [\\[b]]", "[[[Anna]] [[b]]]"},
      {"mail [me](mailto:a@b)", "[mail ][me{link=mailto:a@b}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(parse_markdown_inline(c.md)), c.shape) << c.md;
}

// Gives one word for each block, with the level after a heading and the item count after a list:
// "heading2", "bulletList(3)".
std::string block_types(const json& doc) {
  std::string out;
  for (const auto& b : doc["content"]) {
    out += b["type"].get<std::string>();
    if (b.contains("attrs")) out += std::to_string(b["attrs"]["level"].get<int>());
    if (b["type"] == "bulletList" || b["type"] == "orderedList") {
      out += "(" + std::to_string(b["content"].size()) + ")";
    }
    out += " ";
  }
  return out;
}

// Heading levels are held to 2 and 3, so one hash gives 2 and four give 3; hashes without a space
// or without words after them are paragraph text. Three unspaced asterisks break a scene, but "* *
// *" is a list item and four dashes are a paragraph. Indented items join the same flat list and
// "+" continues a "-" list, while a blank line ends a list or a quote.
TEST(MarkdownBlocks, Table) {
  struct Case {
    const char* md;
    const char* types;
  } cases[] = {
      {"", "paragraph "},
      {"\n  \n\n", "paragraph "},
      {"a\nb\nc", "paragraph "},
      {"a\n\n\nb", "paragraph paragraph "},
      {"# One\n## Two\n### Three\n#### Four", "heading2 heading2 heading3 heading3 "},
      {"#word\n###", "paragraph "},
      {"***\n* * *\n----", "sceneBreak bulletList(1) paragraph "},
      {"2024. A year\n12.no", "orderedList(1) paragraph "},
      {"- a\n   - b\n+ c\n\n- d", "bulletList(3) bulletList(1) "},
      {"5. five\n6. six", "orderedList(2) "},
      {"> a\n> b\nc", "blockquote paragraph "},
      {"> a\n\n> b", "blockquote blockquote "},
  };
  for (const auto& c : cases) EXPECT_EQ(block_types(markdown_to_doc(c.md)), c.types) << c.md;

  EXPECT_EQ(markdown_to_doc("").dump(),
            "{\"content\":[{\"type\":\"paragraph\"}],\"type\":\"doc\"}");
  // A single line break inside a paragraph is read as a space.
  EXPECT_EQ(markdown_to_doc("a\nb")["content"][0]["content"][0]["text"], "a b");
  // Both markers of the deeper quote are dropped, and its line joins the paragraph already open
  // instead of nesting.
  EXPECT_EQ(markdown_to_doc("> a\n>> b")["content"][0]["content"][0]["content"][0]["text"], "a b");
  // The path runs through list, item and paragraph to the text; the first asterisk was the bullet.
  EXPECT_EQ(
      markdown_to_doc("* * *")["content"][0]["content"][0]["content"][0]["content"][0]["text"],
      "* *");
  // The starting number 5 is not kept.
  EXPECT_FALSE(markdown_to_doc("5. five")["content"][0].contains("attrs"));
}

// Lists of nodes are vectors, not json: a one-element braced list "{node}"
// passed as json is a copy of the node under clang and a one-element array
// under gcc.
using Nodes = std::vector<json>;
json text(const std::string& t, Nodes marks = {}) {
  json n = {{"type", "text"}, {"text", t}};
  // The key is left out when there are no marks, because an empty array and a missing key compare
  // as different JSON.
  if (!marks.empty()) n["marks"] = std::move(marks);
  return n;
}
// Needs at least one node to survive a round trip: the reader writes an empty paragraph with no
// content key, not with an empty array.
json para(Nodes kids) { return {{"type", "paragraph"}, {"content", std::move(kids)}}; }
json item(Nodes kids) { return {{"type", "listItem"}, {"content", {para(std::move(kids))}}}; }

TEST(MarkdownRoundTrip, ExportThenReadGivesTheSameDocument) {
  const json bold = {{"type", "bold"}}, italic = {{"type", "italic"}},
             strike = {{"type", "strike"}};
  // Holds just what the reader can give back. Heading levels are 2 and 3, since a level of 1 would
  // return as 2, and marks are listed as bold, italic, strike, since JSON arrays compare in order.
  const json doc = {
      {"type", "doc"},
      {"content",
       {{{"type", "heading"}, {"attrs", {{"level", 2}}}, {"content", {text("Chapter One")}}},
        para({text("Plain "), text("bold", {bold}), text(" and "), text("both", {bold, italic}),
              text(" and "), text("all", {bold, italic, strike}), text(" "),
              text("site", {{{"type", "link"}, {"attrs", {{"href", "https://example.org"}}}}}),
              text(" end.")}),
        {{"type", "sceneBreak"}},
        {{"type", "heading"}, {"attrs", {{"level", 3}}}, {"content", {text("Part")}}},
        {{"type", "bulletList"}, {"content", {item({text("one")}), item({text("two", {italic})})}}},
        {{"type", "orderedList"}, {"content", {item({text("first")}), item({text("second")})}}},
        {{"type", "blockquote"}, {"content", {para({text("Quoted "), text("words", {strike})})}}},
        para({text("Last.")})}}};
  EXPECT_EQ(markdown_to_doc(doc_to_markdown(doc, 0).text), doc) << doc_to_markdown(doc, 0).text;
}

// Text that would read as Markdown of its own is written escaped, so it
// comes back as the same text.
TEST(MarkdownRoundTrip, TrickyTextStaysText) {
  const json bold = {{"type", "bold"}}, italic = {{"type", "italic"}},
             strike = {{"type", "strike"}};
  // The ")" in the address has to be written with a backslash, or the reader would end the link
  // there and leave "b)" as text.
  const json link = {{"type", "link"}, {"attrs", {{"href", "https://x.org/a)b"}}}};
  // The first entries would each start a block of their own at the start of a line; the rest hold
  // inline markers. Hardest are the ones where a marked node contains its own marker, or stands
  // next to the same character in plain text, as with the struck "~" followed by "~".
  const std::vector<Nodes> paragraphs = {
      {text("# Not a heading")},
      {text("2*3*4")},
      {text("- not a list")},
      {text("+ nor this")},
      {text("1999. A year")},
      {text("> not a quote")},
      {text("---")},
      {text("***")},
      {text("___")},
      {text("~~not struck~~ a ~ b x~~")},
      {text("snake_case and _x_ and __init__")},
      {text("[not a link](https://x.org) and [[Anna]] and [[x|y]]")},
      {text("C:\\path \\* ends \\")},
      {text("**not bold**")},
      {text("a*b", {bold}), text(" "), text("_x_y_", {italic}), text(" "), text("~s~", {strike})},
      {text("plain ["), text("a]b", {link}), text("] after")},
      {text("ends with "), text("~", {strike}), text("~")},
      {text("#hash and "), text("*", {bold, italic})},
  };
  for (const auto& p : paragraphs) {
    const json doc = {{"type", "doc"}, {"content", {para(p)}}};
    const std::string md = doc_to_markdown(doc, 0).text;
    EXPECT_EQ(markdown_to_doc(md), doc) << md;
  }
  // Pins that escaping is sparing: the leading hash and the asterisk get a backslash, but the
  // underscore inside a word doesn't, as the reader takes it for text anyway.
  EXPECT_EQ(
      doc_to_markdown({{"type", "doc"}, {"content", {para({text("# a 2*3 snake_case")})}}}, 0).text,
      "\\# a 2\\*3 snake_case");
}

}  // namespace
}  // namespace lw::store
