// Marking content as an artifact changes what assistive technology reads,
// never what is drawn: a document compiles to the same pages with and
// without its `pdf.artifact` wrappers, tags aside (and text runs that the
// tags cut, joined again).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "orvel-library/layout/dump_frame.h"
#include "orvel/compile.h"
#include "project.h"
#include "support/test_paths.h"

using orvel::testing::Project;

namespace {

// Inline and block content, a heading, a placed element, a footnote and
// a long paragraph across a page break, each through `a` (or `w`, with a
// kind of its own).
constexpr const char* kBody = R"(
#set page(width: 200pt, height: 160pt, margin: 12pt)
#set text(size: 9pt)
= A heading
#a[Some words] at the start of a paragraph, #a[more] inside it.
#a(block(fill: gray, inset: 4pt)[A block of its own])
#a[= A heading inside]
#w[#place(top + right)[W]]
Text with a note#a[#footnote[The note.]] and a box #a(box(width: 10pt, height: 6pt, fill: black)).
#a[#lorem(70)]
#a(block(breakable: true, stroke: 1pt, inset: 3pt)[#lorem(60)])
After all of it.
)";

// The dump's text lines as drawn: a run that the tags around an inline
// artifact cut into pieces is joined again where a piece starts on the
// same baseline, in the same font, where the one before it ends.
std::string join_text_pieces(const std::string& dump) {
  static const std::regex kText(R"re(^(\s*)at ([-\d.]+), ([-\d.]+): text "(.*)" (.+) w=([-\d.]+)$)re");
  std::istringstream lines(dump);
  std::vector<std::string> out;
  struct Run {
    std::string indent, y, font, text;
    double x = 0, w = 0;
  };
  std::optional<Run> run;
  auto flush = [&] {
    if (!run) return;
    std::ostringstream line;
    line << run->indent << "at " << run->x << ", " << run->y << ": text \"" << run->text << "\" "
         << run->font << " w=" << std::round(run->w * 10) / 10;  // the pieces' widths were rounded
    out.push_back(line.str());
    run.reset();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.find(": tag ") != std::string::npos) continue;
    std::smatch m;
    if (!std::regex_match(line, m, kText)) {
      flush();
      out.push_back(line);
      continue;
    }
    Run next{m[1], m[3], m[5], m[4], std::stod(m[2]), std::stod(m[6])};
    if (run && run->indent == next.indent && run->y == next.y && run->font == next.font &&
        std::abs(run->x + run->w - next.x) < 0.02) {
      run->text += next.text;
      run->w = next.x + next.w - run->x;
      continue;
    }
    flush();
    run = next;
  }
  flush();
  std::string joined;
  for (const std::string& l : out) joined += l + "\n";
  return joined;
}

std::vector<std::string> drawn_pages(const std::string& prelude) {
  Project p;
  p.write("main.orv", prelude + kBody);
  // Text in the fixture fonts (the folder the equation tests set math in),
  // so that words have widths and the long paragraphs break pages.
  orvel::tool::TestWorldOptions options = p.options();
  options.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
  orvel::tool::TestWorld world(options, p.id("main.orv"));
  orvel::CompileOutcome out = orvel::compile_document(world);
  EXPECT_TRUE(out.output.ok()) << (out.output.ok() ? "" : out.output.error()[0].message.str());
  std::vector<std::string> pages;
  if (!out.output.ok()) return pages;
  for (const auto& page : *out.output->pages) {
    pages.push_back(join_text_pieces(orvel::library::dump_frame(page.frame)));
  }
  return pages;
}

TEST(ArtifactDocument, LooksTheSameWithAndWithoutTheWrappers) {
  std::vector<std::string> plain = drawn_pages("#let a(body) = body\n#let w(body) = body\n");
  std::vector<std::string> wrapped = drawn_pages(
      "#let a(body) = pdf.artifact(body)\n#let w(body) = pdf.artifact(kind: \"watermark\", body)\n");
  ASSERT_GE(plain.size(), 2u);
  ASSERT_EQ(wrapped.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(wrapped[i], plain[i]) << "page " << i + 1;
}

}  // namespace
