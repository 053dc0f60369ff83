/*
 * Runs the PDF writer on small documents and checks the result as raw bytes, as facts read back by
 * inspect_pdf, through qpdf, or as the error that finish() returns. Most tests follow one order:
 * start_page, drawing on the returned Surface with pushes and pops balanced, finish_page,
 * document-wide data such as metadata and outline, then finish. Drawing calls report nothing
 * themselves, so problems surface only in the result of finish(). Tests that look for content
 * operators ask for pretty output, which is left uncompressed and can be searched as text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvel-pdf/document.h"
#include "orvel-pdf/objects.h"
#include "pdf_tools.h"

namespace orvel::pdf {
namespace {

using testing::inspect_pdf;
using testing::qpdf_check;
using testing::write_test_pdf;

// The defaults give a compact PDF 1.7 file with no standard to validate against, so a test names
// only what it varies.
WriterSettings settings(PdfStandards standards = {}, PdfVersion version = PdfVersion::Pdf17,
                        bool pretty = false, unsigned jobs = 0) {
  WriterSettings s;
  s.standards = standards;
  s.version = version;
  s.pretty = pretty;
  s.jobs = jobs;
  return s;
}

PdfDate date(std::uint16_t year, std::uint8_t month, std::uint8_t day) {
  PdfDate d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

// Uses EXPECT because ASSERT cannot return from a function with a result. On failure the error
// kind is printed as its number and the caller goes on with an empty string, so its later checks
// fail too.
std::string finish_ok(PdfDocument& doc) {
  auto r = doc.finish();
  EXPECT_TRUE(r.ok()) << (r.ok() ? 0 : static_cast<int>(r.error().kind));
  return r.ok() ? std::move(r).value() : std::string();
}

// Three pages with drawing, labels, destinations, an outline and metadata.
std::string sample(WriterSettings settings) {
  PdfDocument doc(settings);
  for (int i = 0; i < 3; ++i) {
    PageSettings ps;
    ps.width = 300;
    ps.height = 400;
    // Only the middle page has a trim box, so the read-back covers both a written box and "none".
    if (i == 1) ps.trim = Rect{10, 20, 290, 380};
    // The last value is the number the label shows: page 1 gets 1, read back as "i", and page 2
    // gets 2, read back as "ii". Page 0 stays unlabelled and reads back as ''.
    if (i > 0) ps.label = PageLabel{LabelStyle::LowerRoman, std::nullopt, static_cast<std::uint32_t>(i)};
    Surface s = doc.start_page(ps);
    s.push_transform(Transform{1, 0, 0, 1, 50, 60});
    s.set_fill(Color{Color::Rgb, {1, 0, 0.5f, 0}, 1, {}});
    Path p;
    p.rect(0, 0, 100.5f, 20);
    p.move_to(0, 30);
    p.cubic_to(10, 40, 20, 40, 30, 30);
    p.close();
    s.fill_path(p, FillRule::EvenOdd);
    s.pop();
    doc.finish_page();
  }
  // Registered out of alphabetical order on purpose of the read-back, which lists alpha before
  // zeta. Positions are page, x and y with y measured down from the top, so y 100 on a 400pt page
  // is written as 300.
  doc.register_named_destination("zeta", {2, 10, 100});
  doc.register_named_destination("alpha", {0, 0, 0});
  // The last number of each entry is its depth. Depths 0, 1, 0 put "One.One" under "One" and
  // return to the top level for "Two", hence two top-level items.
  doc.set_outline({{"One", {0, 0, 0}, 0}, {"One.One", {1, 0, 50}, 1}, {"Two", {2, 5, 10}, 0}});
  Metadata m;
  m.title = "Sür la mer";
  m.authors = {"A. Author", "B. Author"};
  m.creator = "Larkwell Studio";
  m.language = "fr";
  // The offset is -2 hours and 30 minutes, where the minutes carry no sign of their own: it must
  // come out as -02'30' in the info dictionary and -02:30 in XMP.
  m.date = PdfDate{2024, 5, 6, 7, 8, 9, -2, 30};
  doc.set_metadata(m);
  return finish_ok(doc);
}

TEST(PdfWriter, SampleDocumentChecksAndReadsBack) {
  std::string path = write_test_pdf("writer-sample.pdf", sample(settings()));
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(inspect_pdf(path),
            "page 0 media 0 0 300 400 trim none label ''\n"
            "page 1 media 0 0 300 400 trim 10 20 290 380 label 'i'\n"
            "page 2 media 0 0 300 400 trim none label 'ii'\n"
            "outline 2 top-level\n"
            "- One -> page 0 /XYZ 0 400\n"
            "  - One.One -> page 1 /XYZ 0 350\n"
            "- Two -> page 2 /XYZ 5 390\n"
            "dest alpha -> page 0 /XYZ 0 400\n"
            "dest zeta -> page 2 /XYZ 10 300\n"
            "info Title Sür la mer\n"
            "info Author A. Author, B. Author\n"
            "info Creator Larkwell Studio\n"
            "info CreationDate D:20240506070809-02'30'\n"
            "lang fr\n"
            "xmp dc:title Sür la mer\n"
            "xmp dc:creator A. Author, B. Author\n"
            "xmp dc:language fr\n"
            "xmp xmp:CreatorTool Larkwell Studio\n"
            "xmp xmp:CreateDate 2024-05-06T07:08:09-02:30\n");
}

TEST(PdfWriter, BytesDoNotDependOnJobsOrRuns) {
  // The same document is built with 1 job, 8 jobs and the default of 0, then once more with 1.
  // Anything that varied by run or by thread order, such as a clock time or a random identifier,
  // would break the equality.
  std::string one = sample(settings({}, PdfVersion::Pdf17, false, 1));
  EXPECT_EQ(one, sample(settings({}, PdfVersion::Pdf17, false, 8)));
  EXPECT_EQ(one, sample(settings()));
  EXPECT_EQ(one, sample(settings({}, PdfVersion::Pdf17, false, 1)));
}

TEST(PdfWriter, PrettyOutputIsUncompressedOneEntryPerLine) {
  std::string bytes = sample(settings({}, PdfVersion::Pdf17, true));
  EXPECT_EQ(bytes.find("/FlateDecode"), std::string::npos);
  // The first matrix flips the page so that y runs down from the top (y' = 400 - y). The pushed
  // translation follows inside its own q, which lets pop() undo it without losing the flip.
  EXPECT_NE(bytes.find("1 0 0 -1 0 400 cm\nq 1 0 0 1 50 60 cm\n1 0 0.5 rg\n"), std::string::npos);
  EXPECT_NE(bytes.find("<<\n  /Type /Catalog\n  /Pages 1 0 R\n"), std::string::npos);
  auto check = qpdf_check(write_test_pdf("writer-pretty.pdf", bytes));
  EXPECT_EQ(check.status, 0) << check.output;
}

// Clips, strokes, fill-and-stroke and tagged content runs, as the content
// stream says them; the file still passes qpdf.
TEST(PdfWriter, ClipsStrokesAndContentRuns) {
  PdfDocument doc(settings({}, PdfVersion::Pdf17, true));
  Surface s = doc.start_page({200, 100, std::nullopt, std::nullopt});
  Path square;
  square.rect(10, 10, 50, 50);
  s.push_clip(square, FillRule::EvenOdd);
  // The box is given from the top of the page but written from the bottom: y 0 to 20 on a 100pt
  // page becomes 80 to 100.
  s.start_artifact(library::ArtifactKind::Header, Rect{0, 0, 200, 20});
  Stroke stroke;
  stroke.color = Color{Color::Rgb, {0, 0, 1, 0}, 0.5f, {}};
  stroke.thickness = 2.5f;
  stroke.cap = LineCap::Round;
  stroke.join = LineJoin::Bevel;
  // A miter limit below 1 is not valid in PDF, so 0.5 is expected to be written as "1 M".
  stroke.miter_limit = 0.5f;
  stroke.dash = Dash{{3, 1}, 0.5f};
  s.set_stroke(stroke);
  s.clear_fill();
  Path line;
  line.move_to(0, 0);
  line.line_to(30, 40);
  s.draw_path(line);
  s.end_content_run();
  // Artifacts take no content id, so this first span gets MCID 0 although an artifact run came
  // before it.
  ContentId first = s.start_span(std::string("de-CH"));
  // The stroke set earlier is still in force, so the square is both filled and stroked (B*), and
  // its colour, width and dash are not written again.
  s.set_fill(Color{}, FillRule::EvenOdd);
  s.draw_path(square);
  s.end_content_run();
  ContentId second = s.start_span(std::nullopt);
  s.clear_stroke();
  s.clear_fill();
  s.draw_path(square);  // neither fill nor stroke: nothing
  s.end_content_run();
  // With neither a specific kind nor a box there is nothing to put in a property list, so the
  // short BMC form is expected instead of BDC.
  s.start_artifact(library::ArtifactKind::Other, std::nullopt);
  s.end_content_run();
  s.pop();
  doc.finish_page();
  EXPECT_EQ(first, (ContentId{0, 0}));
  EXPECT_EQ(second, (ContentId{0, 1}));
  std::string bytes = finish_ok(doc);
  EXPECT_NE(bytes.find("1 0 0 -1 0 100 cm\n"
                       "q\n10 10 50 50 re\nW* n\n"
                       "/Artifact <</Type /Pagination /Subtype /Header /BBox [0 80 200 100 ]>> BDC\n"
                       "0 0 1 RG\n/Gs0 gs\n2.5 w 1 J 2 j 1 M\n[3 1 ] 0.5 d\n"
                       "0 0 m\n30 40 l\nS\nEMC\n"
                       "/Span <</Lang (de-CH) /MCID 0>> BDC\n0 g\n/Gs1 gs\n10 10 50 50 re\nB*\nEMC\n"
                       "/Span <</MCID 1>> BDC\nEMC\n"
                       "/Artifact BMC\nEMC\nQ\n"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("/Gs0 <<\n      /Type /ExtGState\n      /CA 0.5"), std::string::npos) << bytes;
  auto check = qpdf_check(write_test_pdf("writer-content-runs.pdf", bytes));
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(PdfWriter, EmptyDocumentAndEmptyOutline) {
  PdfDocument doc(settings({}, PdfVersion::Pdf20));
  doc.start_page({3, 3, std::nullopt, std::nullopt});
  doc.finish_page();
  doc.set_outline({});
  std::string bytes = finish_ok(doc);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(bytes.rfind("%PDF-2.0\n", 0), 0u);
  EXPECT_EQ(bytes.find("/Info"), std::string::npos);  // XMP only in PDF 2.0
  EXPECT_NE(bytes.find("/Type /Outlines /Count 0"), std::string::npos);
  auto check = qpdf_check(write_test_pdf("writer-empty.pdf", bytes));
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(PdfWriter, DeepOutlineWritesWithoutRecursion) {
  PdfDocument doc(settings());
  doc.start_page({100, 100, std::nullopt, std::nullopt});
  doc.finish_page();
  constexpr std::size_t kDepth = 200000;
  std::vector<OutlineEntry> outline;
  // Each entry is one level deeper than the one before, forming a single chain of 200000 items. A
  // writer that recursed per level would need as many nested calls and could exhaust the stack.
  // The first item has the other 199999 below it.
  for (std::size_t i = 0; i < kDepth; ++i) outline.push_back({"h", {0, 0, 0}, i});
  doc.set_outline(std::move(outline));
  std::string bytes = finish_ok(doc);
  EXPECT_NE(bytes.find("/Type /Outlines /First"), std::string::npos);
  EXPECT_NE(bytes.find("/Count 199999"), std::string::npos);  // the first item's descendants
}

TEST(PdfWriter, NamesStringsAndTextAreEscaped) {
  std::string out;
  Objects objects(false);
  Ref r = objects.alloc();
  {
    Array a = objects.object(r).array();
    // The explicit length of 9 keeps the trailing NUL, which a plain literal would drop. The
    // expected name has no trace of it, while space, #, / and the parentheses become # and two hex
    // digits, as in #20 for a space.
    a.push().name(std::string("A B#/(x)\0", 9));
    a.push().string("(a\\b)\n\x01");
    // Text outside ASCII is expected as UTF-16BE in hex: the byte order mark FEFF, then 00E9 for
    // é.
    a.push().text("é");
    a.push().name("");
  }
  std::string bytes = objects.finish("1.7", {r, {}, {}}, 1);
  EXPECT_NE(bytes.find("[/A#20B#23#2F#28x#29 (\\(a\\\\b\\)\\n\\001) <FEFF00E9> /]"), std::string::npos);
}

TEST(PdfWriter, NonFiniteNumberFailsTheDocument) {
  PdfDocument doc(settings());
  Surface s = doc.start_page({100, 100, std::nullopt, std::nullopt});
  // Infinity has no PDF notation. The push itself reports nothing, and the page is still popped
  // and finished normally before finish() returns the error.
  s.push_transform(Transform{std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0});
  s.pop();
  doc.finish_page();
  auto r = doc.finish();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, WriterErrorKind::NonFiniteNumber);
  EXPECT_EQ(r.error().text, "non-finite number in PDF output");
}

TEST(PdfWriter, DuplicateNamedDestinationFails) {
  PdfDocument doc(settings());
  doc.start_page({100, 100, std::nullopt, std::nullopt});
  doc.finish_page();
  doc.register_named_destination("a", {0, 0, 0});
  doc.register_named_destination("a", {0, 1, 1});
  auto r = doc.finish();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, WriterErrorKind::DuplicateDestination);
}

TEST(PdfWriter, Pdf14LimitsWithoutStandard) {
  auto with_real = [](PdfVersion v) {
    PdfDocument doc(settings({}, v));
    Surface s = doc.start_page({100, 100, std::nullopt, std::nullopt});
    Path p;
    // 40000 is above 32767, the largest real number PDF 1.4 provides for. The version alone
    // triggers the limit here, as no standard is set, and the same path passes under 1.5.
    p.move_to(40000, 0);
    s.fill_path(p, FillRule::NonZero);
    doc.finish_page();
    return doc.finish();
  };
  auto r = with_real(PdfVersion::Pdf14);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, WriterErrorKind::Limit);
  EXPECT_EQ(r.error().limit, kLimitReal);
  EXPECT_TRUE(with_real(PdfVersion::Pdf15).ok());
}

// A PDF/A file: output intent, XMP identification, validation findings.
TEST(PdfWriter, PdfAOutputIntentAndIdentification) {
  PdfDocument doc(settings({true, PdfAStandard::A2b}));
  doc.start_page({100, 100, std::nullopt, std::nullopt});
  doc.finish_page();
  doc.set_outline({});
  Metadata m;
  m.title = "T";
  m.language = "en";
  m.date = date(2020, 1, 2);
  doc.set_metadata(m);
  auto r = doc.finish();
  // PDF/UA-1 wants tags, which are not written yet: the one finding.
  ASSERT_FALSE(r.ok());
  ASSERT_EQ(r.error().kind, WriterErrorKind::Validation);
  ASSERT_EQ(r.error().errors.size(), 1u);
  EXPECT_EQ(r.error().errors[0].kind, ValidationKind::MissingTags);
  // Both PDF/UA-1 and PDF/A-2b were requested, but the finding names only the standard that raised
  // it.
  EXPECT_EQ(r.error().errors[0].standards, (PdfStandards{true, std::nullopt}));

  // The same metadata without PDF/UA-1 must finish without findings, which shows that the missing
  // tags were the only obstacle.
  PdfDocument ok(settings({false, PdfAStandard::A2b}));
  ok.start_page({100, 100, std::nullopt, std::nullopt});
  ok.finish_page();
  ok.set_metadata(m);
  std::string path = write_test_pdf("writer-pdfa.pdf", finish_ok(ok));
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  std::string facts = inspect_pdf(path);
  EXPECT_NE(facts.find("xmp pdfaid:part 2\nxmp pdfaid:conformance B\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("output intent /GTS_PDFA1 icc"), std::string::npos) << facts;
  EXPECT_EQ(sample(settings({false, PdfAStandard::A2b})), sample(settings({false, PdfAStandard::A2b})));
}

TEST(PdfWriter, ValidationFindsWhatTheStandardsForbid) {
  auto run = [](PdfStandards standards, bool dated) {
    PdfDocument doc(settings(standards));
    Surface s = doc.start_page({100, 100, std::nullopt, std::nullopt});
    // The location is set only around set_fill, so a finding caused by that colour can be traced
    // to 0x1234. Nothing is painted afterwards: setting the fill is enough to raise the CMYK and
    // transparency findings.
    s.set_location(0x1234);
    s.set_fill(Color{Color::Cmyk, {0, 0, 0, 1}, 0.5f, {}});
    s.reset_location();
    // PDF/A allows 28 nested graphics states, so 29 pushes go just past the limit.
    for (int i = 0; i < 29; ++i) s.push_transform({});
    for (int i = 0; i < 29; ++i) s.pop();
    doc.finish_page();
    Metadata m;
    if (dated) m.date = date(2020, 1, 1);
    doc.set_metadata(m);
    return doc.finish();
  };
  auto r = run({false, PdfAStandard::A1b}, false);
  ASSERT_FALSE(r.ok());
  std::vector<ValidationKind> kinds;
  for (const auto& e : r.error().errors) kinds.push_back(e.kind);
  // The comparison is exact, order included, and the order is not that of the calls: nesting comes
  // first although the fill was set before the pushes. The span check below relies on transparency
  // being last.
  EXPECT_EQ(kinds, (std::vector<ValidationKind>{ValidationKind::NestingTooDeep, ValidationKind::MissingCmykProfile,
                                                ValidationKind::MissingDate, ValidationKind::Transparency}));
  EXPECT_EQ(r.error().errors.back().span, 0x1234u);
  // PDF/A-2 allows transparency; dated, only nesting and CMYK remain.
  r = run({false, PdfAStandard::A2u}, true);
  ASSERT_FALSE(r.ok());
  // Of the four findings above, the date is now supplied and transparency is allowed, which leaves
  // two.
  EXPECT_EQ(r.error().errors.size(), 2u);
  // No standard: nothing is validated.
  EXPECT_TRUE(run({}, false).ok());
}

}  // namespace
}  // namespace orvel::pdf
