// The bidi wrapper against the Unicode conformance data: levels per UTF-8
// byte and the visual order of every line of BidiCharacterTest.txt.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-layout/inline/prepare.h"
#include "orvel-utils/utf8.h"
#include "support/test_paths.h"

namespace orvel::layout {
namespace {

// Adjacent separators give empty parts, which callers skip where they matter. A separator at the
// very end adds no part, and an empty string gives none.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

// Lines of the fixture on which ICU 72 resolves otherwise than the
// conformance data, by what they exercise. Any other line that differs, or
// one of these that starts to agree, fails the test.
struct KnownDifference {
  const char* what;
  // Counted from 1 over every line of the fixture, comments and blank lines included, so a changed
  // fixture can shift these numbers.
  std::vector<size_t> lines;
};
const std::vector<KnownDifference>& known_icu_differences() {
  static const std::vector<KnownDifference> known = {
      {"overrides and embeddings closed around an isolate", {59, 60, 61, 62}},
      {"a bracket pair whose closing bracket sits under another embedding or override",
       {65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80}},
      {"a bracket followed by non-spacing marks", {83, 84, 85, 86, 87, 88, 102, 108, 113}},
      {"brackets nested deeper than the 63 pairs the algorithm tracks", {120}},
      {"a left-to-right embedding in a text with nothing right-to-left stays at the "
       "paragraph level (same visual order)",
       {164}},
  };
  return known;
}

// Each data line is judged as a whole: one wrong level or a wrong order adds its number to
// differing, and only the final list is compared. A mismatch therefore does not stop the run.
TEST(BidiConformance, EveryLineOfTheCharacterTest) {
  std::string path = support::test_dir();
  path += "/fixtures/unicode/BidiCharacterTest.txt.gz";
  gzFile file = gzopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr) << "missing fixture: " << path;
  char buf[8192];
  size_t lines = 0, number = 0;
  std::vector<size_t> differing;
  while (gzgets(file, buf, sizeof buf)) {
    ++number;
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // The fields used are the code points in hex, the resolved paragraph level, the level of each
    // code point and the visual order. The second field, f[1], is not read.
    std::vector<std::string> f = split(line, ';');
    ASSERT_EQ(f.size(), 5u) << line;
    std::string text;
    std::vector<size_t> starts;
    for (const std::string& cp : split(f[0], ' ')) {
      if (cp.empty()) continue;
      // Byte offset at which each code point begins. For 0061 05D0 0062 the offsets are 0, 1 and
      // 3, since the middle one takes two bytes in UTF-8.
      starts.push_back(text.size());
      utils::append_utf8(text, static_cast<char32_t>(std::stoul(cp, nullptr, 16)));
    }
    // An auto direction is given as the level the algorithm resolved.
    uint8_t level = static_cast<uint8_t>(std::stoi(f[2]));
    BidiInfo info = bidi_levels(text, level);
    std::vector<std::string> want = split(f[3], ' ');
    bool ok = want.size() == starts.size();
    std::vector<bool> removed(starts.size(), false);
    // Stops at the first mismatch, and does not start if the counts differ, which keeps want[i] in
    // range. Entries of removed may then stay unset, but the line has already failed. An x marks a
    // code point without a level, which is left out of the order too.
    for (size_t i = 0; ok && i < starts.size(); ++i) {
      if (want[i] == "x") {
        removed[i] = true;
        continue;
      }
      size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
      // Every byte of a code point must carry its level, not just the first.
      for (size_t b = starts[i]; b < end; ++b)
        ok = ok && info.levels[b] == std::stoi(want[i]);
    }
    std::vector<size_t> order;
    // Turns byte offsets into code point indices, the unit the expected order uses. The lookup
    // needs the first byte of a code point: with offsets 0, 1 and 3, byte 3 gives index 2, but so
    // would byte 2.
    for (size_t byte : bidi_visual_order(text, level)) {
      size_t index = static_cast<size_t>(
          std::lower_bound(starts.begin(), starts.end(), byte) - starts.begin());
      if (!removed[index]) order.push_back(index);
    }
    std::vector<size_t> want_order;
    for (const std::string& v : split(f[4], ' '))
      if (!v.empty()) want_order.push_back(std::stoul(v));
    ok = ok && order == want_order;
    if (!ok) differing.push_back(number);
    ++lines;
  }
  gzclose(file);
  // The known differences all lie in the first 164 lines, so a fixture cut short after them would
  // still match the list; this count catches that.
  EXPECT_GT(lines, 90000u);
  std::vector<size_t> known;
  for (const KnownDifference& k : known_icu_differences()) known.insert(known.end(), k.lines.begin(), k.lines.end());
  std::sort(known.begin(), known.end());
  // Both lists are ascending, differing because lines are read in order and known because it was
  // just sorted, so plain equality compares them as sets.
  EXPECT_EQ(differing, known);
}

}  // namespace
}  // namespace orvel::layout
