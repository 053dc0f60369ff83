// Marking content as an artifact changes what assistive technology reads,
// never what is drawn: a document compiles to the same pages with and
// without its `pdf.artifact` wrappers, tags aside.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "orvel-library/layout/dump_frame.h"
#include "orvel/compile.h"
#include "project.h"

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

std::vector<std::string> pages_without_tags(const std::string& prelude) {
  Project p;
  p.write("main.orv", prelude + kBody);
  auto world = p.world("main.orv");
  orvel::CompileOutcome out = orvel::compile_document(*world);
  EXPECT_TRUE(out.output.ok()) << (out.output.ok() ? "" : out.output.error()[0].message.str());
  std::vector<std::string> pages;
  if (!out.output.ok()) return pages;
  for (const auto& page : *out.output->pages) {
    std::istringstream lines(orvel::library::dump_frame(page.frame));
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find(": tag ") == std::string::npos) kept += line + "\n";
    pages.push_back(kept);
  }
  return pages;
}

TEST(ArtifactDocument, LooksTheSameWithAndWithoutTheWrappers) {
  std::vector<std::string> plain = pages_without_tags("#let a(body) = body\n#let w(body) = body\n");
  std::vector<std::string> wrapped = pages_without_tags(
      "#let a(body) = pdf.artifact(body)\n#let w(body) = pdf.artifact(kind: \"watermark\", body)\n");
  ASSERT_GE(plain.size(), 2u);
  ASSERT_EQ(wrapped.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(wrapped[i], plain[i]) << "page " << i + 1;
}

}  // namespace
