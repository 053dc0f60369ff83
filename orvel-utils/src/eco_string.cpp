/*
 * Prints an EcoString by streaming what its view() returns.
 */
#include "orvel-utils/eco_string.h"

#include <ostream>

namespace orvel::utils {

std::ostream& operator<<(std::ostream& os, const EcoString& s) { return os << s.view(); }

}  // namespace orvel::utils
