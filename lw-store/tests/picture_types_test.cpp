/*
 * Checks that a picture's type is read from its first bytes, and that only names of one strict
 * form pass as picture names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lw-store/picture_types.h"

namespace {

using namespace lw::store;

TEST(PictureTypes, SignaturesAtTheirShortestLengths) {
  struct Case {
    std::string bytes;
    std::optional<std::string_view> ext;
  };
  // The complete PNG signature is eight bytes; one byte fewer must not match.
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  const std::vector<Case> cases = {
      {png, "png"},
      {png.substr(0, 7), std::nullopt},
      {std::string("\xFF\xD8\xFF", 3), "jpg"},
      {std::string("\xFF\xD8\xFF\x00\x00", 5), "jpg"},
      {std::string("\xFF\xD8", 2), std::nullopt},
      {"GIF87a", "gif"},
      {"GIF89a", "gif"},
      {"GIF88a", std::nullopt},
      {"GIF89", std::nullopt},
      {"RIFF\x01\x02\x03\x04WEBP", "webp"},
      {"RIFF\x01\x02\x03\x04WEB", std::nullopt},  // 11 bytes
      {"RIFF\x01\x02\x03\x04WAVE", std::nullopt},
      {"", std::nullopt},
      {"<svg xmlns=", std::nullopt},
  };
  // Prints the length on failure, since the bytes themselves are mostly unprintable.
  for (const auto& c : cases) EXPECT_EQ(sniff_picture_type(c.bytes), c.ext) << c.bytes.size();
}

TEST(PictureTypes, PictureNames) {
  EXPECT_TRUE(is_picture_name("img-0123456789abcdef.png"));
  EXPECT_TRUE(is_picture_name("img-3f9a0c1b2d4e5f60.webp"));
  EXPECT_TRUE(is_picture_name("img-0000000000000000.jpg"));
  EXPECT_TRUE(is_picture_name("img-ffffffffffffffff.gif"));
  // Each name breaks the form "img-", 16 lowercase hex digits, a dot and png, jpg, webp or gif.
  // Since the whole name must match, folders, "..", and added endings are refused as well.
  for (std::string bad :
       {"IMG-0123456789abcdef.png", "img-0123456789ABCDEF.png", "img-0123456789abcdef.jpeg",
        "img-0123456789abcdef.png.bak", "assets/img-0123456789abcdef.png", "../project.json",
        "img-0123456789abcdef.svg", "img-0123456789abcde.png", "img-0123456789abcdef0.png",
        "img-0123456789abcdef", "img-0123456789abcdef.", "img-01234567.9abcdef.png",
        "img-0123456789abcdeg.png", ""}) {
    EXPECT_FALSE(is_picture_name(bad)) << bad;
  }
}

}  // namespace
