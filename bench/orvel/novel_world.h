// The generated novel the engine's end-to-end benchmarks compile: 30
// chapters of about 3,300 words (100,000 in all), each opening on an odd
// page under its heading, justified 11pt EB Garamond on 5.5 x 8.5 in pages
// with page numbers, a phrase in italics every fourth paragraph and a
// footnote every tenth. An edit number above 0 changes one word of one
// paragraph (the eighth of chapter 15) to a word of its own, so each edit
// is a version no earlier compile has seen.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/world.h"
#include "orvel-syntax/source.h"
#include "test_world.h"

namespace orvel::bench {

std::string novel_source(int edit);

// The novel as the main file, from memory, over the book fonts: every
// version under the same file id and with the same fonts, so a compile of
// one finds what the others left in the caches.
class NovelWorld : public library::World {
 public:
  explicit NovelWorld(int edit);
  const library::Library& library() const override { return fonts_.library(); }
  const library::FontBook& font_book() const override { return fonts_.font_book(); }
  syntax::FileId main() const override { return fonts_.main(); }
  library::SourceAnswer source(syntax::FileId id) const override;
  library::FileAnswer file(syntax::FileId id) const override { return fonts_.file(id); }
  std::optional<library::Font> font(std::size_t index) const override { return fonts_.font(index); }
  std::optional<library::Datetime> today(std::optional<library::Duration> offset) const override {
    return fonts_.today(offset);
  }

 private:
  const tool::TestWorld& fonts_;
  syntax::SourceFile source_;
};

// The unedited novel, made once.
const NovelWorld& novel();

}  // namespace orvel::bench
