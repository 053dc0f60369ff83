// Realized pairs as text, for the tool and the tests: the content's repr,
// a tag as "tag start <element>" or "tag end".
#pragma once

#include <string>

#include "orvel-library/foundations/realization.h"

namespace orvel::realize {

std::string describe_pair(const library::ContentStylePair& pair);

}  // namespace orvel::realize
