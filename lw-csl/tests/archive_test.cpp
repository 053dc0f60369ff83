/*
 * Checks the built-in archive of citation styles against expected values written out by hand. The
 * first test looks at the listing alone: entry count, names and a few fixed positions. The second
 * decodes every entry and compares its file, class and title with a table, and the third looks
 * inside two decoded styles for settings of their bibliography and citation sections. Entries are
 * addressed by position throughout, so reordering the archive means updating the indexes here as
 * well.
 */
#include "lw-csl/archive.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace lw::csl {
namespace {

TEST(Archive, ListsEightyEntriesWithTheirNamesInOrder) {
  auto entries = archive();
  // Fatal on a mismatch, because the checks further down index fixed positions up to 79 and would
  // read past the end of a shorter list.
  ASSERT_EQ(entries.size(), kArchiveSize);
  std::size_t names = 0;
  // Collects the names of all entries together, so that a name used by two entries shows up as a
  // smaller set.
  std::set<std::string_view> distinct;
  for (const ArchiveEntry& e : entries) {
    // An entry has at least one name, which also makes the `front()` and `back()` calls below
    // valid. The upper bound of four has to be raised here if an entry gains a fifth name.
    EXPECT_GE(e.names.size(), 1u);
    EXPECT_LE(e.names.size(), 4u);
    names += e.names.size();
    distinct.insert(e.names.begin(), e.names.end());
  }
  // The 80 entries carry 93 names between them, so 13 are additional names for entries that
  // already have one. Adding an alias changes this total and the next one together.
  EXPECT_EQ(names, 93u);
  // Equal to the total above only if no name occurs twice, whether within one entry or across two.
  // A repeated name would leave the total at 93 and bring this down to 92.
  EXPECT_EQ(distinct.size(), 93u);
  EXPECT_EQ(entries[0].names.front(), "alphanumeric");
  // Compares the whole list, so the order of the names matters as well: the long name comes first
  // and the short one second.
  EXPECT_EQ(entries[46].names, (std::vector<std::string_view>{"institute-of-electrical-and-electronics-engineers", "ieee"}));
  EXPECT_EQ(entries[46].file, "ieee.csl");
  EXPECT_EQ(entries[53].names.back(), "mla-8");
  // The size counts bytes, not characters. The name has 37 characters, and its "ü" takes two bytes
  // in UTF-8, which makes 38. A name spelt with a plain "u" would give 37 and fail.
  EXPECT_EQ(entries[32].names.front().size(), 38u);  // "für" in UTF-8
  // The last position, which pins the end of the list. The name differs from the file's,
  // "turabian-fullnote-bibliography.csl" in the table below, so neither can be derived from the
  // other.
  EXPECT_EQ(entries[79].names.front(), "turabian-fullnote-8");
}

// The file, class and title of every entry: a row linked to the wrong file
// shows as a wrong title.
TEST(Archive, DecodesEveryEntryAsAnIndependentStyleWithItsTitle) {
  // One expected entry. The index is written out instead of being taken from the row's place in
  // the table, so that it can be read beside the file name and printed when a check fails.
  struct Row {
    std::size_t index;
    std::string_view file;
    StyleClass style_class;
    std::string_view title;
  };
  // Local short names that keep each row of the table on one line.
  constexpr StyleClass InText = StyleClass::InText, Note = StyleClass::Note;
  // Titles are compared byte for byte, including accents, Chinese and Japanese text and edition
  // numbers, so updating a style to a new edition usually means changing its row. File names do
  // not always follow titles: row 8 pairs "american-physics-society.csl" with "American Physical
  // Society". Five rows are note styles: 26, 27, 42, 52 and 79.
  const Row rows[] = {
      {0, "alphanumeric.csl", InText, "Alphanumeric"},
      {1, "american-anthropological-association.csl", InText, "American Anthropological Association"},
      {2, "american-chemical-society.csl", InText, "American Chemical Society"},
      {3, "american-geophysical-union.csl", InText, "American Geophysical Union"},
      {4, "american-institute-of-aeronautics-and-astronautics.csl", InText, "American Institute of Aeronautics and Astronautics"},
      {5, "american-institute-of-physics.csl", InText, "American Institute of Physics"},
      {6, "american-medical-association.csl", InText, "American Medical Association 11th edition"},
      {7, "american-meteorological-society.csl", InText, "American Meteorological Society"},
      {8, "american-physics-society.csl", InText, "American Physical Society"},
      {9, "american-physiological-society.csl", InText, "American Physiological Society"},
      {10, "american-political-science-association.csl", InText, "American Political Science Association"},
      {11, "apa.csl", InText, "American Psychological Association 7th edition"},
      {12, "american-society-for-microbiology.csl", InText, "American Society for Microbiology"},
      {13, "american-society-of-civil-engineers.csl", InText, "American Society of Civil Engineers"},
      {14, "american-society-of-mechanical-engineers.csl", InText, "American Society of Mechanical Engineers"},
      {15, "american-sociological-association.csl", InText, "American Sociological Association 6th edition"},
      {16, "angewandte-chemie.csl", InText, "Angewandte Chemie International Edition"},
      {17, "annual-reviews.csl", InText, "Annual Reviews (sorted by order of appearance)"},
      {18, "annual-reviews-author-date.csl", InText, "Annual Reviews (author-date)"},
      {19, "associacao-brasileira-de-normas-tecnicas.csl", InText, "Associação Brasileira de Normas Técnicas (Português - Brasil)"},
      {20, "association-for-computing-machinery.csl", InText, "Association for Computing Machinery"},
      {21, "biomed-central.csl", InText, "BioMed Central"},
      {22, "bristol-university-press.csl", InText, "Bristol University Press"},
      {23, "bmj.csl", InText, "BMJ"},
      {24, "cell.csl", InText, "Cell"},
      {25, "chicago-author-date.csl", InText, "Chicago Manual of Style 17th edition (author-date)"},
      {26, "chicago-fullnote-bibliography.csl", Note, "Chicago Manual of Style 17th edition (full note)"},
      {27, "chicago-note-bibliography.csl", Note, "Chicago Manual of Style 17th edition (note)"},
      {28, "copernicus-publications.csl", InText, "Copernicus Publications"},
      {29, "council-of-science-editors.csl", InText, "Council of Science Editors, Citation-Sequence (numeric)"},
      {30, "council-of-science-editors-author-date.csl", InText, "Council of Science Editors, Name-Year (author-date)"},
      {31, "current-opinion.csl", InText, "Current Opinion journals"},
      {32, "deutsche-gesellschaft-fur-psychologie.csl", InText, "Deutsche Gesellschaft für Psychologie 5. Auflage (Deutsch)"},
      {33, "deutsche-sprache.csl", InText, "Deutsche Sprache (Deutsch)"},
      {34, "elsevier-harvard.csl", InText, "Elsevier - Harvard (with titles)"},
      {35, "elsevier-vancouver.csl", InText, "Elsevier - Vancouver"},
      {36, "elsevier-with-titles.csl", InText, "Elsevier (numeric, with titles)"},
      {37, "frontiers.csl", InText, "Frontiers journals"},
      {38, "future-medicine.csl", InText, "Future Medicine journals"},
      {39, "future-science-group.csl", InText, "Future Science Group"},
      {40, "chinese-gb7714-2005-numeric.csl", InText, "China National Standard GB/T 7714-2005 (numeric, 中文)"},
      {41, "china-national-standard-gb-t-7714-2015-author-date.csl", InText, "China National Standard GB/T 7714-2015 (author-date, 中文)"},
      {42, "china-national-standard-gb-t-7714-2015-note.csl", Note, "China National Standard GB/T 7714-2015 (note, 中文)"},
      {43, "china-national-standard-gb-t-7714-2015-numeric.csl", InText, "China National Standard GB/T 7714-2015 (numeric, 中文)"},
      {44, "gost-r-7-0-5-2008-numeric.csl", InText, "Russian GOST R 7.0.5-2008 (numeric)"},
      {45, "harvard-cite-them-right.csl", InText, "Cite Them Right 12th edition - Harvard"},
      {46, "ieee.csl", InText, "IEEE"},
      {47, "institute-of-physics-numeric.csl", InText, "Institute of Physics (numeric)"},
      {48, "iso690-author-date-en.csl", InText, "ISO-690 (author-date, English)"},
      {49, "iso690-numeric-en.csl", InText, "ISO-690 (numeric, English)"},
      {50, "karger-journals.csl", InText, "Karger journals"},
      {51, "mary-ann-liebert-vancouver.csl", InText, "Mary Ann Liebert - Vancouver"},
      {52, "modern-humanities-research-association.csl", Note, "Modern Humanities Research Association 3rd edition (note with bibliography)"},
      {53, "modern-language-association.csl", InText, "Modern Language Association 9th edition"},
      {54, "multidisciplinary-digital-publishing-institute.csl", InText, "Multidisciplinary Digital Publishing Institute"},
      {55, "nature.csl", InText, "Nature"},
      {56, "vancouver.csl", InText, "Vancouver"},
      {57, "vancouver-superscript.csl", InText, "Vancouver (superscript)"},
      {58, "pensoft-journals.csl", InText, "Pensoft Journals"},
      {59, "plos.csl", InText, "Public Library of Science"},
      {60, "royal-society-of-chemistry.csl", InText, "Royal Society of Chemistry"},
      {61, "sage-vancouver.csl", InText, "SAGE - Vancouver"},
      {62, "sist02.csl", InText, "SIST02 (日本語)"},
      {63, "spie-journals.csl", InText, "SPIE journals"},
      {64, "springer-basic-brackets.csl", InText, "Springer - Basic (numeric, brackets)"},
      {65, "springer-basic-author-date.csl", InText, "Springer - Basic (author-date)"},
      {66, "springer-fachzeitschriften-medizin-psychologie.csl", InText, "Springer - Fachzeitschriften Medizin Psychologie (Deutsch)"},
      {67, "springer-humanities-author-date.csl", InText, "Springer - Humanities (author-date)"},
      {68, "springer-lecture-notes-in-computer-science.csl", InText, "Springer - Lecture Notes in Computer Science"},
      {69, "springer-mathphys-brackets.csl", InText, "Springer - MathPhys (numeric, brackets)"},
      {70, "springer-socpsych-author-date.csl", InText, "Springer - SocPsych (author-date)"},
      {71, "springer-vancouver.csl", InText, "Springer - Vancouver"},
      {72, "taylor-and-francis-chicago-author-date.csl", InText, "Taylor & Francis - Chicago Manual of Style (author-date)"},
      {73, "taylor-and-francis-national-library-of-medicine.csl", InText, "Taylor & Francis - National Library of Medicine"},
      {74, "the-institution-of-engineering-and-technology.csl", InText, "The Institution of Engineering and Technology"},
      {75, "the-lancet.csl", InText, "The Lancet"},
      {76, "thieme-german.csl", InText, "Thieme-German (Deutsch)"},
      {77, "trends-journals.csl", InText, "Trends journals"},
      {78, "turabian-author-date.csl", InText, "Turabian 9th edition (author-date)"},
      {79, "turabian-fullnote-bibliography.csl", Note, "Turabian 8th edition (full note)"},
  };
  // Makes a new archive entry fail the test until it is given a row of its own.
  ASSERT_EQ(std::size(rows), kArchiveSize);
  for (const Row& row : rows) {
    const ArchiveEntry& entry = archive()[row.index];
    // The index is streamed into the failure message, since the loop would not otherwise show
    // which row went wrong.
    EXPECT_EQ(entry.file, row.file) << row.index;
    const DecodedStyle& style = decode_archive_entry(row.index);
    // Has to be fatal, as the next line dereferences the decoded style. It leaves the whole test,
    // so rows after the first one that fails to decode are not checked in that run.
    ASSERT_TRUE(style.ok()) << row.index << " " << row.file << ": " << style.error();
    // The first dereference opens the decoding result, and the arrow follows the pointer held
    // inside it to the style.
    EXPECT_EQ((*style)->info().style_class, row.style_class) << row.index;
    // The title is asked for by index and not read from `style`, so this covers the title lookup
    // as well as the row.
    EXPECT_EQ(archive_title(row.index), row.title) << row.index;
    // Compares addresses, not contents: a second call has to return the very same object, so
    // references taken from earlier calls can be shared.
    EXPECT_EQ(&style, &decode_archive_entry(row.index));  // decoded once
  }
}

TEST(Archive, ProjectStylesCarryTheirSections) {
  // The two stars unwrap the decoding result and then the pointer it holds.
  const Style& alpha = **decode_archive_entry(0);
  // Fatal because the next line dereferences the optional bibliography.
  ASSERT_TRUE(alpha.bibliography().has_value());
  EXPECT_EQ(alpha.bibliography()->second_field_align, SecondFieldAlign::Flush);
  const Style& bristol = **decode_archive_entry(22);
  EXPECT_TRUE(bristol.bibliography()->hanging_indent);
  // Read from the citation section, so this test covers a setting from each of the two sections.
  EXPECT_EQ(bristol.citation().collapse, Collapse::Year);
}

}  // namespace
}  // namespace lw::csl
