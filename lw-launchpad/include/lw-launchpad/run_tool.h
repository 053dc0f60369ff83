// Starting a system tool by its bare name and collecting its outcome.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/result.h"

namespace lw::launchpad {

enum class ToolStream { Output, Error };

// Runs argv[0], found on PATH, with `argv`, the process's environment plus
// `extra_env` (a name given replaces the inherited one) and standard input
// from /dev/null. Both output pipes are read to their ends together, then
// the tool is waited for. Exit status 0 is success; anything else fails with
// the `chosen` stream as lossy UTF-8, trimmed. A tool that cannot be started
// fails with the system error text.
support::Result<void, std::string> run_tool(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& extra_env = {},
    ToolStream chosen = ToolStream::Error);

// True when `name` is an executable file in one of PATH's folders.
bool on_path(const std::string& name);

}  // namespace lw::launchpad
