/*
 * Holds the known paper sizes in millimetres and finds them by name. One constant table feeds
 * everything: an index sorted by name for the binary search, the PaperSize records given to
 * callers, and the cast description that lists each name with its size. The derived tables are
 * built on first use and then kept. Casting a value goes through find_paper, and a failed cast
 * reports that full description.
 */
#include "orvel-library/layout/paper.h"

#include <algorithm>
#include <array>
#include <string>

#include "orvel-library/foundations/value.h"

namespace orvel::library {

namespace {

// Each measure is kept twice, as a number for layout and as text for the description. Nothing
// compares the two, so a change to one has to be made to the other by hand.
struct PaperRow {
  std::string_view name;
  double width, height;
  std::string_view width_text, height_text;  // as the description prints them
};

// The row order is what paper_sizes() shows, and it is not sorted by name; lookups go through
// sorted_index() instead, so a new row may stand anywhere. Names must be unique, as a search
// returns a single row. Sizes need not be: "a7" and "iso-id-2" are both 74 by 105. Width comes
// first and may be the larger, as in "us-ledger" with 431.8 by 279.4.
constexpr PaperRow kPapers[] = {
    {"a0", 841.0, 1189.0, "841.0", "1189.0"},
    {"a1", 594.0, 841.0, "594.0", "841.0"},
    {"a2", 420.0, 594.0, "420.0", "594.0"},
    {"a3", 297.0, 420.0, "297.0", "420.0"},
    {"a4", 210.0, 297.0, "210.0", "297.0"},
    {"a5", 148.0, 210.0, "148.0", "210.0"},
    {"a6", 105.0, 148.0, "105.0", "148.0"},
    {"a7", 74.0, 105.0, "74.0", "105.0"},
    {"a8", 52.0, 74.0, "52.0", "74.0"},
    {"a9", 37.0, 52.0, "37.0", "52.0"},
    {"a10", 26.0, 37.0, "26.0", "37.0"},
    {"a11", 18.0, 26.0, "18.0", "26.0"},
    {"iso-b1", 707.0, 1000.0, "707.0", "1000.0"},
    {"iso-b2", 500.0, 707.0, "500.0", "707.0"},
    {"iso-b3", 353.0, 500.0, "353.0", "500.0"},
    {"iso-b4", 250.0, 353.0, "250.0", "353.0"},
    {"iso-b5", 176.0, 250.0, "176.0", "250.0"},
    {"iso-b6", 125.0, 176.0, "125.0", "176.0"},
    {"iso-b7", 88.0, 125.0, "88.0", "125.0"},
    {"iso-b8", 62.0, 88.0, "62.0", "88.0"},
    {"iso-c3", 324.0, 458.0, "324.0", "458.0"},
    {"iso-c4", 229.0, 324.0, "229.0", "324.0"},
    {"iso-c5", 162.0, 229.0, "162.0", "229.0"},
    {"iso-c6", 114.0, 162.0, "114.0", "162.0"},
    {"iso-c7", 81.0, 114.0, "81.0", "114.0"},
    {"iso-c8", 57.0, 81.0, "57.0", "81.0"},
    {"din-d3", 272.0, 385.0, "272.0", "385.0"},
    {"din-d4", 192.0, 272.0, "192.0", "272.0"},
    {"din-d5", 136.0, 192.0, "136.0", "192.0"},
    {"din-d6", 96.0, 136.0, "96.0", "136.0"},
    {"din-d7", 68.0, 96.0, "68.0", "96.0"},
    {"din-d8", 48.0, 68.0, "48.0", "68.0"},
    {"sis-g5", 169.0, 239.0, "169.0", "239.0"},
    {"sis-e5", 115.0, 220.0, "115.0", "220.0"},
    {"ansi-a", 216.0, 279.0, "216.0", "279.0"},
    {"ansi-b", 279.0, 432.0, "279.0", "432.0"},
    {"ansi-c", 432.0, 559.0, "432.0", "559.0"},
    {"ansi-d", 559.0, 864.0, "559.0", "864.0"},
    {"ansi-e", 864.0, 1118.0, "864.0", "1118.0"},
    {"arch-a", 229.0, 305.0, "229.0", "305.0"},
    {"arch-b", 305.0, 457.0, "305.0", "457.0"},
    {"arch-c", 457.0, 610.0, "457.0", "610.0"},
    {"arch-d", 610.0, 914.0, "610.0", "914.0"},
    {"arch-e1", 762.0, 1067.0, "762.0", "1067.0"},
    {"arch-e", 914.0, 1219.0, "914.0", "1219.0"},
    {"jis-b0", 1030.0, 1456.0, "1030.0", "1456.0"},
    {"jis-b1", 728.0, 1030.0, "728.0", "1030.0"},
    {"jis-b2", 515.0, 728.0, "515.0", "728.0"},
    {"jis-b3", 364.0, 515.0, "364.0", "515.0"},
    {"jis-b4", 257.0, 364.0, "257.0", "364.0"},
    {"jis-b5", 182.0, 257.0, "182.0", "257.0"},
    {"jis-b6", 128.0, 182.0, "128.0", "182.0"},
    {"jis-b7", 91.0, 128.0, "91.0", "128.0"},
    {"jis-b8", 64.0, 91.0, "64.0", "91.0"},
    {"jis-b9", 45.0, 64.0, "45.0", "64.0"},
    {"jis-b10", 32.0, 45.0, "32.0", "45.0"},
    {"jis-b11", 22.0, 32.0, "22.0", "32.0"},
    {"sac-d0", 764.0, 1064.0, "764.0", "1064.0"},
    {"sac-d1", 532.0, 760.0, "532.0", "760.0"},
    {"sac-d2", 380.0, 528.0, "380.0", "528.0"},
    {"sac-d3", 264.0, 376.0, "264.0", "376.0"},
    {"sac-d4", 188.0, 260.0, "188.0", "260.0"},
    {"sac-d5", 130.0, 184.0, "130.0", "184.0"},
    {"sac-d6", 92.0, 126.0, "92.0", "126.0"},
    {"iso-id-1", 85.6, 53.98, "85.6", "53.98"},
    {"iso-id-2", 74.0, 105.0, "74.0", "105.0"},
    {"iso-id-3", 88.0, 125.0, "88.0", "125.0"},
    {"asia-f4", 210.0, 330.0, "210.0", "330.0"},
    {"jp-shiroku-ban-4", 264.0, 379.0, "264.0", "379.0"},
    {"jp-shiroku-ban-5", 189.0, 262.0, "189.0", "262.0"},
    {"jp-shiroku-ban-6", 127.0, 188.0, "127.0", "188.0"},
    {"jp-kiku-4", 227.0, 306.0, "227.0", "306.0"},
    {"jp-kiku-5", 151.0, 227.0, "151.0", "227.0"},
    {"jp-business-card", 91.0, 55.0, "91.0", "55.0"},
    {"cn-business-card", 90.0, 54.0, "90.0", "54.0"},
    {"eu-business-card", 85.0, 55.0, "85.0", "55.0"},
    {"fr-tellière", 340.0, 440.0, "340.0", "440.0"},
    {"fr-couronne-écriture", 360.0, 460.0, "360.0", "460.0"},
    {"fr-couronne-édition", 370.0, 470.0, "370.0", "470.0"},
    {"fr-raisin", 500.0, 650.0, "500.0", "650.0"},
    {"fr-carré", 450.0, 560.0, "450.0", "560.0"},
    {"fr-jésus", 560.0, 760.0, "560.0", "760.0"},
    {"uk-brief", 406.4, 342.9, "406.4", "342.9"},
    {"uk-draft", 254.0, 406.4, "254.0", "406.4"},
    {"uk-foolscap", 203.2, 330.2, "203.2", "330.2"},
    {"uk-quarto", 203.2, 254.0, "203.2", "254.0"},
    {"uk-crown", 508.0, 381.0, "508.0", "381.0"},
    {"uk-book-a", 111.0, 178.0, "111.0", "178.0"},
    {"uk-book-b", 129.0, 198.0, "129.0", "198.0"},
    {"us-letter", 215.9, 279.4, "215.9", "279.4"},
    {"us-legal", 215.9, 355.6, "215.9", "355.6"},
    {"us-tabloid", 279.4, 431.8, "279.4", "431.8"},
    {"us-executive", 184.15, 266.7, "184.15", "266.7"},
    {"us-foolscap-folio", 215.9, 342.9, "215.9", "342.9"},
    {"us-statement", 139.7, 215.9, "139.7", "215.9"},
    {"us-ledger", 431.8, 279.4, "431.8", "279.4"},
    {"us-oficio", 215.9, 340.36, "215.9", "340.36"},
    {"us-gov-letter", 203.2, 266.7, "203.2", "266.7"},
    {"us-gov-legal", 215.9, 330.2, "215.9", "330.2"},
    {"us-business-card", 88.9, 50.8, "88.9", "50.8"},
    {"us-digest", 139.7, 215.9, "139.7", "215.9"},
    {"us-trade", 152.4, 228.6, "152.4", "228.6"},
    {"newspaper-compact", 280.0, 430.0, "280.0", "430.0"},
    {"newspaper-berliner", 315.0, 470.0, "315.0", "470.0"},
    {"newspaper-broadsheet", 381.0, 578.0, "381.0", "578.0"},
    {"presentation-16-9", 297.0, 167.0625, "297.0", "167.0625"},
    {"presentation-4-3", 280.0, 210.0, "280.0", "210.0"},
};
constexpr size_t kPaperCount = std::size(kPapers);
// Pins the number of rows, so adding or dropping one has to be confirmed here. The sorted index
// stores row numbers as uint8_t, which holds up to 256 rows.
static_assert(kPaperCount == 107);

// Indexes into kPapers sorted by name, for binary search.
const std::array<uint8_t, kPaperCount>& sorted_index() {
  static const auto index = [] {
    std::array<uint8_t, kPaperCount> out{};
    for (size_t i = 0; i < kPaperCount; ++i) out[i] = static_cast<uint8_t>(i);
    // Names compare byte by byte, not by number, so "a10" and "a11" land between "a1" and "a2".
    std::sort(out.begin(), out.end(),
              [](uint8_t a, uint8_t b) { return kPapers[a].name < kPapers[b].name; });
    return out;
  }();
  return index;
}

// Keeps the row order of kPapers, so a row number from the sorted index is valid in both tables.
const std::array<PaperSize, kPaperCount>& table() {
  static const auto sizes = [] {
    std::array<PaperSize, kPaperCount> out{};
    for (size_t i = 0; i < kPaperCount; ++i)
      out[i] = {kPapers[i].name, kPapers[i].width, kPapers[i].height};
    return out;
  }();
  return sizes;
}

}  // namespace

// The span views a static array, so it stays valid after the call and callers need not copy it.
std::span<const PaperSize> paper_sizes() { return table(); }

std::optional<PaperSize> find_paper(std::string_view name) {
  const auto& index = sorted_index();
  // The comparison must order names exactly as the sort in sorted_index() does, or the search
  // would miss existing rows.
  auto it = std::lower_bound(index.begin(), index.end(), name,
                             [](uint8_t i, std::string_view n) { return kPapers[i].name < n; });
  // lower_bound finds the first name that is not less than the one sought, which need not be equal
  // to it: "a12" stops at "a2" and is turned down here. The end test comes first because a name
  // beyond the last row leaves nothing to dereference.
  if (it == index.end() || kPapers[*it].name != name) return std::nullopt;
  return table()[*it];
}

bool is_paper_name(const Value& v) {
  // The kind is tested first, so the string is read only from a string value.
  return v.is(ValueKind::Str) && find_paper(v.as_str().view()).has_value();
}

// A value that is not a string and a string that names no paper end in the same error, which lists
// the accepted papers.
HintedResult<PaperSize> paper_size_from_value(Value v) {
  if (v.is(ValueKind::Str))
    if (auto p = find_paper(v.as_str().view())) return *p;
  return support::err(cast_mismatch_error(paper_size_cast_info(), v));
}

const CastInfo& paper_size_cast_info() {
  // The texts sit in a static of their own that is set up before `info` and destroyed after it, so
  // they outlive the description built from them. For "a4" the text has 210.0, the multiplication
  // sign and 297.0 on separate lines.
  static const std::array<std::string, kPaperCount> docs = [] {
    std::array<std::string, kPaperCount> out;
    for (size_t i = 0; i < kPaperCount; ++i)
      out[i] = "A paper that is\n" + std::string(kPapers[i].width_text) + "\n\u00d7\n" +
               std::string(kPapers[i].height_text) + "\nmillimeters in size.";
    return out;
  }();
  static const CastInfo info = [] {
    // The first row starts the union, which is why the loop begins at 1. The table must therefore
    // have at least one row.
    CastInfo acc = CastInfo::value(Value::str(Str(kPapers[0].name)), docs[0]);
    for (size_t i = 1; i < kPaperCount; ++i)
      acc = cast_info_union(std::move(acc), CastInfo::value(Value::str(Str(kPapers[i].name)), docs[i]));
    return acc;
  }();
  return info;
}

HintedResult<PaperSize> Cast<PaperSize>::cast(Value v) {
  return paper_size_from_value(std::move(v));
}

}  // namespace orvel::library
