// Random paragraphs (words, spaces, soft hyphens, addresses, forced breaks,
// inline objects, several scripts) and widths (0, tiny, normal, infinite)
// through both line breakers: the lines must cover the text in order with
// finite widths, and no invariant may stop the walk. The same bytes read as
// plain text must get ICU's line break opportunities from the plain walk.
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../tests/inline/uniform_lines.h"

namespace {

const char* const kPieces[] = {
    "typesetting", "hyphenation", "a", "of", " ", " ", "  ", "\n", "\r\n", "\u2028",
    "soft\u00adhyphen", "-", "\u2014", "https://example.com/a-very-long-path-segment-x", "www.x.org/(a)[b]",
    "\uFFFC", "\u0301", "\u0301\uFFFC", "\u65e5\u672c\u8a9e", "\u300c", "\u3002", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",
    "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "123", "it's", "\u00a0", "\u200b", "\u2060", "Tanne",
    "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
};

// Plain characters: one of each class, and more of the common ones.
const char* const kPlain[] = {"a", "Z", "#", "_", "~", "0", "9", " ", ",", ".", ";", ":", "!", "?",
                              "\"", "'", "(", ")", "[", "]", "-", "\n", "\u2013", "\u2014",
                              "\u2018", "\u2019", "\u201C", "\u201D", "e", "t", "o", "n", " ", " "};

void plain_walk_is_icus(const uint8_t* data, size_t size) {
  using namespace orvel::layout;
  std::string text;
  for (size_t i = 0; i < size; ++i) text += kPlain[data[i] % (sizeof kPlain / sizeof *kPlain)];
  static std::unique_ptr<icu::BreakIterator> icu_walk = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) std::abort();
    return made;
  }();
  UErrorCode status = U_ZERO_ERROR;
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
  icu_walk->setText(&ut, status);
  std::vector<size_t> want;
  for (int32_t at = icu_walk->first(); at != icu::BreakIterator::DONE; at = icu_walk->next())
    want.push_back(static_cast<size_t>(at));
  utext_close(&ut);
  if (!PlainLineBreaks::covers(text)) std::abort();
  LineSegments segments(text, false);
  for (size_t at : want)
    if (segments.next() != at) std::abort();
  if (segments.next() != kNoSegment) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvel::layout;
  if (size < 1) return 0;
  const double widths[] = {0, 0.5, 40, std::numeric_limits<double>::infinity()};
  const double width = widths[data[0] & 3];
  UniformLines model;
  model.config.justify = data[0] & 4;
  model.config.optimized = data[0] & 8;
  model.config.font_size = 11;
  model.hyphenate = (data[0] & 16) ? HyphenateMode::On : HyphenateMode::Off;
  for (size_t i = 1; i < size; ++i) model.text += kPieces[data[i] % (sizeof kPieces / sizeof *kPieces)];

  for (bool optimized : {false, true}) {
    auto lines = optimized ? break_lines_optimized(model, width) : break_lines_simple(model, width);
    size_t at = 0;
    for (const UniformLine& line : lines) {
      if (line.start != at || line.end < line.start || !std::isfinite(line.width)) std::abort();
      at = line.end;
    }
    if (lines.empty() || at != model.text.size()) std::abort();
  }
  plain_walk_is_icus(data + 1, size - 1);
  return 0;
}
