// The engine routines: the table through which the standard library reaches
// evaluation, realization, layout and the HTML model without depending on
// them.
//
// Contract: `engine_routines` fills the process-wide table on first use
// under a one-time guard (a second caller waits for the first) and never
// changes it afterwards, so any thread reads it without a lock.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel {

// Writes every slot and returns the table.
library::Routines& fill_routine_table(library::Routines& table);

const library::Routines& engine_routines();

}  // namespace orvel
