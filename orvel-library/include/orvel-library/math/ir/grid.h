// What a matrix's augmentation becomes in its table item: the offsets as
// written (signed, in order, already checked against the grid's size) and
// the stroke with its lengths made absolute. An automatic stroke stays
// automatic, for the table layout to decide; a given one keeps each part's
// presence.
#pragma once

#include "orvel-library/math/augment.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library::math {

struct ResolvedAugment {
  AugmentOffsets hline;
  AugmentOffsets vline;
  Smart<AbsStroke> stroke;
};

}  // namespace orvel::library::math
