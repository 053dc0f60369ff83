/*
 * Checks two ways of turning a document tree into text: count_doc_words for the number of words
 * and doc_plain_text for a flat string. Both walk nested nodes and put up with malformed ones, but
 * they treat breaks differently. For counting, anything between two texts that is not text acts as
 * a blank, while the plain text simply leaves it out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lw-json/json.h"
#include "lw-store/doc_text.h"

namespace {

using namespace lw::store;
using nlohmann::json;

// Lists of nodes are vectors, not json: a one-element braced list "{node}"
// passed as json is a copy of the node under clang and a one-element array
// under gcc.
using Nodes = std::vector<json>;
json para(Nodes content) { return {{"type", "paragraph"}, {"content", std::move(content)}}; }
json text(std::string t) { return {{"type", "text"}, {"text", std::move(t)}}; }
json doc(Nodes content) { return {{"type", "doc"}, {"content", std::move(content)}}; }

// Neighbouring texts are joined before words are counted, so Hel and lo make one word unless a
// node stands between them. Text marked as deleted is counted here, although strip_deleted would
// remove it.
TEST(DocText, WordCounts) {
  struct Case {
    // Printed when a case fails, since the loop gives no other hint which one it was.
    const char* what;
    json node;
    std::uint64_t words;
  };
  const json hard = {{"type", "hardBreak"}};
  const std::vector<Case> cases = {
      {"a hard break separates words",
       doc({para({text("Two "), text("words"), hard, text("here")})}), 3},
      {"a hard break between two halves of a word splits it",
       doc({para({text("Hel"), hard, text("lo")})}), 2},
      {"a word split across marks counts once",
       doc({para(
           {{{"type", "text"}, {"text", "Hel"}, {"marks", {{{"type", "bold"}}}}}, text("lo")})}),
       1},
      {"a paragraph without content", doc({{{"type", "paragraph"}}}), 0},
      {"a blockquote of 2 and 3 words",
       doc({{{"type", "blockquote"},
             {"content", {para({text("one two")}), para({text("three four five")})}}}}),
       5},
      {"deleted and commented text still counts",
       doc({para({{{"type", "text"}, {"text", "gone word"}, {"marks", {{{"type", "deletion"}}}}},
                  text(" kept")})}),
       3},
      {"an inline picture counts as a blank",
       doc({para({text("left"), {{"type", "image"}}, text("right")})}), 2},
      {"a non-object child counts as a blank", doc({para({text("a"), 5, text("b")})}), 2},
      {"a non-string text is a blank",
       doc({para({text("a"), {{"type", "text"}, {"text", 7}}, text("b")})}), 2},
      {"unicode white space splits", doc({para({text("a\u00A0b\u3000c")})}), 3},
      {"not an object", json::array({1, 2}), 0},
      {"content is not an array", json{{"type", "doc"}, {"content", "x y"}}, 0},
      {"empty document", doc({}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_doc_words(c.node), c.words) << c.what;
}

TEST(DocText, PlainText) {
  std::string out;
  doc_plain_text(doc({para({text("One")}), para({text("Two")})}), out);
  EXPECT_EQ(out, "One Two ");

  // The function appends and never clears out, so a caller can collect several documents in one
  // string. The hard break adds no space: left and right run together.
  out = "prefix:";
  doc_plain_text(doc({para({text("left"), {{"type", "hardBreak"}}, text("right")})}), out);
  EXPECT_EQ(out, "prefix:leftright ");

  out.clear();
  // The list item closes after its paragraph, and each adds a space, hence two after a. The
  // footnote's text sits in attrs, which are not read.
  const json list = {{"type", "bulletList"},
                     {"content",
                      {{{"type", "listItem"}, {"content", {para({text("a")})}}},
                       {{"type", "heading"}, {"content", {text("h")}}},
                       {{"type", "footnote"}, {"attrs", {{"text", "hidden"}}}},
                       {{"type", "paragraph"}}}}};
  doc_plain_text(list, out);
  EXPECT_EQ(out, "a  h ");  // paragraph, then list item; a paragraph without content adds none

  out.clear();
  // A bare string is not a node, and a text that is not a string is skipped, so neither call adds
  // anything.
  doc_plain_text(json("text"), out);
  doc_plain_text(json{{"text", 5}}, out);
  EXPECT_EQ(out, "");
}

}  // namespace
