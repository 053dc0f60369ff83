/*
 * Reads pages of fixture PDFs and attaches loose files, then judges the finished document by its
 * bytes and by what outside tools such as qpdf, pdftotext and pdfdetach make of it. A page is read
 * first, added to the document for an id, and drawn by that id. A bad embedded page is expected to
 * pass all those steps and to show up as the error of finish(). The MIME type and compression
 * checks need no document and run on plain strings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "count.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/embed_attachments.h"
#include "orvel-pdf/embedded_pdf.h"
#include "pdf_tools.h"
#include "support/test_paths.h"

namespace orvel::pdf {
namespace {

// Binary mode keeps the bytes as they are on disk. A missing file marks the test as failed but
// does not stop it: the result is then an empty string.
std::string pdf_fixture(const std::string& name) {
  std::string path = support::test_dir("/../../orvel-library/tests/fixtures/pdf/") + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing fixture " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The index counts from zero. The span points into a local string that is gone after the return,
// so the tests rely on the page not referring to it. A read error is reported with its text and
// gives null, which a caller must check before it looks inside the page.
std::shared_ptr<const EmbeddedPdfPage> embedded_page(const std::string& file, std::uint64_t index) {
  std::string bytes = pdf_fixture(file);
  auto page = read_embedded_pdf_page(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), index);
  EXPECT_TRUE(page) << (page ? "" : page.error());
  return page ? *page : nullptr;
}

using testing::count;

TEST(EmbeddedPdfPages, DrawnScaledIntoTheirBoxAndCopiedOnce) {
  WriterSettings settings;
  settings.pretty = true;  // readable, so the form XObjects can be counted
  PdfDocument doc(settings);
  auto second = embedded_page("three.pdf", 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->page_count, 3u);
  // The width of 200 fixes the scales below: 400 / 200 = 2 for the first drawing.
  EXPECT_EQ(second->view[2] - second->view[0], 200.0f);
  Surface page = doc.start_page({400, 400, {}, {}});
  std::uint32_t id = doc.add_pdf_page(second);
  // Adding the same page again must hand back the first id, which is what keeps the copy single.
  EXPECT_EQ(doc.add_pdf_page(second), id);
  // With a scale of 2 and the y axis flipped, the page's y 0 lands at 200, the bottom of the box,
  // and its y 100 lands at 200 - 2 * 100 = 0, the top.
  page.draw_pdf_page(id, 400, 200);
  // Moves the second drawing to y 250, clear of the first box, which ends at 200.
  page.push_transform({1, 0, 0, 1, 0, 250});
  page.draw_pdf_page(id, 100, 50);
  page.pop();
  doc.finish_page();
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  // Two drawings, one form: both refer to the same object.
  EXPECT_EQ(count(*bytes, "/Subtype /Form"), 1u);
  // Twice the page's width across the box, flipped into the top-down space.
  EXPECT_NE(bytes->find("q 2 0 0 -2 0 200 cm\n/Fm0 Do\nQ"), std::string::npos);
  std::string path = testing::write_test_pdf("embedded_page.pdf", *bytes);
  EXPECT_EQ(testing::qpdf_check(path).status, 0) << testing::qpdf_check(path).output;
  testing::ToolRun text = testing::run_tool("pdftotext " + path + " -");
  // Index 1 is the fixture's second page, and its text must come out once for each drawing.
  EXPECT_EQ(count(text.output, "Embedded page 2"), 2u) << text.output;
}

// The view is given as two corners, x in elements 0 and 2 and y in 1 and 3. The expected size is
// landscape, 792 by 612, so code that scales by the view needs no rotation of its own.
TEST(EmbeddedPdfPages, RotatedPagesShowTheirTurnedBox) {
  auto rotated = embedded_page("rotated.pdf", 0);
  ASSERT_TRUE(rotated);
  EXPECT_EQ(rotated->view[2] - rotated->view[0], 792.0f);
  EXPECT_EQ(rotated->view[3] - rotated->view[1], 612.0f);
}

// Reading, adding and drawing go through without an error here; the failure is kept until finish()
// and carries the place of the drawing.
TEST(EmbeddedPdfPages, LaterVersionsAndMissingPagesFailTheFinish) {
  struct Case {
    const char* file;
    std::uint64_t index;
    bool version;
  };
  // Index 3 is one past the end of a file with three pages.
  for (const Case& c : {Case{"version2.pdf", 0, true}, Case{"three.pdf", 3, false}}) {
    SCOPED_TRACE(c.file);
    PdfDocument doc(WriterSettings{});
    Surface page = doc.start_page({100, 100, {}, {}});
    // The location is set around the drawing and reset before finish(), so the 42 in the error
    // must have been noted while it was still current.
    page.set_location(42);
    page.draw_pdf_page(doc.add_pdf_page(embedded_page(c.file, c.index)), 50, 50);
    page.reset_location();
    doc.finish_page();
    auto bytes = doc.finish();
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().kind, WriterErrorKind::EmbeddedPdf);
    EXPECT_EQ(bytes.error().embedded_version, c.version);
    EXPECT_EQ(bytes.error().span, std::optional<std::uint64_t>(42));
    if (c.version) {
      EXPECT_EQ(bytes.error().embedded_pdf_version, PdfVersion::Pdf20);
    }
  }
  // The same file in a PDF 2.0 document is fine.
  WriterSettings v2;
  v2.version = PdfVersion::Pdf20;
  PdfDocument doc(v2);
  Surface page = doc.start_page({100, 100, {}, {}});
  page.draw_pdf_page(doc.add_pdf_page(embedded_page("version2.pdf", 0)), 50, 50);
  doc.finish_page();
  EXPECT_TRUE(doc.finish().ok());
}

// Either outcome is accepted, a page without objects or an error with a text, as long as broken
// and empty input comes back in an orderly way.
TEST(EmbeddedPdfPages, ArbitraryBytesGiveAnErrorText) {
  for (std::string text : {std::string("%PDF-1.7\n1 0 obj << >> endobj"), std::string("not a pdf"), std::string()}) {
    auto page = read_embedded_pdf_page(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0);
    if (page) {
      EXPECT_TRUE((*page)->objects.empty());
    } else {
      EXPECT_FALSE(page.error().empty());
    }
  }
}

TEST(Attachments, MimeTypesAreTypeSlashSubtype) {
  for (const char* valid : {"text/csv", "application/vnd.ms-excel", "application/epub+zip", "image/svg+xml"})
    EXPECT_TRUE(validate_mime_type(valid)) << valid;
  // One slash with something on both sides is required; a second slash, a space or a byte outside
  // ASCII is refused.
  for (const char* invalid : {"textcsv", "/csv", "text/", "text/csv/x", "text/c sv", "text/\xC3\xA9t\xC3\xA9", ""})
    EXPECT_FALSE(validate_mime_type(invalid)) << invalid;
}

TEST(Attachments, CompressedFormatsAreSniffedInTableOrder) {
  auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // A ZIP local header has 30 bytes before the file name: 4 of signature and 26 more. They are
  // zero here, the name length too, so the ZIP cases can be told apart only by the bytes from
  // offset 30 on.
  std::string local_header("PK\x03\x04", 4);
  local_header += std::string(26, '\0');
  struct Case {
    std::string data;
    bool precompressed;
  };
  // The book and Word cases share the signature of the first one and still expect false, so the
  // narrower match has to win over plain ZIP. Where zero bytes matter the length is given, as a
  // plain literal ends at the first one. Some literals are split because a hex escape would
  // swallow a following letter such as the f of ftyp.
  const Case cases[] = {
      {local_header + "data.csv", true},                         // a ZIP archive
      {local_header + "mimetypeapplication/epub+zip", false},    // a book
      {local_header + "[Content_Types].xml", false},             // a Word file
      {local_header + "mimetypeapplication/vnd.oasis.opendocument.text", false},
      {std::string("\x1F\x8B\x08\0", 4), true},                  // gzip
      {"OggS\0\x02", true},
      {std::string("\0\0\0\x18" "ftypisom", 12), true},          // MP4
      {"ID3\x04", true},                                         // MP3 with a tag
      {"\xFF\xFB\x90", true},                                     // MP3 frame sync
      {"\xFF\xF1\x50", true},                                     // AAC
      {std::string("\0\0\0\x20" "ftypM4A ", 12), true},          // M4A
      {std::string("\xFD" "7zXZ\0\0", 7), true},                  // xz
      {"\x28\xB5\x2F\xFD\x04", true},                             // zstd
      {"\x1A\x45\xDF\xA3\x01\x42\x82\x84webm", true},            // WebM
      {"FLV\x01\x05", true},
      {"\xFF\xD8\xFF\xE0", false},                               // JPEG: not in the table
      {"a,b,c\n1,2,3\n", false},                                 // CSV
      {"%PDF-1.7", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sniff_precompressed(bytes(c.data)), c.precompressed) << c.data;
}

TEST(Attachments, FilesAreListedWithTheirTypesAndRelationships) {
  WriterSettings settings;
  settings.version = PdfVersion::Pdf20;
  PdfDocument doc(settings);
  doc.start_page({100, 100, {}, {}});
  doc.finish_page();
  EmbeddedFile csv;
  csv.name = "data/readings.csv";
  csv.data = "a,b\n1,2\n";
  csv.mime_type = "text/csv";
  csv.description = "Readings";
  csv.relationship = EmbeddedFile::Data;
  csv.modified = PdfDate{2026, 12, 17, 10, 0, 0, 0, 0};
  EmbeddedFile zip;
  zip.name = "bundle.zip";
  // An end record alone, 4 + 18 = 22 bytes, is the smallest valid ZIP archive.
  zip.data = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip.compress = false;
  EXPECT_TRUE(doc.embed_file(csv));
  EXPECT_TRUE(doc.embed_file(zip));
  // A name already taken is refused, and the document must still finish with the two files it has.
  EXPECT_FALSE(doc.embed_file(csv));
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  std::string path = testing::write_test_pdf("attachments.pdf", *bytes);
  EXPECT_EQ(testing::qpdf_check(path).status, 0) << testing::qpdf_check(path).output;
  testing::ToolRun list = testing::run_tool("pdfdetach -list " + path);
  EXPECT_NE(list.output.find("2 embedded files"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("data/readings.csv"), std::string::npos) << list.output;
  // The listing is in name order, not in the order of adding. The 8 bytes of the CSV are two lines
  // of 4, and fields left unset on the archive read as none, undated or Unspecified.
  testing::ToolRun files = testing::run_tool(
      "/usr/bin/python3 " + support::test_dir("/scripts/list_attachments.py") + " " + path);
  ASSERT_EQ(files.status, 0) << files.output;
  EXPECT_EQ(files.output,
            "bundle.zip none /Unspecified none undated size=22 bytes=22 desc=none\n"
            "data/readings.csv /text/csv /Data /FlateDecode dated size=8 bytes=8 desc=Readings\n"
            "af 2\n");
}

}  // namespace
}  // namespace orvel::pdf
