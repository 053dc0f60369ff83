/*
 * Checks the naming rules for chapter files with inputs and expected results: how a title becomes
 * a slug, how a number is read back out of a file name, how the two form a name, and which names
 * are accepted. No book or folder is needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lw-store/slugify.h"
#include "lw-store/unit_names.h"

namespace {

using namespace lw::store;

TEST(Slugify, Table) {
  struct Case {
    std::string title, slug;
  };
  // Each run of characters other than ASCII letters and digits becomes one dash, and dashes at the
  // ends are dropped. In the last row the two spaces shrink before the cut: 38 letters, a dash and
  // "b" make exactly 40.
  const std::vector<Case> cases = {
      {"Chapter 1: The Storm!", "chapter-1-the-storm"},
      {"  Élan vital  ", "lan-vital"},
      {"?!…", "untitled"},
      {"---", "untitled"},
      {"", "untitled"},
      {"ÉÉÉ a", "a"},
      {"a--b__c", "a-b-c"},
      {"MiXeD 007", "mixed-007"},
      {std::string(60, 'x'), std::string(40, 'x')},
      // The 40th character is a separator: it is cut away with the rest.
      {std::string(39, 'a') + " bcd", std::string(39, 'a')},
      {std::string(38, 'a') + "  bcd", std::string(38, 'a') + "-b"},
  };
  for (const auto& c : cases) EXPECT_EQ(slugify(c.title), c.slug) << c.title;
}

TEST(UnitNames, ChapterNumberOfAFileName) {
  struct Case {
    std::string name;
    std::optional<std::uint32_t> number;
  };
  // The number is the text before the first dash, with at most one leading plus. "12" has no dash
  // and counts whole; "12.json" counts whole too and is no number.
  const std::vector<Case> cases = {
      {"0003-intro.json", 3},
      {"+12-x.json", 12},
      {"intro.json", std::nullopt},
      {"12.json", std::nullopt},
      {"12", 12},
      {"-x.json", std::nullopt},
      {"+-x.json", std::nullopt},
      {"++1-x.json", std::nullopt},
      {" 1-x.json", std::nullopt},
      {"4294967295-max.json", 4294967295u},
      {"4294967296-over.json", std::nullopt},
      {"99999999999999999999999-x.json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_unit_number(c.name), c.number) << c.name;
}

TEST(UnitNames, NamesTheStoreMakes) {
  // Four digits are a minimum width: 7 is padded, 12345 keeps all five.
  EXPECT_EQ(unit_file_name(7, "The Storm"), "0007-the-storm.json");
  EXPECT_EQ(unit_file_name(12, "Chapter 1: The Storm!"), "0012-chapter-1-the-storm.json");
  EXPECT_EQ(unit_file_name(12345, "x"), "12345-x.json");
  // One past the largest 32-bit number is written out in full, never wrapped.
  EXPECT_EQ(unit_file_name(4294967296ull, "?"), "4294967296-untitled.json");
}

TEST(UnitNames, SafeFileNames) {
  for (std::string bad : {".json", "a.js", "0001-a b.json", "0001-ä.json", "0001..json",
                          "../notes/x.json", "a/b.json", "a\\b.json", ".hidden.json"}) {
    EXPECT_FALSE(is_unit_file_name(bad)) << bad;
  }
  EXPECT_FALSE(is_unit_file_name(std::string(116, 'a') + ".json"));  // 121 bytes
  EXPECT_TRUE(is_unit_file_name(std::string(115, 'a') + ".json"));   // 120 bytes
  EXPECT_TRUE(is_unit_file_name("0001-A_b.c.json"));
  EXPECT_TRUE(is_unit_file_name("a.json"));
  EXPECT_TRUE(is_unit_file_name("-.json"));
}

}  // namespace
