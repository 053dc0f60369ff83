// The log: standard error, one line per event, each "larkwell: " + message.
#pragma once

#include <string_view>

namespace lw::app {

// Writes "larkwell: " + message + "\n" as one write, so lines from several
// threads never interleave.
void log_line(std::string_view message);

}  // namespace lw::app
