// The setup program's start: an unattended install or removal that reports
// only through its exit status, or the bridge on standard input and output.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lw::launchpad {

// True when an argument after the program path is "/s", "/S" or "--silent",
// compared as bytes.
bool is_unattended(std::span<const std::string> args);

// The unattended run: 0 when the install (without a desktop launcher) or the
// removal succeeded, else 1. Writes nothing to standard output or error.
int run_unattended(std::span<const std::uint8_t> payload, bool uninstall);

// Runs the installer and ends the process: unattended with 0 or 1; else the
// bridge until input ends (0), 2 when it cannot start, 101 when its context
// cannot be made.
[[noreturn]] void run_installer(std::span<const std::uint8_t> payload, bool has_app);

}  // namespace lw::launchpad
