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

// A binary PPM (P6, 8-bit, as pdftoppm writes): its size and RGB bytes;
// all zero when the header does not parse.
struct Pixmap {
  int width = 0, height = 0;
  std::string rgb;
  // (r << 16) | (g << 8) | b of the pixel, or -1 outside the picture.
  long at(int x, int y) const;
};
Pixmap parse_ppm(const std::string& ppm);
// The first page of the PDF rendered by pdftoppm at `dpi`.
Pixmap render_page(const std::string& path, int dpi);

}  // namespace orvel::pdf::testing
