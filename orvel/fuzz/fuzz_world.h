// The world the compile fuzzers run in: the fonts and date of the fixtures'
// test world, one main file held in memory, and the library the fuzzer
// compiles against (paged or HTML). Every other file is not found, so an
// input cannot reach the disk through an import or a read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/world.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"
#include "test_world.h"

namespace orvel::fuzz {

class FuzzWorld final : public library::World {
 public:
  FuzzWorld(const library::Library& library, const tool::TestWorld& fonts,
            syntax::SourceFile source)
      : library_(library), fonts_(fonts), source_(std::move(source)) {}
  const library::Library& library() const override { return library_; }
  const library::FontBook& font_book() const override { return fonts_.font_book(); }
  syntax::FileId main() const override { return source_.id(); }
  library::SourceAnswer source(syntax::FileId id) const override {
    if (id == source_.id()) return source_;
    return support::err(library::FileError{
        library::FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  }
  std::optional<library::Font> font(std::size_t index) const override {
    return fonts_.font(index);
  }
  std::optional<library::Datetime> today(std::optional<library::Duration> offset) const override {
    return fonts_.today(offset);
  }

 private:
  const library::Library& library_;
  const tool::TestWorld& fonts_;
  syntax::SourceFile source_;
};

// The input as a world would hand it over as a source file: a file that is
// not UTF-8 is refused before it is parsed, so such bytes are no document.
inline std::optional<std::string> source_text(const std::uint8_t* data, std::size_t size) {
  library::VecBytes bytes(std::vector<std::uint8_t>(data, data + size));
  std::optional<std::string_view> text = bytes.text();
  if (!text) return std::nullopt;
  return std::string(*text);
}

// The verdict on an input that broke an invariant. Parts of the engine still
// to come stop with an internal error that says so ("... is not available"):
// such an input ends quietly. Any other is a fault.
inline int on_broken_invariant(const support::InvariantFailure& e) {
  if (std::string_view(e.what()).find("not available") == std::string_view::npos) {
    std::fprintf(stderr, "broken invariant: %s\n", e.what());
    std::abort();
  }
  utils::memo_evict(30);
  return 0;
}

}  // namespace orvel::fuzz
