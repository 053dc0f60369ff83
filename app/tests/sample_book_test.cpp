// The sample book: its Markdown becomes the chapter documents the demo sends,
// and the demo program makes the whole book through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lw-json/json.h"
#include "read_file.h"
#include "sample_markdown.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace lw::app {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Converts two sample chapters in memory and looks for the nodes they must yield. Where both
// programs are built, it also runs the demo once and examines the resulting files with outside
// tools. The demo's printed summary supplies the page count and cover size that the PDFs are then
// measured against. Helpers run the tools, pick out fields and reduce text to bare words, so that
// line breaks and punctuation do not matter. Later steps lean on earlier ones: the page count
// drives the preview loop, and the opening page found in the text is the one drawn at the end.
const fs::path kSample = fs::path(support::source_dir("/examples")) / "the-salt-road";

using test_files::read_file;

// Every node of a document, depth first.
void walk(const json& node, std::vector<json>& out) {
  // Each entry is a copy of the node with all that lies below it, and entries are added to what
  // the list already holds.
  out.push_back(node);
  if (node.contains("content"))
    for (const auto& c : node["content"]) walk(c, out);
}

TEST(SampleBook, ChaptersCarryTheirEpigraphFootnoteEmphasisAndPicture) {
  // Puts the file name behind a fixed picture name, so the src checked below shows which file the
  // converter asked for.
  auto name = [](const std::string& f) { return "img-0123456789abcdef.png#" + f; };
  json ferry =
      devtools::markdown_to_doc(read_file(kSample / "chapters/01-the-ferry-at-dunmore.md"), name);
  ASSERT_EQ(ferry["type"], "doc");
  EXPECT_EQ(ferry["content"][0]["type"], "epigraph");
  EXPECT_EQ(ferry["content"][0]["content"].size(), 2u);  // the saying and its source
  std::vector<json> nodes;
  walk(ferry, nodes);
  int footnotes = 0, italic = 0;
  for (const auto& n : nodes) {
    if (n["type"] == "footnote") {
      ++footnotes;
      EXPECT_EQ(n["attrs"]["text"].get<std::string>().rfind("The ledger's first page", 0), 0u);
    }
    if (n.contains("marks") && n["marks"][0]["type"] == "italic") ++italic;
  }
  EXPECT_EQ(footnotes, 1);
  EXPECT_GE(italic, 1);

  json ledger =
      devtools::markdown_to_doc(read_file(kSample / "chapters/02-the-keepers-ledger.md"), name);
  // walk only appends, so the first chapter's nodes have to go before the second is searched.
  nodes.clear();
  walk(ledger, nodes);
  auto image =
      std::find_if(nodes.begin(), nodes.end(), [](const json& n) { return n["type"] == "image"; });
  ASSERT_NE(image, nodes.end());
  EXPECT_EQ((*image)["attrs"]["src"], "img-0123456789abcdef.png#lighthouse.png");
  EXPECT_EQ((*image)["attrs"]["alt"], "The light on Calloway Rock");
}

#if defined(LW_HAS_DEMO_PROGRAM) && defined(LW_HAS_STUDIO_PROGRAM)
// A command's standard output (standard error joined), and its exit status.
struct Ran {
  std::string out;
  int status = -1;
};
// Runs the command through the shell. If the pipe cannot be opened, the status stays -1, which
// callers treat like any other failure because they test for 0.
Ran run_command(const std::string& cmd) {
  Ran ran;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return ran;
  char buf[4096];
  // Reads to the end before closing, since a program whose pipe is closed early can be stopped in
  // the middle of its output.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) ran.out.append(buf, n);
  // This is the wait status and not the plain exit code: on Linux an exit code of 1 arrives as
  // 256. Only the comparison with 0 carries over directly.
  ran.status = ::pclose(p);
  return ran;
}
// Single quotes keep spaces and dollar signs from the shell. The path itself must hold no single
// quote, which would end the quoting early.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The value after "Key:" in pdfinfo's output.
std::string info_field(const std::string& info, const std::string& key) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + ":", 0) == 0) {
      // Skips the padding that lines up the values, so "Pages:    12" gives "12". A missing key
      // and an empty value both give an empty string.
      std::size_t start = line.find_first_not_of(' ', key.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  return "";
}

// Lower-case letters of each word, hyphens and punctuation gone, words
// broken at line ends joined again.
std::vector<std::string> words_of(std::string text) {
  // Removes the hyphen together with the line break, so "Dun-" followed by "more" on the next line
  // becomes one word.
  for (std::size_t at; (at = text.find("-\n")) != std::string::npos;) text.erase(at, 2);
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    std::string letters;
    // The unsigned type matters: passing a negative char to isalpha is undefined, and bytes of
    // UTF-8 text can be negative as plain char.
    for (unsigned char ch : w)
      if (std::isalpha(ch)) letters += static_cast<char>(std::tolower(ch));
    // A token without letters leaves no word, so "CHAPTER 1 The" becomes chapter, the. The same
    // reduction is applied to the wanted text, which keeps both sides comparable.
    if (!letters.empty()) words.push_back(letters);
  }
  return words;
}

// `want` in order within `text`, other words between allowed.
bool in_order(const std::vector<std::string>& text, const std::vector<std::string>& want) {
  std::size_t at = 0;
  for (const std::string& w : want) {
    while (at < text.size() && text[at] != w) ++at;
    if (at == text.size()) return false;
    // Steps past the match so that a word wanted twice must also occur twice. Taking the earliest
    // match each time is enough, as it leaves the most text for the words still to come.
    ++at;
  }
  return true;
}

// A page drawn at 60 dpi in grey holds dark pixels.
void expect_drawn(const fs::path& pdf, int page, const fs::path& out) {
  // The singlefile option makes the output name exactly the given one plus .pgm, with no page
  // number added, which is the name read below.
  Ran drawn = run_command("pdftoppm -r 60 -gray -singlefile -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " " + quoted(pdf) + " " + quoted(out));
  ASSERT_EQ(drawn.status, 0) << drawn.out;
  std::string pgm = read_file(out.string() + ".pgm");
  std::istringstream header(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  header >> magic >> w >> h >> max;
  ASSERT_EQ(magic, "P5");
  // After the largest grey value comes one whitespace byte, then the pixels. With the header "P5",
  // "360 540", "255" on three lines, reading stops at offset 14 and the pixels start at 15.
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  ASSERT_EQ(pgm.size(), start + static_cast<std::size_t>(w) * h);
  std::size_t dark = 0;
  // Without the cast, a white pixel of 255 would be -1 where char is signed, and would count as
  // dark.
  for (std::size_t i = start; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128;
  // More than one pixel in 500 must be dark. A page of 6 by 9 inches at 60 dpi has 360 x 540 =
  // 194400 pixels, so it needs at least 389.
  EXPECT_GT(dark, static_cast<std::size_t>(w) * h / 500) << pdf << " page " << page;
}

TEST(SampleBook, TheDemoEndsWithTheInteriorPdfThePreviewsAndTheCover) {
  // Checked before the demo runs, so that a missing tool is reported by name and not as a puzzling
  // failure further down.
  for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext", "pdftoppm", "xmllint", "rsvg-convert"})
    ASSERT_EQ(run_command(std::string("command -v ") + tool).status, 0)
        << tool << " is missing: run scripts/setup";
  support::TempFolder dir;
  Ran demo = run_command(support::named_test_path("larkwell-demo") + " " +
                         support::named_test_path("larkwell-studio") + " " + quoted(kSample) + " " +
                         quoted(dir.path()));
  ASSERT_EQ(demo.status, 0) << demo.out;
  const std::string& out = demo.out;
  for (const char* want : {"Book:    The Salt Road", "Author:  Ines Marlow",
                           "Part One: The Crossing", "  Night on the Water", "Total words",
                           "Checks:", "Interior PDF: ", "Cover ("})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  const fs::path book = dir.path() / "the-salt-road.lwstudio";
  EXPECT_TRUE(fs::exists(book / "project.json"));
  EXPECT_FALSE(fs::exists(book / ".lock-info"));

  // The interior: pages as the summary counted them, 6 × 9 in, tagged.
  const fs::path pdf = book / "exports" / "the-salt-road-kdp-paperback-6x9.pdf";
  Ran info = run_command("pdfinfo " + quoted(pdf));
  ASSERT_EQ(info.status, 0) << info.out;
  const std::size_t pages_at = out.find("  Pages   ");
  ASSERT_NE(pages_at, std::string::npos) << out;
  // The label with its spaces is 10 characters long. stoi skips further spaces and stops at the
  // first character after the number.
  const int pages = std::stoi(out.substr(pages_at + 10));
  EXPECT_EQ(info_field(info.out, "Pages"), std::to_string(pages));
  // PDF sizes are in points, 72 to the inch: 6 x 72 = 432 and 9 x 72 = 648.
  EXPECT_EQ(info_field(info.out, "Page size").rfind("432 x 648 pts", 0), 0u) << info.out;
  EXPECT_EQ(info_field(info.out, "Creator"), "Larkwell Studio");
  EXPECT_EQ(info_field(info.out, "Tagged"), "yes");

  // Every font embedded, the text in EB Garamond subsets.
  Ran fonts = run_command("pdffonts " + quoted(pdf));
  ASSERT_EQ(fonts.status, 0) << fonts.out;
  std::istringstream rows(fonts.out);
  std::string row;
  std::getline(rows, row);
  std::getline(rows, row);  // the header and its rule
  int garamond = 0, listed = 0;
  while (std::getline(rows, row)) {
    if (row.empty()) continue;
    ++listed;
    std::istringstream cells(row);
    std::string name;
    cells >> name;
    // An embedded subset's name starts with six letters and a plus sign, as in ABCDEF+EBGaramond,
    // which puts the plus at index 6. The true or false result is added as 1 or 0.
    garamond += name.find('+') == 6 && name.find("EBGaramond") != std::string::npos;
    EXPECT_NE(row.find(" yes "), std::string::npos) << "not embedded: " << row;
  }
  EXPECT_GT(listed, 0);
  EXPECT_GT(garamond, 0) << fonts.out;

  // The title page and the chapter titles.
  Ran text = run_command("pdftotext -layout " + quoted(pdf) + " -");
  ASSERT_EQ(text.status, 0) << text.out;
  const std::vector<std::string> all = words_of(text.out);
  EXPECT_TRUE(in_order(all, words_of("The Salt Road Ines Marlow"))) << text.out;
  for (const char* title : {"The Ferry at Dunmore", "The Keeper's Ledger", "Morning"})
    EXPECT_TRUE(in_order(all, words_of(title))) << title;
  // The first paragraph follows its drop capital, the lead-in beside it.
  EXPECT_TRUE(in_order(all, words_of("T he ferry left at four, whether or not anyone was on it.")))
      << text.out;
  // The chapter's opening page.
  int opening = 0;
  {
    std::size_t from = 0;
    // pdftotext puts a form feed after each page, so the text between two of them is one page and
    // the counter is its number. After the last form feed one empty piece is looked at, and then
    // the loop ends.
    for (int page = 1; from <= text.out.size(); ++page) {
      std::size_t end = text.out.find('\f', from);
      std::string page_text = text.out.substr(from, end == std::string::npos ? end : end - from);
      // The title alone may also stand on other pages, so the first words of the chapter text,
      // Every road, must follow it on the same page.
      if (in_order(words_of(page_text), words_of("CHAPTER 1 The Ferry at Dunmore Every road"))) {
        opening = page;
        break;
      }
      if (end == std::string::npos) break;
      from = end + 1;
    }
  }
  // Zero means that no page matched, and page 1 is ruled out because the chapter cannot open the
  // book.
  EXPECT_GT(opening, 1) << text.out;

  // Every preview is well-formed SVG that a renderer draws.
  const fs::path previews = dir.path() / "previews";
  for (int page = 1; page <= pages; ++page) {
    char name[32];
    // Page numbers are padded to three digits, so page 7 is page-007.svg.
    std::snprintf(name, sizeof name, "page-%03d.svg", page);
    const fs::path svg = previews / name;
    ASSERT_TRUE(fs::exists(svg)) << svg;
    Ran lint = run_command("xmllint --noout " + quoted(svg));
    EXPECT_EQ(lint.status, 0) << svg << ": " << lint.out;
    Ran drawn = run_command("rsvg-convert -o " + quoted(dir.path() / "preview.png") + " " + quoted(svg));
    EXPECT_EQ(drawn.status, 0) << svg << ": " << drawn.out;
  }
  const fs::path cover_svg = previews / "cover.svg";
  EXPECT_EQ(run_command("xmllint --noout " + quoted(cover_svg)).status, 0);
  EXPECT_EQ(run_command("rsvg-convert -o " + quoted(dir.path() / "cover.png") + " " +
                        quoted(cover_svg))
                .status,
            0);

  // The cover PDF is the geometry's full sheet.
  const fs::path cover = book / "exports" / "the-salt-road-cover.pdf";
  Ran cover_info = run_command("pdfinfo " + quoted(cover));
  ASSERT_EQ(cover_info.status, 0) << cover_info.out;
  const std::size_t sheet_at = out.find("Cover (");
  ASSERT_NE(sheet_at, std::string::npos) << out;
  double full_w = 0, full_h = 0;
  // A result of 2 means that both sizes were read; with fewer, the comparisons below would use the
  // zeros set above.
  ASSERT_EQ(std::sscanf(out.c_str() + sheet_at, "Cover (%lf x %lf in", &full_w, &full_h), 2);
  double page_w = 0, page_h = 0;
  ASSERT_EQ(std::sscanf(info_field(cover_info.out, "Page size").c_str(), "%lf x %lf", &page_w,
                        &page_h),
            2);
  // The summary gives inches and pdfinfo gives points. A width of 12.5 inches, for example, must
  // come out as 900 points, within 0.05 for rounding.
  EXPECT_NEAR(page_w, full_w * 72, 0.05);
  EXPECT_NEAR(page_h, full_h * 72, 0.05);

  // Page 1, the chapter's opening and the cover are not blank.
  expect_drawn(pdf, 1, dir.path() / "page-1");
  // When the opening was not found, that failure is already recorded, and 0 is no page that could
  // be drawn.
  if (opening > 0) expect_drawn(pdf, opening, dir.path() / "opening");
  expect_drawn(cover, 1, dir.path() / "cover");
}
#endif

}  // namespace
}  // namespace lw::app
