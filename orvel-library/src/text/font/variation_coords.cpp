#include "orvel-library/text/font/variation_coords.h"

#include <algorithm>
#include <array>
#include <vector>

#include "orvel-library/foundations/scalars.h"

namespace orvel::library {
namespace {

using Pair = VariationCoords::Pair;

constexpr OpenTypeTag kItal = OpenTypeTag::of("ital"), kSlnt = OpenTypeTag::of("slnt"),
                      kWght = OpenTypeTag::of("wght"), kWdth = OpenTypeTag::of("wdth"),
                      kOpsz = OpenTypeTag::of("opsz");

// std::clamp is undefined for such an axis, so it is left out.
const VariationAxis* usable(const VariationAxis* axis) {
  return axis && !(axis->min > axis->max) ? axis : nullptr;
}

float clamp_to(float v, const VariationAxis& axis) { return std::clamp(v, axis.min, axis.max); }

// The coordinate the style asks of the slant or italic axis, if any.
std::optional<Pair> style_coord(FontStyle style, const VariationAxes& axes) {
  const VariationAxis* ital = usable(axes.ital);
  const VariationAxis* slnt = usable(axes.slnt);
  const bool italic = style == FontStyle::Italic;
  if (style == FontStyle::Normal) return std::nullopt;
  if (ital && (italic || !slnt)) return Pair{kItal, clamp_to(1.0f, *ital)};
  if (!slnt) return std::nullopt;
  // The strongest slant to the right is the most negative.
  if (slnt->min < 0) return Pair{kSlnt, slnt->min};
  if (slnt->max > 0) return Pair{kSlnt, slnt->max};
  return std::nullopt;
}

// Sorts by tag keeping the order of equal tags, then keeps each run's last.
VariationCoords sorted_unique(Pair* begin, Pair* end) {
  std::stable_sort(begin, end, [](const Pair& a, const Pair& b) { return a.tag.number() < b.tag.number(); });
  VariationCoords out;
  for (Pair* p = begin; p != end; ++p)
    if (p + 1 == end || !(p[1].tag == p->tag)) out.push_back(*p);
  return out;
}

}  // namespace

VariationCoords derive_variation_coords(const std::vector<VariationAxis>& axes,
                                        const FontVariant& variant, double size,
                                        const FontVariations& raw) {
  if (axes.empty() && raw.empty()) return {};
  const VariationAxes found = find_variation_axes(axes);
  // Four derived coordinates at most, then the raw ones: a stack buffer
  // covers every usual request.
  std::array<Pair, 12> stack;
  std::vector<Pair> heap;
  Pair* buf = stack.data();
  if (4 + raw.size() > stack.size()) {
    heap.resize(4 + raw.size());
    buf = heap.data();
  }
  size_t n = 0;
  if (auto style = style_coord(variant.style, found)) buf[n++] = *style;
  if (const VariationAxis* wdth = usable(found.wdth))
    buf[n++] = {kWdth, clamp_to(static_cast<float>(variant.stretch) / 1000.0f * 100.0f, *wdth)};
  if (const VariationAxis* wght = usable(found.wght))
    buf[n++] = {kWght, clamp_to(static_cast<float>(variant.weight), *wght)};
  if (const VariationAxis* opsz = usable(found.opsz))
    buf[n++] = {kOpsz, clamp_to(static_cast<float>(size / kUnitsPerPt), *opsz)};
  for (const Pair& p : raw) buf[n++] = p;
  return sorted_unique(buf, buf + n);
}

}  // namespace orvel::library
