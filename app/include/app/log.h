// The log: standard error, one line per event, each "larkwell: " + message.
// The writer lives in support so that the libraries below the shell log the
// same way.
#pragma once

#include "support/log.h"

namespace lw::app {

using support::log_line;

}  // namespace lw::app
