#include "lw-csl/archive.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace lw::csl {
namespace {

TEST(Archive, ListsEightyEntriesWithTheirNamesInOrder) {
  auto entries = archive();
  ASSERT_EQ(entries.size(), kArchiveSize);
  std::size_t names = 0;
  std::set<std::string_view> distinct;
  for (const ArchiveEntry& e : entries) {
    EXPECT_GE(e.names.size(), 1u);
    EXPECT_LE(e.names.size(), 4u);
    names += e.names.size();
    distinct.insert(e.names.begin(), e.names.end());
  }
  EXPECT_EQ(names, 93u);
  EXPECT_EQ(distinct.size(), 93u);
  EXPECT_EQ(entries[0].names.front(), "alphanumeric");
  EXPECT_EQ(entries[46].names, (std::vector<std::string_view>{"institute-of-electrical-and-electronics-engineers", "ieee"}));
  EXPECT_EQ(entries[46].file, "ieee.csl");
  EXPECT_EQ(entries[53].names.back(), "mla-8");
  EXPECT_EQ(entries[32].names.front().size(), 38u);  // "für" in UTF-8
  EXPECT_EQ(entries[79].names.front(), "turabian-fullnote-8");
}

TEST(Archive, DecodesEveryEntryItHasDataForAsAnIndependentStyle) {
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < kArchiveSize; ++i) {
    const DecodedStyle& style = decode_archive_entry(i);
    if (archive()[i].data.empty()) {
      ASSERT_FALSE(style.ok());
      EXPECT_NE(style.error().find(archive()[i].file), std::string::npos);
      continue;
    }
    ASSERT_TRUE(style.ok()) << i << ": " << style.error();
    EXPECT_FALSE(archive_title(i).empty()) << i;
    EXPECT_EQ(&style, &decode_archive_entry(i));  // decoded once
    ++decoded;
  }
  // The project's own two styles are always there.
  EXPECT_GE(decoded, 2u);
  EXPECT_EQ(archive_title(0), "Alphanumeric");
  EXPECT_EQ(archive_title(22), "Bristol University Press");
  if (!archive()[26].data.empty()) {
    EXPECT_EQ((*decode_archive_entry(26))->info().style_class, StyleClass::Note);
  }
  RecordProperty("decoded", static_cast<int>(decoded));
}

TEST(Archive, ProjectStylesCarryTheirSections) {
  const Style& alpha = **decode_archive_entry(0);
  ASSERT_TRUE(alpha.bibliography().has_value());
  EXPECT_EQ(alpha.bibliography()->second_field_align, SecondFieldAlign::Flush);
  const Style& bristol = **decode_archive_entry(22);
  EXPECT_TRUE(bristol.bibliography()->hanging_indent);
  EXPECT_EQ(bristol.citation().collapse, Collapse::Year);
}

}  // namespace
}  // namespace lw::csl
