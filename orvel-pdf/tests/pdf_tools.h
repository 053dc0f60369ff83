// Test helpers: write a PDF into the build tree and check it with the qpdf
// tool or read it back with the pikepdf inspection script.
#pragma once

#include <string>

namespace orvel::pdf::testing {

// Writes the bytes to <build>/orvel-pdf-test-output/<name> and returns the path.
std::string write_test_pdf(const std::string& name, const std::string& bytes);

struct ToolRun {
  int status = -1;
  std::string output;  // stdout and stderr
};
ToolRun run_tool(const std::string& command);

// `qpdf --check` on the file; status 0 means no errors and no warnings.
ToolRun qpdf_check(const std::string& path);
// The lines of tests/scripts/inspect_pdf.py, run by the system Python (where
// the pikepdf package installs).
std::string inspect_pdf(const std::string& path);

}  // namespace orvel::pdf::testing
