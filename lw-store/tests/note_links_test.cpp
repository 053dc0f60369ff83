/*
 * Checks the text-level work behind note links: finding [[target|label]], counting mentions of a
 * name, and rewriting links when a title changes. Finding and counting work on strings, while
 * rewriting walks a JSON document and changes its text nodes in place. Matching ignores case
 * beyond ASCII, so several cases use letters whose lower form is longer or shorter in bytes.
 */
#include "lw-store/note_links.h"
#include "lw-json/json.h"

#include <gtest/gtest.h>

namespace lw::store {
namespace {

using Links = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Pairs can be compared and printed by the test macros as they are.
Links links_of(std::string_view text) {
  Links out;
  for (auto& l : find_wiki_links(text)) out.emplace_back(l.target, l.label);
  return out;
}

// Target and label are trimmed, and only the first "|" divides them. An empty label counts as
// none; an empty target drops the link. A candidate runs from "[[" to the next "]]" and is thrown
// away if it holds a line break or another "[[", after which the search goes on behind it: "[[x
// [[y]] ]] [[z]]" gives z alone.
TEST(FindWikiLinks, Table) {
  struct Case {
    const char* text;
    Links links;
  } cases[] = {
      {"See [[Anna]] and [[ Bob | the builder ]].", {{"Anna", {}}, {"Bob", "the builder"}}},
      {"[[Anna|]]", {{"Anna", {}}}},
      {"[[|x]] [[ ]] [[]]", {}},
      {"[[[Anna]]]", {{"[Anna", {}}}},
      {"[[Anna|her|sister]]", {{"Anna", "her|sister"}}},
      {"[[a [[b]]", {}},
      {"[[a\nb]] [[c]]", {{"c", {}}}},
      {"[[x]] [[y", {{"x", {}}}},
      {"[[x [[y]] ]] [[z]]", {{"z", {}}}},
      {"[[open only and then [[z]]", {}},
      {"[[\u00A0Anna\u2003]]", {{"Anna", {}}}},  // Unicode white space trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(links_of(c.text), c.links) << c.text;
}

// A mention must stand as a whole word, and mentions don't overlap: "anna anna" fits once into
// three annas, since the second is used up. The Greek case needs a capital sigma at the end of a
// word to equal the small final one.
TEST(CountTitleMentions, Table) {
  struct Case {
    const char* text;
    const char* title;
    std::uint64_t count;
  } cases[] = {
      {"Anna's sister, anna, met ANNA-Marie", "Anna", 3},
      {"Annabel", "Anna", 0},
      {"anna anna anna", "anna anna", 1},
      {"Anna", "", 0},
      {"An", "Anna", 0},
      {"_Anna_ 7Anna Anna7 \u00E9Anna", "anna",
       1},  // underscore separates, digits and letters join
      {"\u039F\u0394\u039F\u03A3 \u03BF\u03B4\u03BF\u03C2", "\u03BF\u03B4\u03BF\u03C2", 2},
      {"\u00C9lan \u00E9LAN", "\u00E9lan", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(count_title_mentions(c.text, c.title), c.count) << c.text << " / " << c.title;
  }
}

// A note's title and aliases overlapping in the text are one mention.
TEST(CountNameMentions, OverlappingNamesCountOnce) {
  struct Case {
    const char* text;
    std::vector<const char*> names;
    std::uint64_t count;
  } cases[] = {
      {"Captain Morrow waved.", {"Captain Morrow", "Morrow"}, 1},
      {"Captain Morrow waved.", {"Morrow", "Captain Morrow"}, 1},
      {"Morrow, then Captain Morrow, then the captain", {"Captain Morrow", "Morrow", "captain"}, 3},
      {"Anna Marie met Marie Curie", {"Anna Marie", "Marie Curie", "Marie"}, 2},
      {"Sis and sis", {"Anna", "Sis"}, 2},
      {"Morrow", {"", "Morrow"}, 1},
      {"nothing", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::u32string> names;
    // The count compares characters as given, so names and text must both be lowered first. An
    // empty name adds nothing, and the order of the names doesn't matter.
    for (const char* n : c.names) names.push_back(lowered_scalars(n));
    EXPECT_EQ(count_name_mentions(lowered_scalars(c.text), names), c.count) << c.text;
  }
}

nlohmann::json doc_of(std::initializer_list<const char*> texts) {
  // Starts as an array so that a call without texts still yields a list.
  nlohmann::json para = {{"type", "paragraph"}, {"content", nlohmann::json::array()}};
  for (const char* t : texts) para["content"].push_back({{"type", "text"}, {"text", t}});
  return {{"type", "doc"}, {"content", {para}}};
}

// A link is matched as "[[", the title, then "|" or "]". One closing bracket is therefore enough,
// but spaces around the title prevent a match, although find_wiki_links would trim them. The label
// is left as it was.
TEST(RewriteLinks, Table) {
  struct Case {
    const char* text;
    const char* after;
    std::uint64_t count;
  } cases[] = {
      {"[[anna|her]] and [[Anna]]", "[[Anne|her]] and [[Anne]]", 2},
      {"[[ANNA|her]] [[anna]", "[[Anne|her]] [[Anne]", 2},
      {"[[ Anna ]] [[Anna's]] [[Annabel]] [[Anna", "[[ Anna ]] [[Anna's]] [[Annabel]] [[Anna", 0},
      {"[[[[Anna]]", "[[[[Anne]]", 1},
      // Characters whose lowering changes their byte length sit before and
      // after the link; the cut must still fall on the link itself.
      {"\u0130[[Anna]]\u2126", "\u0130[[Anne]]\u2126", 1},
      {"\u0130\u0130[[Anna]] \u212A[[anna|x]]", "\u0130\u0130[[Anne]] \u212A[[Anne|x]]", 2},
      {"\u039F\u0394\u039F\u03A3 [[Anna]]", "\u039F\u0394\u039F\u03A3 [[Anne]]", 1},
  };
  for (const auto& c : cases) {
    nlohmann::json doc = doc_of({c.text, "[[Anna]]"});
    // The extra one is the second text node, which shows that the walk goes on past the first.
    EXPECT_EQ(rewrite_links(doc, "Anna", "Anne"), c.count + 1) << c.text;
    EXPECT_EQ(doc["content"][0]["content"][0]["text"], c.after) << c.text;
    EXPECT_EQ(doc["content"][0]["content"][1]["text"], "[[Anne]]");
  }
}

TEST(RewriteLinks, NonAsciiTitlesAndOddNodes) {
  nlohmann::json doc = doc_of({"[[\u00C9LAN]] and [[\u0130stanbul|city]]"});
  EXPECT_EQ(rewrite_links(doc, "\u00C9lan", "\u00E9lan"), 1u);
  EXPECT_EQ(rewrite_links(doc, "\u0130stanbul", "Istanbul"), 1u);
  EXPECT_EQ(doc["content"][0]["content"][0]["text"], "[[\u00E9lan]] and [[Istanbul|city]]");

  // A text that is a number is passed over but its siblings are still visited. The bare string in
  // the array stays as it is, because only the text member of an object is rewritten.
  nlohmann::json odd = {{"text", 5}, {"content", {"[[Anna]]", {{"text", "[[Anna]]"}}}}};
  EXPECT_EQ(rewrite_links(odd, "Anna", "B"), 1u);
  EXPECT_EQ(odd["content"][1]["text"], "[[B]]");
  nlohmann::json not_object = "[[Anna]]";
  EXPECT_EQ(rewrite_links(not_object, "Anna", "B"), 0u);
}

}  // namespace
}  // namespace lw::store
