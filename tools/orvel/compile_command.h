// `orvel compile`: a file through the whole compile loop, the page list and
// the diagnostics printed, and the document written as PDF or SVG when
// asked; for OUT.html the file goes through the HTML compile instead, which
// prints its runs and the file's size and writes the HTML file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/world.h"

namespace orvel::tool {

// What the command shares with the tool's other commands.
struct CommandServices {
  void (*print_diagnostic)(const library::World&, const library::Diagnostic&);
  // Days since 1970-01-01 of "YYYY-MM-DD".
  std::optional<int64_t> (*parse_date)(const std::string&);
  // Reports a usage error; returns the exit code 2.
  int (*usage)(const std::string&);
};

// The shared standard library (for HTML when `html`), or, with the pdf
// module's accessibility extras bound, one built for this run.
const library::Library& tool_library(bool a11y_extras, bool html);

// `args` after the command's name. Exit code 0, 1 with errors, 2 for usage.
int run_compile(const std::vector<std::string>& args, const CommandServices& services);

}  // namespace orvel::tool
