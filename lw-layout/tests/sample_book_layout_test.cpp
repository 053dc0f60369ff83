// The sample novel laid out through the real engine: the interior template,
// the drop-capital package, the built-in fonts and the book's picture, from
// the book's data to the tagged PDF the author exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lw-layout/build_book.h"
#include "lw-layout/pdf_bytes.h"
#include "sample_book.h"
#include "support/temp_folder.h"

namespace lw::layout {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

std::vector<std::pair<std::string, std::string>> ids_and_levels(const LayoutSummary& s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const CheckItem& c : s.checks) out.emplace_back(c.id, c.level);
  return out;
}

TEST(SampleBookLayout, DefaultSettingsLayOutInOnePassAndExportATaggedPdf) {
  support::TempFolder tmp;
  const BookInput input = testing::sample_input(testing::copy_sample_book(tmp.path()));
  LayoutProgress progress;
  auto laid_out = build_book(input, default_settings(), &progress);
  ASSERT_TRUE(laid_out) << laid_out.error();
  const LayoutSummary& summary = laid_out.value().summary;

  EXPECT_EQ(summary.passes, 1u);
  EXPECT_EQ(summary.profile_id, "kdp-paperback");
  EXPECT_EQ(summary.pages, laid_out.value().document.pages->size());
  EXPECT_EQ(summary.pages, 9u);
  EXPECT_EQ(progress.phase.load(), LayoutProgress::Phase::done);
  // Nine pages are fewer than the printer takes, the one finding.
  const std::vector<std::pair<std::string, std::string>> expected_checks = {
      {"page-size", "ok"}, {"fonts", "ok"}, {"margins", "ok"}, {"page-count", "error"}};
  EXPECT_EQ(ids_and_levels(summary), expected_checks);

  auto pdf = export_pdf_bytes(laid_out.value().document);
  ASSERT_TRUE(pdf) << pdf.error();
  const fs::path file = tmp.path() / "interior.pdf";
  std::ofstream(file, std::ios::binary) << pdf.value();

  const std::string info = run("pdfinfo '" + file.string() + "'");
  EXPECT_NE(info.find("Creator:         Larkwell Studio\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Tagged:          yes\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           " + std::to_string(summary.pages) + "\n"), std::string::npos)
      << info;
  EXPECT_NE(info.find("Page size:       432 x 648 pts"), std::string::npos) << info;

  // Every font is embedded, as the fonts check tells the author: the
  // "emb" column of each row after the two heading lines says yes.
  const std::string fonts = run("pdffonts '" + file.string() + "'");
  std::istringstream rows(fonts);
  std::string row;
  int listed = 0;
  for (int line = 0; std::getline(rows, row); ++line) {
    if (line < 2) continue;
    ++listed;
    EXPECT_NE(row.find(" yes yes "), std::string::npos) << row;
  }
  EXPECT_GE(listed, 2) << fonts;
  EXPECT_NE(fonts.find("EBGaramond-Regular"), std::string::npos) << fonts;
}

}  // namespace
}  // namespace lw::layout
