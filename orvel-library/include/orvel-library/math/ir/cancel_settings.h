// How a cancel item's line is drawn, decided at resolution: the stroke
// complete (unset parts from the text fill and the default stroke), the
// length with its em part resolved, the angle as given (a function stays
// shared), and the two flags, `inverted` never set together with `cross`.
#pragma once

#include "orvel-library/math/cancel.h"
#include "orvel-library/math/ir/item.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library::math {

struct CancelSettings {
  FixedStroke stroke;
  ResolvedRel length;
  Smart<CancelRotation> angle;
  bool cross = false;
  bool inverted = false;
};

}  // namespace orvel::library::math
