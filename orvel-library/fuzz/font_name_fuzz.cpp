// Arbitrary bytes as a naming table through find_font_name, and as a font
// file through the metrics at a few coordinate lists: nothing may crash,
// and every metric must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "orvel-library/text/font/font_metrics.h"
#include "orvel-library/text/font_name.h"
#include "support/expect.h"

using namespace orvel::library;

namespace {

// Folds the values into one flag and reports once at the end. An absent subscript or superscript
// counts as finite.
void expect_finite(const FontMetrics& m) {
  bool finite = std::isfinite(m.units_per_em) && std::isfinite(m.ascender) &&
                std::isfinite(m.cap_height) && std::isfinite(m.x_height) &&
                std::isfinite(m.descender);
  for (const LineMetrics& l : {m.strikethrough, m.underline, m.overline})
    finite = finite && std::isfinite(l.position) && std::isfinite(l.thickness);
  for (const std::optional<ScriptMetrics>& s : {m.subscript, m.superscript})
    if (s)
      finite = finite && std::isfinite(s->width) && std::isfinite(s->height) &&
               std::isfinite(s->horizontal_offset) && std::isfinite(s->vertical_offset);
  support::expect(finite, "finite metrics");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TableData raw(data, size);
  for (uint16_t id : {1, 2, 4, 6}) {
    // A two-byte UTF-16 unit or a single-byte character becomes at most three bytes of UTF-8, so
    // 10 input bytes can give no more than 30. Finding no name is accepted too.
    if (auto name = find_font_name(raw, id))
      support::expect(name->size() <= 3 * size, "a name no longer than its bytes decode to");
  }
  // One list holds a plain weight, the other values far out of range or not a number at all.
  VariationCoords heavy, odd;
  heavy.push_back({OpenTypeTag::of("wght"), 900});
  odd.push_back({OpenTypeTag::of("opsz"), -1e30f});
  // NaN fails every ordered comparison, so a clamp built on less-than and greater-than would let
  // it through to the metrics.
  odd.push_back({OpenTypeTag::of("slnt"), std::nanf("")});
  odd.push_back({OpenTypeTag::of("wdth"), 1e30f});
  for (const VariationCoords* coords : {&heavy, &odd}) {
    expect_finite(measure_face(raw, 0, {}));
    expect_finite(measure_face(raw, 0, *coords));
  }
  return 0;
}
