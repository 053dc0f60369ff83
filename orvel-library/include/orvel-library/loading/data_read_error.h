// A reader's failure: the parser's own text (what goes inside the
// parentheses of "failed to parse FORMAT (...)") and where in the data it
// happened.
#pragma once

#include <string>

#include "orvel-library/diag/load_error.h"

namespace orvel::library {

struct DataReadError {
  std::string detail;
  LoadErrorPosition pos;
};

}  // namespace orvel::library
