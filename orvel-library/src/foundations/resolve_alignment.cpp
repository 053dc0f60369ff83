/*
 * Turns an alignment into fixed start, centre or end positions, one per axis; the horizontal one
 * depends on the text direction and the vertical one does not.
 */
#include "orvel-library/foundations/resolve_alignment.h"

#include "orvel-library/text/text_dir.h"

namespace orvel::library {

FixedAlignment fix_halign(HorizontalAlignment h, Dir dir) {
  // Only start and end swap in these two directions; left, center and right ignore them.
  const bool negative = dir == Dir::Rtl || dir == Dir::Btt;
  switch (h) {
    case HorizontalAlignment::Start: return negative ? FixedAlignment::End : FixedAlignment::Start;
    case HorizontalAlignment::Left: return FixedAlignment::Start;
    case HorizontalAlignment::Center: return FixedAlignment::Center;
    case HorizontalAlignment::Right: return FixedAlignment::End;
    case HorizontalAlignment::End: return negative ? FixedAlignment::Start : FixedAlignment::End;
  }
  return FixedAlignment::Start;
}

FixedAlignment fix_valign(VerticalAlignment v) {
  switch (v) {
    case VerticalAlignment::Top: return FixedAlignment::Start;
    case VerticalAlignment::Horizon: return FixedAlignment::Center;
    case VerticalAlignment::Bottom: return FixedAlignment::End;
  }
  return FixedAlignment::Start;
}

Axes<FixedAlignment> resolve_alignment_by_dir(Alignment a, const StyleChain& styles) {
  // With no alignment given and right-to-left text, x falls back to Start, which gives End, and y
  // to Top, which gives Start.
  return {fix_halign(a.x().value_or(HorizontalAlignment::Start), text_dir_in(styles)),
          fix_valign(a.y().value_or(VerticalAlignment::Top))};
}

}  // namespace orvel::library
