// Fatal errors whose message is the system's own text (no "expected" prefix).
#pragma once

#include <string>

#include "support/expect.h"

namespace orvel::syntax {

[[noreturn]] inline void fatal(const std::string& message) {
  throw support::InvariantFailure(message);
}

inline void check(bool cond, const char* message) {
  if (!cond) [[unlikely]]
    fatal(message);
}

}  // namespace orvel::syntax
