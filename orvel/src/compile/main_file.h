// The error of a main file that cannot be loaded.
#pragma once

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/file_error.h"
#include "orvel-library/foundations/world.h"

namespace orvel {

// The file error's text at the detached span. A file that is not a source
// file gets hints when its extension is not "orv": what its extension (or
// its lack of one) says, and, when a sibling with the ".orv" extension
// loads, that it may be the one meant.
library::Diagnostic main_file_error(const library::World& world, syntax::FileId main,
                                    const library::FileError& error);

}  // namespace orvel
