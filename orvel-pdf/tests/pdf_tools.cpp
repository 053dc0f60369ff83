#include "pdf_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace orvel::pdf::testing {

std::string write_test_pdf(const std::string& name, const std::string& bytes) {
  std::filesystem::path dir = std::filesystem::path(LW_BINARY_DIR) / "orvel-pdf-test-output";
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

ToolRun run_tool(const std::string& command) {
  ToolRun run;
  // Only test-made paths and fixed tool names reach the shell.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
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
  if (run.status == 127) ADD_FAILURE() << "qpdf is missing: run scripts/setup";
  return run;
}

std::string inspect_pdf(const std::string& path) {
  ToolRun run = run_tool("/usr/bin/python3 '" LW_PDF_SCRIPTS_DIR "/inspect_pdf.py' '" + path + "'");
  if (run.status != 0) ADD_FAILURE() << "inspect_pdf.py failed (pikepdf missing? run scripts/setup):\n" << run.output;
  return run.output;
}

}  // namespace orvel::pdf::testing
