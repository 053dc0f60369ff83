/*
 * Builds the novel's source text from a fixed list of sentences and serves it as the main file
 * over one shared set of fonts. The text depends on the edit number alone, so equal numbers give
 * equal sources and two versions differ in one paragraph. Requests for any other file go to the
 * font world.
 */
#include "novel_world.h"

#include <cstdio>
#include <cstdlib>

#include "../sample_sentences.h"
#include "orvel/standard_library.h"

namespace orvel::bench {

namespace {

using lw::bench::kSentenceCount;
using lw::bench::kSentences;
constexpr int kChapters = 30;
constexpr int kParagraphs = 30;

// About 110 words.
std::string paragraph(int chapter, int n, int edit) {
  std::string body;
  int words = 0;
  // Each paragraph starts one sentence after the one before and wraps round the list: chapter 14,
  // paragraph 7 (both from 0) starts at 105, which is sentence 9 of 12.
  for (int s = chapter * 7 + n; words < 105; ++s) {
    const std::string sentence = kSentences[s % kSentenceCount];
    body += sentence + " ";
    for (char c : sentence) words += c == ' ';
    ++words;
  }
  // Swaps the first lowercase "the": edit 1 gives "The crossing took longer than word1 ferryman
  // had promised." A body without one would make replace throw.
  if (edit > 0) body.replace(body.find("the"), 3, "word" + std::to_string(edit));
  if (n % 4 == 1) body += "_Come before the autumn storms._ ";
  if (n % 10 == 3) body += "#footnote[A note on the ledger.] ";
  return body + "\n\n";
}

// The fonts (and the library, the date) of the tool's world over the book
// fonts, read once for every version.
const tool::TestWorld& font_world() {
  static const tool::TestWorld world = [] {
    tool::TestWorldOptions o;
    o.library = &standard_library();
    o.root = LW_BOOK_FONT_DIR;
    o.font_dirs.push_back(LW_BOOK_FONT_DIR);
    auto main = tool::project_file_id(o.root, o.root / "main.orv");
    if (!main) {
      std::fprintf(stderr, "novel benchmark: %s\n", main.error().c_str());
      std::abort();
    }
    return tool::TestWorld(std::move(o), *main);
  }();
  return world;
}

}  // namespace

std::string novel_source(int edit) {
  std::string s =
      "#set document(title: \"The Salt Road\", author: \"Ines Marlow\")\n"
      "#set page(width: 5.5in, height: 8.5in, margin: (x: 0.7in, y: 0.75in), numbering: \"1\")\n"
      "#set text(font: \"EB Garamond\", size: 11pt, lang: \"en\")\n"
      "#set par(justify: true, first-line-indent: 1.2em)\n\n";
  for (int c = 0; c < kChapters; ++c) {
    if (c > 0) s += "#pagebreak(to: \"odd\")\n";
    s += "= Chapter " + std::to_string(c + 1) + "\n\n";
    for (int p = 0; p < kParagraphs; ++p) s += paragraph(c, p, c == 14 && p == 7 ? edit : 0);
  }
  return s;
}

NovelWorld::NovelWorld(int edit)
    : fonts_(font_world()), source_(syntax::SourceFile::parse(fonts_.main(), novel_source(edit))) {}

library::SourceAnswer NovelWorld::source(syntax::FileId id) const {
  if (id == fonts_.main()) return source_;
  return fonts_.source(id);
}

const NovelWorld& novel() {
  // Its constructor finishes font_world() first, so the fonts it refers to are destroyed after it.
  static const NovelWorld plain(0);
  return plain;
}

}  // namespace orvel::bench
