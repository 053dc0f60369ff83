/*
 * Both lookups answer null unconditionally, so callers must check before dereferencing.
 */
#include "page_breaks.h"

namespace orvel::realize {

const library::Value* weak_page_break() { return nullptr; }
const library::Value* boundary_page_break() { return nullptr; }

}  // namespace orvel::realize
