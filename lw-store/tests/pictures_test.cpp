/*
 * Adds pictures to a book's assets folder and reads them back, on disk. The stored name is made by
 * add_picture, with an ending that follows the bytes, and read_picture_file accepts only names of
 * that form. The refusals are checked by the sentence the user sees, or by the error's subject
 * where the failing step matters.
 */
#include "lw-store/pictures.h"

#include <gtest/gtest.h>

#include <set>

#include "lw-json/json.h"
#include "lw-store/write_atomic.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using lw::store::testing::BookTest;
using lw::store::testing::read_text;
using lw::store::testing::sentence;
using lw::store::testing::write_text;

const std::string kPng("\x89PNG\r\n\x1a\n", 8);
// The length is given because the data contains NULs, at which a plain literal would end.
const std::string kJpeg("\xFF\xD8\xFF\x00\x00", 5);

using Pictures = BookTest;

TEST_F(Pictures, AddingKeepsTheBytesUnderANewName) {
  std::filesystem::remove_all(dir() / "assets");  // made again when missing
  auto jpg = add_picture(dir(), kJpeg);           // e.g. a file the user called photo.png
  ASSERT_TRUE(jpg.ok());
  EXPECT_TRUE(is_picture_name(*jpg));
  EXPECT_TRUE(jpg->ends_with(".jpg"));
  EXPECT_EQ(read_text(dir() / "assets" / *jpg), kJpeg);
  EXPECT_EQ(read_picture_file(dir(), *jpg).value(), kJpeg);

  std::set<std::string> names;
  // The same bytes added twice get two names, so one picture never replaces the other.
  for (int i = 0; i < 2; ++i) names.insert(add_picture(dir(), kPng).value());
  EXPECT_EQ(names.size(), 2u);
  // "img-", 16 hex digits and the dot take 21 characters, so the ending starts at index 21.
  EXPECT_EQ(add_picture(dir(), "GIF89a").value().substr(21), "gif");
  EXPECT_EQ(add_picture(dir(), std::string_view("RIFF\0\0\0\0WEBPVP8 ", 16)).value().substr(21),
            "webp");
}

TEST_F(Pictures, SizeLimit) {
  std::string big = kPng;
  // Zeros after the signature are enough, as the rest of the picture isn't decoded. A picture of
  // exactly the limit is accepted; one more byte is refused.
  big.resize(kMaxPictureBytes, '\0');
  auto at_limit = add_picture(dir(), big);
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(std::filesystem::file_size(dir() / "assets" / *at_limit), kMaxPictureBytes);
  big.push_back('\0');
  EXPECT_EQ(sentence(add_picture(dir(), big)),
            "That picture is bigger than 25 MB. Try a smaller or more compressed version.");
}

TEST_F(Pictures, Refusals) {
  // Empty data gets its own sentence instead of the one for unknown types.
  EXPECT_EQ(sentence(add_picture(dir(), "")), "That picture file is empty.");
  const std::string unknown =
      "Larkwell Studio can use PNG, JPEG, GIF and WebP pictures. That file is none of those.";
  EXPECT_EQ(sentence(add_picture(dir(), kPng.substr(0, 7))), unknown);
  EXPECT_EQ(sentence(add_picture(dir(), std::string_view("RIFF\0\0\0\0WEB", 11))), unknown);
  EXPECT_EQ(sentence(add_picture(dir(), "<svg/>")), unknown);

  for (std::string bad :
       {"../project.json", "img-0123456789ABCDEF.png", "img-0123456789abcdef.svg"}) {
    EXPECT_EQ(sentence(read_picture_file(dir(), bad)), "That isn't one of this book's pictures.");
  }
  // The name has the right form, so this gets past the name check and fails only because the file
  // isn't there.
  auto missing = read_picture_file(dir(), "img-0123456789abcdef.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(sentence(missing),
            "A file your book needs is missing (reading a picture). If you moved or renamed the "
            "book's folder, open it from its new place.");
  // An empty file on disk reads back as empty data, not as an error; the check for emptiness
  // applies to adding.
  write_text(dir() / "assets" / "img-0123456789abcdef.gif", "");
  EXPECT_EQ(read_picture_file(dir(), "img-0123456789abcdef.gif").value(), "");

  std::filesystem::remove_all(dir() / "assets");
  // A plain file named assets stops the folder from being made, so the error names that step and
  // not the saving.
  write_text(dir() / "assets", "in the way");
  auto blocked = add_picture(dir(), kPng);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().subject, "creating the pictures folder");
}

TEST_F(Pictures, AFailedWriteLeavesNoPicture) {
  // The hook runs at each step of a write: returning EIO makes that step fail, 0 lets it go on.
  set_write_atomic_hooks_for_testing({[](WriteStep step, const std::filesystem::path&) {
                                        return step == WriteStep::Write ? EIO : 0;
                                      },
                                      {}});
  auto r = add_picture(dir(), kPng);
  // Cleared before the assertions, because a failed ASSERT returns at once and would leave the
  // hook set for later tests.
  set_write_atomic_hooks_for_testing({});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().subject, "saving the picture");
  // The folder must be quite empty, so a leftover temporary file would fail here too.
  EXPECT_TRUE(std::filesystem::is_empty(dir() / "assets"));
}

}  // namespace
