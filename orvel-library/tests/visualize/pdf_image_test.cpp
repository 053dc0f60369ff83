/*
 * Loads PDF fixtures and checks the picture made from one page: its size, its index and whether
 * there is one. File bytes go through a cached document load and then a cached lookup by
 * zero-based page index. The size rule is also tested directly on handmade page boxes, without a
 * file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "orvel-library/visualize/image/pdf_image.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

// A missing fixture fails the test but does not stop it, and an empty byte source is returned.
Rc<ByteSource> pdf_image_fixture(const std::string& name) {
  // Appended in place: GCC 12 takes a chain of + on strings for an
  // out-of-bounds copy at -O1.
  std::string path = support::test_dir();
  path += "/fixtures/pdf/";
  path += name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  return byte_vector(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// A failed load is recorded here with the file's name and gives a null handle.
Rc<PdfDocument> loaded(const std::string& name) {
  PdfLoadResult doc = load_pdf_document_cached(pdf_image_fixture(name));
  EXPECT_TRUE(doc) << name;
  return doc ? *doc : Rc<PdfDocument>();
}

TEST(PdfPictures, PagesMeasureTheirVisibleBoxTurnedByTheirRotation) {
  struct Case {
    const char* file;
    float width, height;
  };
  const Case cases[] = {
      {"one.pdf", 200, 100},
      {"cropped.pdf", 612, 792},   // the crop box inside a larger media box
      {"rotated.pdf", 792, 612},   // the same, a quarter turn
      {"disjoint.pdf", 595.27557f, 841.88977f},  // nothing visible: A4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Rc<PdfDocument> doc = loaded(c.file);
    ASSERT_TRUE(doc);
    Rc<PdfImage> page = pdf_page_image_cached(doc, 0);
    ASSERT_TRUE(page);
    // The comparison is exact, so the A4 fallback must match as a float: 210 mm / 25.4 * 72 =
    // 595.27557 points.
    EXPECT_EQ(page->width, c.width);
    EXPECT_EQ(page->height, c.height);
  }
  // The page keeps its rotation in degrees, while the picture's width and height already include
  // it. Turning them again would swap them back.
  EXPECT_EQ(loaded("rotated.pdf")->pages[0].rotation, 90u);
}

TEST(PdfPictures, PageIndexesPastTheEndHaveNoPicture) {
  Rc<PdfDocument> three = loaded("three.pdf");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->pages.size(), 3u);
  Rc<PdfImage> third = pdf_page_image_cached(three, 2);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->page_index, 2u);
  // Asking twice gives the same object, not an equal copy.
  EXPECT_EQ(pdf_page_image_cached(three, 2).get(), third.get());
  // Index 3 equals the page count and is the first one past the end. It gives a null picture.
  EXPECT_FALSE(pdf_page_image_cached(three, 3));
}

TEST(PdfPictures, EncryptedAndBrokenFilesFailApart) {
  PdfLoadResult encrypted = load_pdf_document_cached(pdf_image_fixture("encrypted.pdf"));
  ASSERT_FALSE(encrypted);
  // Its user password is empty: it is refused all the same.
  EXPECT_EQ(encrypted.error(), PdfLoadFailure::Encrypted);
  // A header with nothing behind it, and no bytes at all: both count as malformed.
  for (std::string text : {std::string("%PDF-1.7 nothing follows"), std::string()}) {
    PdfLoadResult broken = load_pdf_document(byte_vector(std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), PdfLoadFailure::Malformed);
  }
  // Optional content does not stop a document from loading; it is noted as a flag.
  EXPECT_TRUE(loaded("optional_content.pdf")->optional_content);
  EXPECT_FALSE(loaded("one.pdf")->optional_content);
}

TEST(PdfPictures, PageSizeRuleForMissingAndTinyBoxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The boxes are the media box and then the crop box, with NaN for a missing one. Without a crop
  // box the media box gives the size.
  PdfDocument::Page no_crop{{0, 0, 300, 400}, {nan, nan, nan, nan}, 0};
  EXPECT_EQ(pdf_page_size(no_crop).width, 300.0f);
  EXPECT_EQ(pdf_page_size(no_crop).height, 400.0f);
  // The width of 0.5 is raised to 1, giving 1 by 400, and the turn by 270 degrees swaps that to
  // 400 by 1.
  PdfDocument::Page thin{{0, 0, 0.5, 400}, {0, 0, 0.5, 400}, 270};
  EXPECT_EQ(pdf_page_size(thin).width, 400.0f);  // at least 1 point, then turned
  EXPECT_EQ(pdf_page_size(thin).height, 1.0f);
  PdfDocument::Page none{{nan, nan, nan, nan}, {nan, nan, nan, nan}, 0};
  EXPECT_EQ(pdf_page_size(none).width, 595.27557f);
}

}  // namespace
}  // namespace orvel::library
