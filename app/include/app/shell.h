// Start-up of the program: builds the application context on a thread with
// an 8 MiB stack (a failure there ends the process with exit code 101), then
// serves the bridge on standard input and output until input closes.
#pragma once

namespace lw::app {

inline constexpr int kStartupFailureExit = 101;

int run(int argc, char** argv);

}  // namespace lw::app
