// Fonts, worlds, engines and style chains for the inline layout tests.
#pragma once

#include <gtest/gtest.h>
#include <hb.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"

namespace orvel::layout::testing {

using namespace library;

// Inline children as realization hands them over, with the content they
// point at kept beside them (a deque, so earlier pointers survive a push
// and a move).
class Children {
 public:
  Children() = default;
  // Elements of an initializer list are const, so each value is copied into push rather than
  // moved.
  Children(std::initializer_list<std::pair<Value, StyleChain>> items) {
    for (const auto& [v, chain] : items) push(v, chain);
  }
  Children(Children&&) = default;
  Children& operator=(Children&&) = default;
  // A copied pairs_ would keep pointing into the source's values_, so copying is ruled out; moving
  // hands the stored values over with their addresses intact.
  Children(const Children&) = delete;

  // The value is stored first, and the pair then takes the address of the stored element, not of
  // the parameter, which dies on return.
  void push(Value v, StyleChain chain) {
    values_.push_back(std::move(v));
    pairs_.push_back(ContentStylePair{&values_.back(), chain});
  }
  // The span views pairs_ directly: a later push may reallocate the vector and leave an earlier
  // span dangling, so take it after the last push.
  operator std::span<const ContentStylePair>() const { return pairs_; }

 private:
  std::deque<Value> values_;
  std::vector<ContentStylePair> pairs_;
};

inline Rc<ByteSource> read_font_fixture(const std::string& name) {
  // An absolute path names a system font (the fuzzers' broad faces).
  std::string path = name.starts_with('/') ? std::string() : support::test_dir("/fixtures/fonts/");
  path.append(name);
  std::ifstream in(path, std::ios::binary);
  // A failed expectation does not stop the function: an unopened file still goes on to yield an
  // empty byte source.
  EXPECT_TRUE(in) << "missing fixture: " << path;
  return byte_vector(
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// The family name and the cmap's coverage, read with HarfBuzz.
inline FontInfo font_info_of(const Rc<ByteSource>& bytes, std::string family) {
  // The blob borrows the bytes without copying them and has no destroy callback, so the source
  // must stay alive until the blob and face are released below.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->bytes().data()),
                                   static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(face, set);
  std::vector<CodePointRange> ranges;
  // Both ends start at the invalid marker so that the walk begins at the first range. Ranges are
  // inclusive: code points 0x41, 0x42 and 0x61 give {0x41, 0x42} and {0x61, 0x61}.
  hb_codepoint_t first = HB_SET_VALUE_INVALID, last = HB_SET_VALUE_INVALID;
  while (hb_set_next_range(set, &first, &last)) ranges.push_back({first, last});
  hb_set_destroy(set);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  FontInfo info;
  // The family is the caller's label, so a test picks the name a font answers to, whatever the
  // file itself says.
  info.family = std::move(family);
  info.coverage = Coverage::from_ranges(std::move(ranges));
  return info;
}

// A world with the named fixture fonts, each as its own family.
class FontWorld : public World {
 public:
  struct Face {
    const char* file;
    const char* family;
  };
  explicit FontWorld(std::vector<Face> faces) {
    std::vector<FontInfo> infos;
    for (const Face& f : faces) {
      Rc<ByteSource> bytes = read_font_fixture(f.file);
      FontInfo info = font_info_of(bytes, f.family);
      // infos and fonts_ are filled in step, so position i in both describes the same face; keep
      // the two pushes together.
      infos.push_back(info);
      fonts_.push_back(*Font::load(bytes, 0, info));
    }
    book_ = FontBook::build(std::move(infos));
  }
  // Every file lookup fails with NotFound, so layouts run in this world must not depend on reading
  // sources.
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t index) const override {
    if (index >= fonts_.size()) return std::nullopt;
    return fonts_[index];
  }

 private:
  Rc<const FontBook> book_;
  std::vector<Font> fonts_;
};

// Built on first use, shared by later callers and deliberately not deleted, so the reference stays
// valid even while other statics are being destroyed at exit.
inline const FontWorld& standard_world() {
  static const FontWorld* w = new FontWorld({{"test-latin.ttf", "Test Latin"},
                                             {"test-no-eacute.ttf", "Test No Eacute"},
                                             {"test-cjk.ttf", "Test CJK"},
                                             {"LiberationSerif-Regular.ttf", "Liberation Serif"}});
  return *w;
}

// The context points at this object's own tracked members, so a copied or moved Engine would carry
// pointers to the old one; keep it in place while the context is in use.
struct Engine {
  explicit Engine(const World& world = standard_world())
      : tracked_world(world), tracked_sink(sink) {
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
  }
  // Declared ahead of tracked_sink because members are initialized in declaration order and the
  // wrapper is built from it.
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world;
  utils::TrackedMut<DiagnosticSink> tracked_sink;
  EngineContext engine;
};

// One style list of text properties.
class TextStyles {
 public:
  template <class T>
  TextStyles& with(uint8_t field, T value) {
    list_.push_back(Style(text_property(field, std::move(value))));
    return *this;
  }
  TextStyles& with_style(Style s) {
    list_.push_back(std::move(s));
    return *this;
  }
  TextStyles& font(std::initializer_list<const char*> families) {
    FontList list;
    for (const char* f : families) {
      std::string lower(f);
      // The cast to unsigned char is required: std::tolower is undefined for negative values,
      // which bytes above 0x7F are where char is signed.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      list.push_back(FontFamily{Str(lower), std::nullopt});
    }
    return with(text_field::kFont, list);
  }
  TextStyles& size_pt(double pt) { return with(text_field::kSize, TextSize{Length::pt(pt)}); }
  TextStyles& no_fallback() { return with(text_field::kFallback, false); }
  const Styles& list() const { return list_; }
  StyleChain chain() const { return StyleChain(list_); }

 private:
  Styles list_;
};

// Copies at most three bytes and stops early at the terminator: "en" gives length 2, and an empty
// code gives length 0.
inline Lang lang_of(const char* code) {
  Lang l;
  l.len = 0;
  for (size_t i = 0; code[i] && i < 3; ++i) l.code[l.len++] = code[i];
  return l;
}
// Takes the first two bytes unchanged, so the code must have two characters.
inline Region region_of(const char* code) { return Region{{code[0], code[1]}}; }

}  // namespace orvel::layout::testing
