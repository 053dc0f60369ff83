/*
 * Throws when a reference count overflows, so callers never get control back.
 */
#include "orvel-utils/rc.h"

namespace orvel::utils::detail {

void refcount_overflow() { throw support::InvariantFailure("reference count overflow"); }

}  // namespace orvel::utils::detail
