// Checks for the engine's hot accessors (Value::as_*, slot<T>, the syntax
// node accessors): a wrong variant or kind there is a bug in the caller, and
// the check costs more than the access itself.
//
//   ORVEL_DEBUG_EXPECT(kind() == Kind::Int, "an integer value");
//
// In builds without NDEBUG it is support::expect, which throws
// support::InvariantFailure("expected <what>"). With NDEBUG (release and
// benchmark builds) it compiles to nothing and its arguments are not
// evaluated, so they must have no side effects.
#pragma once

#include "support/expect.h"

#ifdef NDEBUG
#define ORVEL_DEBUG_EXPECT(cond, what) ((void)0)
#else
#define ORVEL_DEBUG_EXPECT(cond, what) ::support::expect(static_cast<bool>(cond), what)
#endif
