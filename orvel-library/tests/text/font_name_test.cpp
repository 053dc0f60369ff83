/*
 * Checks how find_font_name picks a name out of a font's naming table. Hand-made tables come from
 * name_table, which lays out NameRecord entries byte by byte, with utf16be supplying string bytes;
 * one test reads an installed face instead. The expectations describe a walk in record order: a
 * record with another id or an undecodable string is passed over, while a malformed record can end
 * the search without a name.
 */
#include "orvel-library/text/font_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_fixtures.h"

namespace orvel::library {
namespace {

struct NameRecord {
  uint16_t platform, encoding, id;
  std::vector<uint8_t> bytes;
  // Last and with a default, so that a case can leave it out; only the German and English records
  // set it.
  uint16_t language = 0;
};

// A naming table of format 0 holding the records in the given order.
std::vector<uint8_t> name_table(const std::vector<NameRecord>& records) {
  std::vector<uint8_t> t;
  auto u16 = [&](size_t v) {
    t.push_back(static_cast<uint8_t>(v >> 8));
    t.push_back(static_cast<uint8_t>(v));
  };
  u16(0);
  u16(records.size());
  // The strings start after the 6-byte header and 12 bytes per record, so two records put them at
  // 30.
  u16(6 + 12 * records.size());
  size_t offset = 0;
  for (const NameRecord& r : records) {
    // The offset counts from the start of the string storage: the first record gets 0, and one
    // that follows the 8 bytes of Bold gets 8.
    u16(r.platform), u16(r.encoding), u16(r.language), u16(r.id), u16(r.bytes.size()), u16(offset);
    offset += r.bytes.size();
  }
  for (const NameRecord& r : records) t.insert(t.end(), r.bytes.begin(), r.bytes.end());
  return t;
}

std::vector<uint8_t> utf16be(std::u16string s) {
  std::vector<uint8_t> out;
  for (char16_t c : s) out.push_back(static_cast<uint8_t>(c >> 8)), out.push_back(static_cast<uint8_t>(c));
  return out;
}

TEST(FontName, ReadsTheNamesOfAnInstalledFace) {
  const Font serif = load_fixture_font("LiberationSerif-Regular.ttf");
  EXPECT_EQ(find_font_name(serif.tables(), 1), "Liberation Serif");
  EXPECT_EQ(find_font_name(serif.tables(), 4), "Liberation Serif");
  EXPECT_EQ(find_font_name(serif.tables(), 6), "LiberationSerif");
  EXPECT_EQ(find_font_name(serif.tables(), 25), std::nullopt);
}

TEST(FontName, DecodesEachPlatformAndTakesTheFirstRecordThatDecodes) {
  struct Case {
    const char* what;
    std::vector<NameRecord> records;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"Unicode platform, any encoding", {{0, 4, 1, utf16be(u"Grüße 𝔸")}}, "Grüße 𝔸"},
      {"Windows symbol encoding", {{3, 0, 1, utf16be(u"Sym")}}, "Sym"},
      {"Mac Roman through the current set",
       {{1, 0, 1, {'A', 0x80, 0xDB, 0xF0}}},
       "A\xC3\x84\xE2\x82\xAC\xEF\xA3\xBF"},
      {"no language is preferred: German before English gives German",
       {{3, 1, 1, utf16be(u"Schrift"), 0x0407}, {3, 1, 1, utf16be(u"Font"), 0x0409}},
       "Schrift"},
      {"another id is passed over", {{3, 1, 2, utf16be(u"Bold")}, {3, 1, 1, utf16be(u"Fam")}}, "Fam"},
      {"a lone surrogate does not decode, the next record does",
       {{3, 1, 1, utf16be(u"\xD800x")}, {3, 1, 1, utf16be(u"Next")}},
       "Next"},
      {"an odd UTF-16 length does not decode", {{3, 1, 1, {0, 'a', 0}}}, std::nullopt},
      {"Windows encoding 10 does not decode", {{3, 10, 1, utf16be(u"Wide")}}, std::nullopt},
      {"Mac Japanese does not decode", {{1, 1, 1, {'J'}}}, std::nullopt},
      {"a platform above 4 ends the walk",
       {{5, 0, 1, utf16be(u"No")}, {3, 1, 1, utf16be(u"Late")}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> table = name_table(c.records);
    EXPECT_EQ(find_font_name(table, 1), c.name) << c.what;
  }
}

TEST(FontName, AStringOutsideTheStorageEndsTheWalk) {
  std::vector<uint8_t> table = name_table({{3, 1, 2, utf16be(u"Bold")}, {3, 1, 1, utf16be(u"Fam")}});
  // Byte 14 is the high byte of the length, which goes from 8 to 0x1008, or 4104, in a table of 44
  // bytes. The second record is intact, yet it is not reached.
  table[6 + 8] = 0x10;  // the first record's length now runs past the table
  EXPECT_EQ(find_font_name(table, 1), std::nullopt);
  // A count larger than the records present stops where they end.
  std::vector<uint8_t> truncated = name_table({{3, 1, 2, utf16be(u"Bold")}});
  // The header now claims nine records, but a second one would need bytes 18 to 29 and the table
  // ends after 26.
  truncated[3] = 9;
  EXPECT_EQ(find_font_name(truncated, 1), std::nullopt);
  EXPECT_EQ(find_font_name(TableData{}, 1), std::nullopt);
}

}  // namespace
}  // namespace orvel::library
