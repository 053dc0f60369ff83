// The math class of every character against the repository's copy of the
// Unicode math class data, and what the lexer's brackets make of it.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "orvel-syntax/chars.h"
#include "orvel-syntax/dump.h"
#include "orvel-syntax/lexer.h"
#include "orvel-syntax/parser.h"
#include "support/test_paths.h"

using namespace orvel::syntax;

namespace {

// The characters whose class the language fixes whatever the data says.
const std::map<char32_t, MathClass> kFixedClasses = {
    {'.', MathClass::Normal},      {'/', MathClass::Normal},       {0x22A5, MathClass::Normal},
    {0x22EE, MathClass::Normal},   {0x22EF, MathClass::Normal},    {0x22F0, MathClass::Normal},
    {0x22F1, MathClass::Normal},   {':', MathClass::Relation},     {0x060C, MathClass::Punctuation},
    {0x214B, MathClass::Binary},   {0x27C7, MathClass::Binary},    {0x23B0, MathClass::Opening},
    {0x27C5, MathClass::Opening},  {0x23B1, MathClass::Closing},   {0x27C6, MathClass::Closing},
};

// Maps the one-letter codes of the data file to classes. `X` has no case of its own: it leaves the
// switch by the default branch, as does an unknown letter.
MathClass class_of_letter(char letter) {
  switch (letter) {
    case 'N': return MathClass::Normal;
    case 'A': return MathClass::Alphabetic;
    case 'B': return MathClass::Binary;
    case 'C': return MathClass::Closing;
    case 'D': return MathClass::Diacritic;
    case 'F': return MathClass::Fence;
    case 'G': return MathClass::GlyphPart;
    case 'L': return MathClass::Large;
    case 'O': return MathClass::Opening;
    case 'P': return MathClass::Punctuation;
    case 'R': return MathClass::Relation;
    case 'S': return MathClass::Space;
    case 'U': return MathClass::Unary;
    case 'V': return MathClass::Vary;
    default: break;
  }
  // Tells `X` from an unknown letter. EXPECT and not ASSERT, since ASSERT returns without a value
  // and so cannot be used in a function that returns one; an unknown letter is recorded as a
  // failure and read as Special.
  EXPECT_EQ(letter, 'X') << "unknown class letter";
  return MathClass::Special;
}

// Every data line of the file: code point or range, ';', class letter.
std::map<char32_t, MathClass> read_math_class_data() {
  const std::string path = support::test_dir("/../data/MathClass-15.txt");
  std::ifstream in(path);
  // If the file cannot be opened the loop reads nothing and an empty map is returned; the caller's
  // size check then stops the test.
  EXPECT_TRUE(in) << "missing fixture: " << path;
  std::map<char32_t, MathClass> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t semi = line.find(';');
    EXPECT_NE(semi, std::string::npos) << line;
    std::string range = line.substr(0, semi);
    size_t dots = range.find("..");
    // A field like `0041..005A` has its dots at 4, so the parts are `0041` and, from 6 on, `005A`.
    // Without dots the position is npos, substr takes the whole field, and the range is that
    // single code point.
    auto first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
    auto last = dots == std::string::npos
                    ? first
                    : static_cast<char32_t>(std::stoul(range.substr(dots + 2), nullptr, 16));
    // The end of the range is included. The class letter is read directly after the semicolon,
    // with no space allowed for, and a code point listed twice keeps the class of its later line.
    for (char32_t c = first; c <= last; ++c) out[c] = class_of_letter(line[semi + 1]);
  }
  return out;
}

TEST(MathClassTable, EveryCharacterAsTheDataSays) {
  auto data = read_math_class_data();
  // Without this check an empty or cut-off file would make the loop expect no class for nearly
  // everything.
  ASSERT_GT(data.size(), 2000u);
  // Beyond the data's last plane too: characters it does not list have no class.
  for (char32_t c = 0; c <= 0x20000; ++c) {
    // For these the language's choice wins over the data; they are checked against their own table
    // after the loop.
    if (kFixedClasses.count(c)) continue;
    auto listed = data.find(c);
    // Stays empty for a character that is not listed, which asks math_class_of_char for no class.
    std::optional<MathClass> expected;
    if (listed != data.end()) expected = listed->second;
    // ASSERT stops at the first mismatch, as a shifted table could otherwise report many
    // thousands.
    ASSERT_EQ(math_class_of_char(c), expected) << std::hex << "U+" << static_cast<uint32_t>(c);
  }
  for (auto [c, cls] : kFixedClasses) EXPECT_EQ(math_class_of_char(c), cls) << std::hex << static_cast<uint32_t>(c);
}

// Spells out a few classes without the data file, so these still hold if the file or its reader
// goes wrong. The last row is the highest code point Unicode has.
TEST(MathClassTable, NamedCharacters) {
  struct Row {
    char32_t c;
    std::optional<MathClass> cls;
  };
  const Row rows[] = {
      {'+', MathClass::Vary},       {0x2211, MathClass::Large},  {'|', MathClass::Fence},
      {0x2032, MathClass::Normal},  {0x300C, std::nullopt},      {0x201A, std::nullopt},
      {0xFF08, std::nullopt},       {'(', MathClass::Opening},   {0x27E9, MathClass::Closing},
      {0x0300, MathClass::Diacritic}, {0x10FFFF, std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(math_class_of_char(r.c), r.cls) << std::hex << static_cast<uint32_t>(r.c);
}

// Opening and closing punctuation without a math class is plain math text:
// no delimited group forms around it.
TEST(MathClassTable, BracketsOnlyFromTheData) {
  // The three characters here are U+300C, U+201A and U+FF08, listed without a class in the test
  // above.
  EXPECT_EQ(dump_lexed("\xe3\x80\x8c", LexMode::Math), "MathText \"\xe3\x80\x8c\"\n");
  EXPECT_EQ(dump_lexed("\xe2\x80\x9a", LexMode::Math), "MathText \"\xe2\x80\x9a\"\n");
  EXPECT_EQ(dump_lexed("\xef\xbc\x88", LexMode::Math), "MathText \"\xef\xbc\x88\"\n");
  std::string tree = dump_parsed("$\xe3\x80\x8cx\xe3\x80\x8d$", LexMode::Markup);
  EXPECT_EQ(tree.find("MathDelimited"), std::string::npos) << tree;
  // Shows that the name searched for does appear when a group forms; otherwise the check before it
  // could pass just because the node had another name.
  EXPECT_NE(dump_parsed("$(x)$", LexMode::Markup).find("MathDelimited"), std::string::npos);
}

}  // namespace
