/*
 * Runs external PDF tools through the shell and turns their exit status and output into values
 * that tests can compare. The other tool helpers build a command and hand it to run_tool;
 * render_page also passes the captured output to parse_ppm.
 */
#include "pdf_tools.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "support/test_paths.h"

namespace orvel::pdf::testing {

std::string write_test_pdf(const std::string& name, const std::string& bytes) {
  std::filesystem::path dir =
      std::filesystem::path(support::binary_dir()) / "orvel-pdf-test-output";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // tool opens it.
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

ToolRun run_tool(const std::string& command) {
  ToolRun run;
  // Only test-made paths and fixed tool names reach the shell.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // A failed start leaves the status at its default of -1, the same value as a tool ended by a
  // signal.
  if (!pipe) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ToolRun qpdf_check(const std::string& path) {
  ToolRun run = run_tool("qpdf --check '" + path + "'");
  // 127 is the shell's status for a command it cannot find.
  if (run.status == 127) ADD_FAILURE() << "qpdf is missing: run scripts/setup";
  return run;
}

std::string inspect_pdf(const std::string& path) {
  ToolRun run = run_tool("/usr/bin/python3 '" + support::test_dir("/scripts/inspect_pdf.py") +
                         "' '" + path + "'");
  if (run.status != 0) ADD_FAILURE() << "inspect_pdf.py failed (pikepdf missing? run scripts/setup):\n" << run.output;
  return run.output;
}

long Pixmap::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return -1;
  // Three bytes per pixel, row by row: in a picture 4 wide, pixel (1, 2) starts at byte 3 * (2 * 4
  // + 1) = 27.
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  // Going through unsigned char keeps bytes above 127 from turning negative.
  auto byte = [&](std::size_t k) { return static_cast<long>(static_cast<unsigned char>(rgb[i + k])); };
  return byte(0) << 16 | byte(1) << 8 | byte(2);
}

Pixmap parse_ppm(const std::string& ppm) {
  std::size_t at = 0;
  std::string fields[4];  // "P6", width, height, maximum
  for (std::string& f : fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) f += ppm[at++];
  }
  Pixmap p;
  // Requiring a byte at this position also keeps the size subtraction below from wrapping.
  if (fields[0] != "P6" || fields[3] != "255" || at >= ppm.size()) return p;
  const int w = std::atoi(fields[1].c_str()), h = std::atoi(fields[2].c_str());
  const std::size_t bytes = 3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (w <= 0 || h <= 0 || ppm.size() - at - 1 < bytes) return p;
  p.width = w;
  p.height = h;
  // Exactly one whitespace byte ends the header; skipping more could eat pixel bytes that look
  // like spaces.
  p.rgb = ppm.substr(at + 1, bytes);
  return p;
}

Pixmap render_page(const std::string& path, int dpi) {
  ToolRun run = run_tool("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + path + "'");
  if (run.status != 0) ADD_FAILURE() << "pdftoppm failed:\n" << run.output;
  return parse_ppm(run.output);
}

}  // namespace orvel::pdf::testing
