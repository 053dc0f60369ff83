/*
 * Checks how a font book groups faces into families and picks one, either by family name and
 * variant or as a fallback for a piece of text. Faces are made in memory with a name, variant,
 * flags, axes and coverage, built into a book, and the index of the chosen face is compared, with
 * no value meaning that nothing fits. Variant distance, coverage runs and family words are tested
 * on their own too, since selection rests on them. The last test walks the Unicode code points to
 * pin down which characters fallback skips.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "orvel-library/text/font_book.h"
#include "orvel-utils/utf8.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

constexpr FontStyle kNormal = FontStyle::Normal;
constexpr FontStyle kItalic = FontStyle::Italic;
constexpr FontStyle kOblique = FontStyle::Oblique;

FontInfo face(std::string family, FontVariant v = {}, uint32_t flags = 0,
              std::vector<VariationAxis> axes = {}) {
  FontInfo info;
  info.family = std::move(family);
  info.variant = v;
  info.flags = flags;
  info.axes = std::move(axes);
  // Printable ASCII, so each face made here covers the "x" used as fallback text. In the
  // resemblance tests coverage therefore never decides between the candidates.
  info.coverage = Coverage::from_ranges({{0x20, 0x7E}});
  return info;
}

VariationAxis font_book_axis(const char (&tag)[5], float min, float max) {
  return {font_tag(tag), min, max, min};
}

std::string font_book_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) orvel::utils::append_utf8(out, c);
  return out;
}

}  // namespace

TEST(FontBook, FamiliesAreLowerCasedAndKeepInsertionOrder) {
  auto book = FontBook::build({face("Beta"), face("ALPHA"), face("beta"), face("Ærø Sans")});
  ASSERT_EQ(book->families().size(), 3u);
  EXPECT_EQ(book->families()[0].name, "alpha");
  EXPECT_EQ(book->families()[1].name, "beta");
  // The numbers are positions in the list given to build: "Beta" is 0 and "beta" is 2. The
  // families themselves come out by name, with alpha ahead of beta although it was added later.
  EXPECT_EQ(book->families()[1].faces, (std::vector<uint32_t>{0, 2}));
  // Lower-casing reaches beyond ASCII: Æ and Ø are folded as well.
  EXPECT_NE(book->family("ærø sans"), nullptr);
  EXPECT_EQ(book->family("Beta"), nullptr);  // looked up byte for byte
}

TEST(FontBook, SelectsTheClosestFaceOfAFamily) {
  const FontVariant regular{kNormal, 400, 1000};
  const FontVariant bold{kNormal, 700, 1000};
  struct Case {
    const char* what;
    std::vector<FontInfo> faces;
    std::string family;
    FontVariant request;
    std::optional<size_t> want;
  };
  // Style is compared first, then stretch, then weight. For a request of stretch 1000 and weight
  // 400, a face at 1250/400 is 0.25 off in stretch while one at 1000/900 is exact, so the second
  // wins despite being 500 off in weight. For weight 850, the faces at 400, 700 and 900 are 450,
  // 150 and 50 away, so index 2 wins. On equal distance the earlier face stays, unless it is
  // static and a later one is variable.
  const std::vector<Case> cases = {
      {"missing family", {face("A")}, "b", regular, std::nullopt},
      {"empty family name", {face("A")}, "", regular, std::nullopt},
      {"a tie keeps the first face", {face("A"), face("A")}, "a", regular, 0},
      {"a tie prefers a later variable face",
       {face("A"), face("A", regular, kFontVariable)}, "a", regular, 1},
      {"a tie between variable faces keeps the first",
       {face("A", regular, kFontVariable), face("A", regular, kFontVariable)}, "a", regular, 0},
      {"italic beats an exact normal",
       {face("A", regular), face("A", {kItalic, 700, 1200})}, "a", {kItalic, 400, 1000}, 1},
      {"oblique prefers italic over normal",
       {face("A", regular), face("A", {kItalic, 400, 1000})}, "a", {kOblique, 400, 1000}, 1},
      {"weight decides after style and stretch",
       {face("A", regular), face("A", bold), face("A", {kNormal, 900, 1000})}, "a", {kNormal, 850, 1000}, 2},
      {"stretch decides before weight",
       {face("A", {kNormal, 400, 1250}), face("A", {kNormal, 900, 1000})}, "a", regular, 1},
  };
  for (const Case& c : cases) {
    auto book = FontBook::build(c.faces);
    EXPECT_EQ(font_book_select(*book, c.family, c.request), c.want) << c.what;
  }
}

TEST(FontBook, VariantDistanceFollowsTheFacesAxes) {
  struct Case {
    const char* what;
    FontInfo info;
    FontVariant request;
    // The parts are style, stretch and weight, in that order. Style is 0 for a match, 1 between
    // italic and oblique, and 2 between normal and a slanted style.
    VariantDistance want;
  };
  const FontVariant regular{};
  // An axis turns a single value into a range, and the distance is measured to its nearest end:
  // for wght 300..700, a request of 800 is 100 off and one of 100 is 200 off. The wdth axis is in
  // percent while requests are in thousandths, so a top of 150 means 1500, and a request of 2000
  // is 500 thousandths, or 0.5, away. With two wght axes, 100..900 would contain 400, but the
  // later 500..600 counts and leaves 100.
  const std::vector<Case> cases = {
      {"normal against italic", face("A"), {kItalic}, {2, 0, 0}},
      {"italic against oblique", face("A", {kItalic}), {kOblique}, {1, 0, 0}},
      {"ital axis serves italic", face("A", regular, 0, {font_book_axis("ital", 0, 1)}), {kItalic}, {0, 0, 0}},
      {"ital axis, oblique on a normal face", face("A", regular, 0, {font_book_axis("ital", 0, 1)}), {kOblique},
       {1, 0, 0}},
      {"ital axis, oblique on an oblique face", face("A", {kOblique}, 0, {font_book_axis("ital", 0, 1)}), {kOblique},
       {0, 0, 0}},
      {"ital axis keeps normal", face("A", {kItalic}, 0, {font_book_axis("ital", 0, 1)}), {kNormal}, {2, 0, 0}},
      {"slnt axis, italic", face("A", regular, 0, {font_book_axis("slnt", -12, 0)}), {kItalic}, {1, 0, 0}},
      {"slnt axis, oblique", face("A", regular, 0, {font_book_axis("slnt", -12, 0)}), {kOblique}, {0, 0, 0}},
      {"wght 300..700 inside", face("A", regular, 0, {font_book_axis("wght", 300, 700)}), {kNormal, 300}, {0, 0, 0}},
      {"wght 300..700 at the top", face("A", regular, 0, {font_book_axis("wght", 300, 700)}), {kNormal, 700},
       {0, 0, 0}},
      {"wght 300..700 above", face("A", regular, 0, {font_book_axis("wght", 300, 700)}), {kNormal, 800},
       {0, 0, 100}},
      {"wght 300..700 below", face("A", regular, 0, {font_book_axis("wght", 300, 700)}), {kNormal, 100},
       {0, 0, 200}},
      {"wght 1..1000 counts as 100..900", face("A", regular, 0, {font_book_axis("wght", 1, 1000)}),
       {kNormal, 100}, {0, 0, 0}},
      {"wght 1..1000 at 900", face("A", regular, 0, {font_book_axis("wght", 1, 1000)}), {kNormal, 900},
       {0, 0, 0}},
      {"the last of two wght axes counts",
       face("A", regular, 0, {font_book_axis("wght", 100, 900), font_book_axis("wght", 500, 600)}), {kNormal, 400},
       {0, 0, 100}},
      {"wdth 25..150 reaches 1500", face("A", regular, 0, {font_book_axis("wdth", 25, 150)}),
       {kNormal, 400, 2000}, {0, 0.5, 0}},
      {"wdth 25..150 starts at 500", face("A", regular, 0, {font_book_axis("wdth", 25, 150)}),
       {kNormal, 400, 500}, {0, 0, 0}},
      {"static stretch", face("A", {kNormal, 400, 750}), {kNormal, 400, 1000}, {0, 0.25, 0}},
      {"weight in 16 bits", face("A", {kNormal, 65535}), {kNormal, 100}, {0, 0, 65435}},
  };
  for (const Case& c : cases) EXPECT_EQ(variant_distance(c.info, c.request), c.want) << c.what;
}

TEST(FontBook, CoverageCountsRunsFromZero) {
  // Runs alternate between skipped and covered code points, starting with a skip from 0: 0x41 are
  // skipped, 3 covered (A to C), 2 skipped (D and E) and 1 covered (F). Whatever follows the last
  // run is uncovered.
  Coverage cov{{0x41, 3, 2, 1}};  // covers A..C and F
  auto book = FontBook::build({FontInfo{"A", {}, 0, {}, cov}});
  for (char32_t c : {U'@', U'A', U'C', U'D', U'E', U'F', U'G', U'\U0010FFFF'}) {
    const bool want = (c >= 'A' && c <= 'C') || c == 'F';
    EXPECT_EQ(coverage_contains(cov, c), want) << uint32_t(c);
    // The book must give the same answer as the plain run walk for its face 0, however it stores
    // coverage.
    EXPECT_EQ(book->covers(0, c), want) << uint32_t(c);
  }
  // Runs that add up past 2^32 must not wrap around to cover small code
  // points.
  Coverage hostile{{0xFFFFFFFF, 0xFFFFFFFF, 0x10}};
  EXPECT_FALSE(coverage_contains(hostile, 0x5));
  EXPECT_FALSE(FontBook::build({FontInfo{"A", {}, 0, {}, hostile}})->covers(0, 0x5));
  // Zero-length runs are steps over nothing.
  Coverage zeros{{0, 0, 0x41, 1}};
  // The empty gap and the empty covered run move nothing but still take their turns, so 0x41 is
  // read as a gap and 'A' as the one covered code point.
  EXPECT_TRUE(coverage_contains(zeros, 'A'));
  EXPECT_FALSE(coverage_contains(zeros, '@'));
  // Ranges are sorted and joined first: 0..1 touches 2..3 and becomes 0..3, 5..9 overlaps 8..12
  // and becomes 5..12, and the reversed 20..19 is dropped. That gives a gap of 0, 4 covered, a gap
  // of 1 (code point 4) and 8 covered.
  EXPECT_EQ(Coverage::from_ranges({{5, 9}, {0, 1}, {2, 3}, {8, 12}, {20, 19}}).runs,
            (std::vector<uint32_t>{0, 4, 1, 8}));
}

TEST(FontBook, FamilyWordsHoldALetterOrDigit) {
  auto words = [](std::string_view s) {
    std::vector<std::string> out;
    // Words come back as offsets and lengths into the input, so they have to be cut from the same
    // string that was split.
    for (auto w : split_family_words(s)) out.emplace_back(s.substr(w.offset, w.length));
    return out;
  };
  EXPECT_EQ(words("Alpha Serif Display"), (std::vector<std::string>{"Alpha", "Serif", "Display"}));
  EXPECT_EQ(words("  Noto-Sans  CJK 2 "), (std::vector<std::string>{"Noto", "Sans", "CJK", "2"}));
  EXPECT_EQ(words("- & -"), std::vector<std::string>{});
  EXPECT_EQ(words(""), std::vector<std::string>{});
}

TEST(FontBook, FallbackDecidesByTheFirstVisibleCharacter) {
  FontInfo latin = face("Latin");
  FontInfo cyrillic = face("Cyrillic");
  // U+FE0F is covered here on purpose of the selector case: it must yield no face because the
  // character is skipped, not because no face has it.
  cyrillic.coverage = Coverage::from_ranges({{0x400, 0x4FF}, {0xFE0F, 0xFE0F}, {0x20, 0x20}});
  auto book = FontBook::build({latin, cyrillic});
  struct Case {
    const char* what;
    std::string text;
    std::optional<size_t> want;
  };
  const std::vector<Case> cases = {
      {"space, zero-width space, then x", font_book_utf8(U" \u200Bx"), 0},
      {"only x decides, not what follows", font_book_utf8(U"x\u0436"), 0},
      {"cyrillic", font_book_utf8(U"\u00A0\u0436"), 1},
      {"spaces only", "   \t\n", std::nullopt},
      {"a variation selector alone", font_book_utf8(U"\uFE0F"), std::nullopt},
      {"empty text", "", std::nullopt},
      {"no face covers it", font_book_utf8(U"\u4E00"), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(font_book_select_fallback(*book, nullptr, {}, c.text), c.want) << c.what;
}

TEST(FontBook, FallbackPrefersFacesThatResembleTheGivenOne) {
  const FontVariant regular{};
  const FontVariant bold{kNormal, 700, 1000};
  struct Case {
    const char* what;
    std::vector<FontInfo> faces;
    FontInfo like;
    FontVariant request;
    std::optional<size_t> want;
  };
  // A matching monospace or serif flag outranks shared words, and shared words outrank the
  // variant. Against "Alpha Serif", "Alpha Sans" shares one word and "Alpha Serif Display" two, so
  // the latter wins even though the request is bold and it is regular.
  const std::vector<Case> cases = {
      {"more shared words beat a closer variant",
       {face("Alpha Sans", bold), face("Alpha Serif Display", regular)}, face("Alpha Serif"), bold, 1},
      {"the shorter name wins among equal words",
       {face("Alpha Serif Display Condensed"), face("Alpha Serif Display")}, face("Alpha Serif Display"),
       regular, 1},
      {"the monospace flag comes first",
       {face("Alpha Serif"), face("Beta", regular, kFontMonospace)},
       face("Alpha Serif", regular, kFontMonospace), regular, 1},
      {"then the serif flag", {face("Alpha Serif"), face("Beta", regular, kFontSerif)},
       face("Alpha Serif", regular, kFontSerif), regular, 1},
      {"words compare case-sensitively", {face("alpha Serif"), face("Alpha")}, face("Alpha Serif"),
       regular, 1},
      {"resemblance ties fall to the variant", {face("Gamma", bold), face("Delta", regular)},
       face("Alpha"), regular, 1},
      {"a full tie keeps the first face", {face("Gamma"), face("Delta")}, face("Alpha"), regular, 0},
  };
  for (const Case& c : cases) {
    auto book = FontBook::build(c.faces);
    EXPECT_EQ(font_book_select_fallback(*book, &c.like, c.request, "x"), c.want) << c.what;
    // The same answer when `like` is one of the book's own faces.
    std::vector<FontInfo> with_like = c.faces;
    with_like.push_back(c.like);
    // Without coverage the added face cannot be picked for "x" itself. It is also appended last,
    // so the indices of the other faces, and with them the expected answer, stay the same.
    with_like.back().coverage = {};
    auto book2 = FontBook::build(with_like);
    // Here the model face is a reference into the book's own storage rather than a separate
    // object.
    EXPECT_EQ(font_book_select_fallback(*book2, &book2->infos().back(), c.request, "x"), c.want) << c.what;
  }
}

namespace {

// Code points of a property, from its lines in a Unicode data file.
std::set<char32_t> read_property(const std::string& file) {
  std::string path = support::test_dir();  // appended in place, as in font_fixtures.h
  path.append("/fixtures/unicode/").append(file);
  std::ifstream in(path);
  // A missing file is reported but does not stop the function: the loop reads nothing and an empty
  // set is returned.
  EXPECT_TRUE(in) << "missing fixture: " << path;
  std::set<char32_t> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The text up to the first space is either one hexadecimal code point or "first..last" with
    // both ends included. "0009..000D" gives 9 to 13; without dots, substr takes the whole text
    // and last equals first.
    const std::string range = line.substr(0, line.find(' '));
    const size_t dots = range.find("..");
    const char32_t first = std::stoul(range.substr(0, dots), nullptr, 16);
    const char32_t last = dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
    for (char32_t c = first; c <= last; ++c) out.insert(c);
  }
  return out;
}

std::set<char32_t> expand(std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  std::set<char32_t> out;
  for (auto [a, b] : ranges)
    for (char32_t c = a; c <= b; ++c) out.insert(c);
  return out;
}

}  // namespace

TEST(FontBook, FallbackSkipsExactlyWhiteSpaceAndDefaultIgnorables) {
  const std::set<char32_t> white = expand({{0x09, 0x0D}, {0x20, 0x20}, {0x85, 0x85}, {0xA0, 0xA0},
                                           {0x1680, 0x1680}, {0x2000, 0x200A}, {0x2028, 0x2029},
                                           {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}});
  const std::set<char32_t> ignorable = expand(
      {{0xAD, 0xAD}, {0x34F, 0x34F}, {0x61C, 0x61C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
       {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
       {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
       {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF}});
  // The expected sets are spelled out above and also read from the data files, so a changed
  // fixture fails here before the walk below is judged.
  EXPECT_EQ(read_property("White_Space.txt"), white);
  EXPECT_EQ(read_property("Default_Ignorable_Code_Point.txt"), ignorable);

  FontInfo all = face("All");
  // The only face covers everything, so an empty result can only mean that the character was
  // skipped, not that no face has it.
  all.coverage = Coverage::from_ranges({{0, 0x10FFFF}});
  auto book = FontBook::build({all});
  std::vector<char32_t> wrong;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // not encodable
    std::string text;
    orvel::utils::append_utf8(text, c);
    const bool skipped = !font_book_select_fallback(*book, nullptr, {}, text);
    if (skipped != (white.count(c) || ignorable.count(c))) wrong.push_back(c);
  }
  // The message is evaluated only when the check fails, so wrong[0] is not touched while the
  // vector is empty.
  EXPECT_TRUE(wrong.empty()) << "first wrong code point U+" << std::hex << uint32_t(wrong[0]);
}
