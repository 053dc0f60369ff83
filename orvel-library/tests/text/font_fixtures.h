// The font files the text tests read, from tests/fixtures/fonts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "orvel-library/text/font.h"
#include "support/test_paths.h"

namespace orvel::library {

inline Rc<ByteSource> read_fixture_bytes(const std::string& name) {
  // Appended in place: GCC 12 misreads a chain of string + as writing past
  // a temporary's inline buffer (-Warray-bounds).
  std::string path = support::test_dir();
  path.append("/fixtures/fonts/").append(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture: " << path;
  return byte_vector(
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

inline Font load_fixture_font(const std::string& name, FontInfo info = {}) {
  std::optional<Font> font = Font::load(read_fixture_bytes(name), 0, std::move(info));
  support::expect(font.has_value(), "fixture font loads");
  return *font;
}

}  // namespace orvel::library
