/*
 * Checks the wording, span and hints of the diagnostics made from validation errors and writer
 * errors, text for text. Each test builds an error, hands it over with a Context that knows one
 * font name and one image, and compares what comes back. The standards passed along with an error
 * shape its message, while the chosen options and the lookup tables in the context supply advice,
 * names and places. The last test asks the rule table directly which of the chosen standards
 * forbid something.
 */
#include <gtest/gtest.h>

#include "orvel-pdf/error_diagnostics.h"

namespace orvel::pdf {
namespace {

using K = ValidationKind;
// The two spans differ so that one can be known as an image and the other not; only the second is
// entered in the context.
constexpr std::uint64_t kSpan = 0x0001000000000042ull;
constexpr std::uint64_t kImageSpan = 0x0001000000000043ull;
constexpr library::SpanBits kDetached = library::kDetachedSpan;

// The context keeps a pointer to the options beside it, so a test may change the options after
// construction and the change is seen. For the same reason a copied Context would still point at
// the options of the one it was copied from; build it in place.
struct Context {
  PdfExportOptions options;
  ExportContext ctx;
  Context() {
    ctx.options = &options;
    // Font 7 is the only one with a name. Tests use other numbers, 5 and 99, to get the wording
    // for an unknown font.
    ctx.font_origins[7] = "Libertinus Serif";
    // The set answers whether a span belongs to an image, and the map leads from an image number
    // to a span. The transparency test relies on the first, the 16 bit image test on the second.
    ctx.image_spans.insert(kImageSpan);
    ctx.image_first_span[3] = kImageSpan;
  }
};

// Returns the hint texts in their order, and on the way checks that no hint has a place of its
// own, so each test that compares hints covers that too.
std::vector<std::string> hints_of(const library::Diagnostic& d) {
  std::vector<std::string> out;
  for (const auto& h : d.hints) {
    EXPECT_EQ(h.span, kDetached);
    out.push_back(h.text.str());
  }
  return out;
}

// Fields other than kind and span keep their defaults; a test sets those that its kind reads.
ValidationError error(K kind, std::optional<std::uint64_t> span = std::nullopt) {
  ValidationError e;
  e.kind = kind;
  e.span = span;
  return e;
}

// Every kind once: message, span and hints, with PDF/A-2b as the error standard.
TEST(ValidationDiagnostics, EveryKind) {
  Context c;
  // The chosen standards and those of the error are the same here, so this table cannot tell which
  // of the two a text was taken from. The version advice test sets them apart.
  c.options.standards = {false, PdfAStandard::A2b};
  const PdfStandards s{false, PdfAStandard::A2b};
  struct Case {
    ValidationError e;
    library::SpanBits span;
    std::string message;
    std::vector<std::string> hints;
  };
  // Takes the error by value, lets the lambda fill in more fields and returns it, so that a row of
  // the table can stay one expression.
  auto with = [](ValidationError e, auto set) {
    set(e);
    return e;
  };
  // Some rows break the common pattern. The CMYK row has a span on the error but expects a
  // detached diagnostic. The spot colorant and embedded page messages carry no standard in front.
  // A quote inside the missing glyph's text is escaped, so a"b is shown with a backslash. Font 99
  // has no entry in the context, which gives "a font" in place of a name. The disallowed codepoint
  // has no hint at all.
  std::vector<Case> cases = {
      {error(K::StringTooLong), kDetached, "PDF/A-2b error: a PDF string is longer than 32767 characters",
       {"ensure title and author names are short enough"}},
      {error(K::NameTooLong), kDetached, "PDF/A-2b error: a PDF name is longer than 127 characters",
       {"perhaps a font name is too long"}},
      {error(K::ArrayTooLong), kDetached, "PDF/A-2b error: a PDF array is longer than 8191 elements",
       {"this can happen if you have a very long text in a single line"}},
      {error(K::DictTooLarge), kDetached, "PDF/A-2b error: a PDF dictionary has more than 4095 entries",
       {"try reducing the complexity of your document"}},
      {error(K::RealTooLarge), kDetached, "PDF/A-2b error: a PDF floating point number is larger than the allowed limit",
       {"try exporting with a higher PDF version"}},
      {error(K::TooManyObjects), kDetached, "PDF/A-2b error: the PDF has too many indirect objects",
       {"reduce the size of your document"}},
      {error(K::NestingTooDeep), kDetached, "PDF/A-2b error: the PDF has too high q nesting",
       {"reduce the number of nested containers"}},
      {error(K::PostScript, kSpan), kSpan, "PDF/A-2b error: the PDF contains PostScript code",
       {"conic gradients are not supported in this PDF standard"}},
      {error(K::MissingCmykProfile, kSpan), kDetached, "PDF/A-2b error: the PDF is missing a CMYK profile",
       {"CMYK colors are not yet supported in this export mode"}},
      {with(error(K::SpotFallbacks), [](auto& e) { e.colorant = {Colorant::Named, "Gold"}; }), kDetached,
       "spot colorant `\"Gold\"` appeared with multiple distinct fallback colors",
       {"define a particular spot colorant once and store it in a variable to reuse it later"}},
      {with(error(K::MissingGlyph, kSpan), [](auto& e) { e.text = "a\"b"; e.font = 7; }), kSpan,
       "PDF/A-2b error: the text `\"a\\\"b\"` could not be displayed with font `\"Libertinus Serif\"`",
       {"try using a different font"}},
      {error(K::MissingCodepoint), kDetached, "PDF/A-2b error: the PDF contains text with missing codepoints",
       {"for complex scripts like Arabic, it might not be possible to produce a compliant document"}},
      {with(error(K::DisallowedCodepoint, kSpan), [](auto& e) { e.codepoint = U'\uFFFE'; }), kSpan,
       "PDF/A-2b error: the text contains the disallowed codepoint `\"\\u{fffe}\"`", {}},
      {with(error(K::PrivateUseCodepoint, kSpan), [](auto& e) { e.codepoint = U'\uE000'; }), kSpan,
       "PDF/A-2b error: the text contains the codepoint `\"\\u{e000}\"`",
       {"codepoints from the Unicode private area are forbidden in this export mode"}},
      {with(error(K::RestrictiveLicense), [](auto& e) { e.font = 99; }), kDetached,
       "PDF/A-2b error: license of a font is too restrictive",
       {"the font has specified \"Restricted License embedding\" in its metadata",
        "restrictive font licenses are prohibited by PDF/A-2b because they limit the suitability for archival"}},
      {error(K::MissingLanguage), kDetached, "PDF/A-2b error: missing document language", {"set the language of the document"}},
      {error(K::MissingTitle), kDetached, "PDF/A-2b error: missing document title",
       {"set the title with `set document(title: [...])`"}},
      {error(K::MissingAltText, kSpan), kSpan, "PDF/A-2b error: missing alt text",
       {"make sure your images and equations have alt text"}},
      {error(K::MissingHeadingTitle), kDetached, "PDF/A-2b error: missing heading title", {"please report this as a bug"}},
      {error(K::MissingOutline), kDetached, "PDF/A-2b error: missing document outline", {"please report this as a bug"}},
      {error(K::MissingAnnotationAlt, kSpan), kSpan, "PDF/A-2b error: missing annotation alt text",
       {"please report this as a bug"}},
      {error(K::MissingDate), kDetached, "PDF/A-2b error: missing document date", {"set the date of the document"}},
      {error(K::Transparency), kDetached, "PDF/A-2b error: the PDF contains transparency",
       {"try exporting with a different standard that supports transparency"}},
      {error(K::Interpolation, kSpan), kSpan, "PDF/A-2b error: the image has smooth scaling",
       {"set the `scaling` attribute to `pixelated`"}},
      {with(error(K::EmbeddedFile, kSpan), [](auto& e) { e.sub_kind = 1; }), kSpan,
       "PDF/A-2b error: document date is missing",
       {"the document must have a date when attaching files", "`set document(date: none)` must not be used in this case"}},
      {error(K::MissingTags), kDetached, "PDF/A-2b error: missing document tags", {"please report this as a bug"}},
      {error(K::EmbeddedPage, kSpan), kSpan, "embedding PDFs is currently not supported in this export mode",
       {"try converting the PDF to an SVG before embedding it"}},
      {with(error(K::NewerVersionFeature, kSpan), [](auto& e) { e.sub_kind = 1; }), kSpan,
       "PDF/A-2b error: headers and footers cannot be made accessible in PDF 1.7 files", {"set the version to PDF 1.7"}},
  };
  // A kind added to the enumeration and its count without a row here fails at this point. The
  // check is on the number of rows, so a kind listed twice could hide one left out.
  ASSERT_EQ(cases.size(), static_cast<std::size_t>(kValidationKinds));
  for (const auto& tc : cases) {
    // The version is part of the text for newer features: passing PDF 1.7 gives "in PDF 1.7 files"
    // in the last row.
    library::Diagnostic d = validation_error_to_diagnostic(c.ctx, s, tc.e, PdfVersion::Pdf17);
    EXPECT_EQ(d.severity, library::Severity::Error);
    EXPECT_EQ(d.message.view(), tc.message);
    EXPECT_EQ(d.span, tc.span) << tc.message;
    EXPECT_EQ(hints_of(d), tc.hints) << tc.message;
    EXPECT_TRUE(d.trace.empty());
  }
}

TEST(ValidationDiagnostics, PrefixColorantsAndSpanForms) {
  Context c;
  // The standards come from the argument alone; the options in the context stay at their defaults
  // for the whole test.
  auto message = [&](PdfStandards s, ValidationError e) {
    return validation_error_to_diagnostic(c.ctx, s, e, PdfVersion::Pdf17).message.str();
  };
  // The first member switches PDF/UA-1 on, yet in the text PDF/A is named first. With no standard
  // the prefix is empty and the message starts with the space before "error".
  EXPECT_EQ(message({true, std::nullopt}, error(K::MissingTitle)), "PDF/UA-1 error: missing document title");
  EXPECT_EQ(message({true, PdfAStandard::A2a}, error(K::MissingTitle)), "PDF/A-2a, PDF/UA-1 error: missing document title");
  EXPECT_EQ(message({}, error(K::MissingTitle)), " error: missing document title");

  // A colorant left at its default prints as none without quotes, while the special colorant All
  // prints as a quoted word, like a name.
  ValidationError spot = error(K::SpotFallbacks);
  EXPECT_EQ(message({}, spot), "spot colorant `none` appeared with multiple distinct fallback colors");
  spot.colorant.kind = Colorant::All;
  EXPECT_EQ(message({}, spot), "spot colorant `\"all\"` appeared with multiple distinct fallback colors");

  // Without a span the message speaks of the PDF as a whole; the table above has the same kind
  // with a span, where it speaks of the text.
  ValidationError pua = error(K::PrivateUseCodepoint);
  pua.codepoint = U'\uE000';
  EXPECT_EQ(message({true, std::nullopt}, pua), "PDF/UA-1 error: the PDF contains the codepoint `\"\\u{e000}\"`");
  // The opposite pair: here the missing codepoint has a span and the smooth scaling has none, and
  // both change their wording from the table's.
  EXPECT_EQ(message({}, error(K::MissingCodepoint, kSpan)), " error: the text was not mapped to a code point");
  EXPECT_EQ(message({}, error(K::Interpolation)), " error: an image in the PDF has smooth scaling");
}

TEST(ValidationDiagnostics, TransparencyByWhereItWasFound) {
  Context c;
  const PdfStandards s{false, PdfAStandard::A1b};
  // Only the span varies between the three calls, so differences in wording come from where the
  // transparency was found.
  auto diag = [&](std::optional<std::uint64_t> span) {
    return validation_error_to_diagnostic(c.ctx, s, error(K::Transparency, span), PdfVersion::Pdf14);
  };
  // The general advice comes first in all three cases; what follows depends on the place.
  const std::string t = "try exporting with a different standard that supports transparency";
  auto none = diag(std::nullopt);
  EXPECT_EQ(none.message.view(), "PDF/A-1b error: the PDF contains transparency");
  EXPECT_EQ(hints_of(none), std::vector<std::string>{t});
  // This span is in the context's set of image spans, which selects the image wording and two more
  // hints.
  auto image = diag(kImageSpan);
  EXPECT_EQ(image.message.view(), "PDF/A-1b error: the image contains transparency");
  EXPECT_EQ(image.span, kImageSpan);
  EXPECT_EQ(hints_of(image), (std::vector<std::string>{t, "or convert the image to a non-transparent one",
                                                       "you might have to convert SVGs into non-transparent bitmap images"}));
  // A span that is not known as an image is taken to be a fill or stroke.
  auto shape = diag(kSpan);
  EXPECT_EQ(shape.message.view(), "PDF/A-1b error: the used fill or stroke has transparency");
  EXPECT_EQ(hints_of(shape), (std::vector<std::string>{t, "or don't use colors with transparency in this export mode"}));
}

TEST(ValidationDiagnostics, VersionAdvice) {
  // The advice joins the version a feature needs with the limit of the chosen standards. Headers
  // and footers need 1.7 and annotations 1.5. PDF/A-1b stops at 1.4, below 1.7, so nothing fits
  // and the standard has to go. PDF/A-4 alone allows up to 2.0, giving 1.5 to 2.0 for annotations;
  // adding PDF/UA-1 lowers the limit to 1.7. For headers that leaves 1.7 to 1.7, a single version,
  // hence "set the version". The last row expects no advice.
  struct Case {
    PdfStandards chosen;
    NewerFeature feature;
    std::vector<std::string> hints;
  } cases[] = {
      {{false, PdfAStandard::A2b}, NewerFeature::HeadersAndFooters, {"set the version to PDF 1.7"}},
      {{false, PdfAStandard::A1b},
       NewerFeature::HeadersAndFooters,
       {"PDF version must be at least PDF 1.7 to satisfy PDF/A-1a",
        "remove or replace the PDF/A-1b standard, as it prevents PDF versions beyond PDF 1.4"}},
      {{true, PdfAStandard::A4},
       NewerFeature::HeadersAndFooters,
       {"set the version to PDF 1.7"}},
      {{true, PdfAStandard::A4}, NewerFeature::Annotations, {"select a version between PDF 1.5 and PDF 1.7"}},
      {{false, PdfAStandard::A4}, NewerFeature::Annotations, {"select a version between PDF 1.5 and PDF 2.0"}},
      {{}, NewerFeature::TableHeaderCells, {}},
  };
  for (const auto& tc : cases) {
    Context c;
    c.options.standards = tc.chosen;
    ValidationError e = error(K::NewerVersionFeature, kSpan);
    // For this kind the sub kind holds the feature as a byte; for embedded files the same field
    // tells the reasons apart.
    e.sub_kind = static_cast<std::uint8_t>(tc.feature);
    // The error standards differ from the chosen ones on purpose: the advice
    // names the error's in its first hint and the chosen limit in the second.
    auto d = validation_error_to_diagnostic(c.ctx, {false, PdfAStandard::A1a}, e, PdfVersion::Pdf14);
    EXPECT_EQ(hints_of(d), tc.hints);
  }
}

TEST(WriterDiagnostics, EveryKind) {
  Context c;
  // The target version named in the embedded PDF hints is read from here.
  c.options.version = PdfVersion::Pdf17;
  // Flattens each diagnostic to its message and hints joined by bars, so one string comparison
  // covers the text, the hints and their order. Spans are not part of it and are checked
  // separately where they matter.
  auto messages = [&](const WriterError& e) {
    std::vector<std::string> out;
    for (const auto& d : writer_error_to_diagnostics(c.ctx, e)) {
      std::string line = d.message.str();
      for (const auto& h : hints_of(d)) line += " | " + h;
      out.push_back(line);
    }
    return out;
  };
  WriterError e;
  e.kind = WriterErrorKind::Font;
  e.font = 5;
  e.text = "bad cmap";
  EXPECT_EQ(messages(e), std::vector<std::string>{"failed to process a font (bad cmap) | make sure the font is valid | "
                                                  "the used font might be unsupported by Orvel"});
  e.font = 7;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // hints were compared in full just above.
  EXPECT_EQ(messages(e)[0].rfind("failed to process font `\"Libertinus Serif\"` (bad cmap) |", 0), 0u);

  WriterError v;
  v.kind = WriterErrorKind::Validation;
  // One writer error may carry several validation errors, and each becomes a diagnostic of its own
  // in the same order. The prefix comes from the standards stored in each error, as the context
  // has none chosen.
  for (K k : {K::MissingTitle, K::MissingDate, K::MissingTags}) {
    ValidationError x = error(k);
    x.standards = {true, std::nullopt};
    v.errors.push_back(x);
  }
  EXPECT_EQ(messages(v), (std::vector<std::string>{
                             "PDF/UA-1 error: missing document title | set the title with `set document(title: [...])`",
                             "PDF/UA-1 error: missing document date | set the date of the document",
                             "PDF/UA-1 error: missing document tags | please report this as a bug"}));
  // A validation error with an empty list gives no diagnostics, so a caller cannot count on a
  // first element.
  v.errors.clear();
  EXPECT_TRUE(messages(v).empty());

  WriterError limit;
  limit.kind = WriterErrorKind::Limit;
  limit.limit = 5;
  EXPECT_EQ(messages(limit), std::vector<std::string>{"a PDF dictionary has more than 4095 entries | set the PDF version "
                                                      "to PDF 1.5 or later | alternatively, try reducing the complexity "
                                                      "of your document"});
  limit.limit = kLimitArray;
  // The expected message is exactly 40 characters long, so the cut leaves the hints out of the
  // comparison.
  EXPECT_EQ(messages(limit)[0].substr(0, 40), "a PDF array is longer than 8191 elements");
  limit.limit = kLimitReal;
  // Unlike a dictionary that is too large, a number that is too large gets no second hint about
  // simplifying the document.
  EXPECT_EQ(messages(limit), std::vector<std::string>{"a PDF floating point number is larger than the allowed limit | "
                                                      "set the PDF version to PDF 1.5 or later"});

  WriterError pdf;
  pdf.kind = WriterErrorKind::EmbeddedPdf;
  // This flag chooses between two unrelated messages: true means the file's version is too high,
  // false that the page does not exist.
  pdf.embedded_version = true;
  pdf.embedded_pdf_version = PdfVersion::Pdf20;
  pdf.span = kSpan;
  EXPECT_EQ(messages(pdf), std::vector<std::string>{
                               "the version of the PDF is too high | the current export target is PDF 1.7, while the PDF "
                               "has version PDF 2.0 | raise the export target to PDF 2.0 or higher | or preprocess the "
                               "PDF to convert it to a lower version"});
  EXPECT_EQ(writer_error_to_diagnostics(c.ctx, pdf)[0].span, kSpan);
  // The file version and the span stay set from before, and the message for a bad page number must
  // ignore the version.
  pdf.embedded_version = false;
  EXPECT_EQ(messages(pdf), std::vector<std::string>{"invalid page number for PDF file | please report this as a bug"});

  struct Simple {
    WriterErrorKind kind;
    std::string line;
  } simple[] = {
      {WriterErrorKind::DuplicateDestination, "duplicate named destination | please report this as a bug"},
      {WriterErrorKind::DuplicateTagId, "duplicate tag id | please report this as a bug"},
      {WriterErrorKind::UnknownTagId, "unknown tag id | please report this as a bug"},
      {WriterErrorKind::Image, "failed to process image (truncated)"},
      {WriterErrorKind::SixteenBitImage, "16 bit images are not supported in this export mode | convert the image to 8 bit instead"},
  };
  // Each error gets the same text and image number, but only the plain image failure shows the
  // text; the others must leave it out.
  for (const auto& s : simple) {
    WriterError x;
    x.kind = s.kind;
    x.text = "truncated";
    x.image = 3;
    EXPECT_EQ(messages(x), std::vector<std::string>{s.line});
  }
  // The error has no span of its own. The place is found through its image number, 3, in the
  // context's map of first spans.
  WriterError sixteen;
  sixteen.kind = WriterErrorKind::SixteenBitImage;
  sixteen.image = 3;
  EXPECT_EQ(writer_error_to_diagnostics(c.ctx, sixteen)[0].span, kImageSpan);
}

TEST(RuleTable, ForbiddingStandards) {
  // Puts the chosen standards before the sub kind, so that most calls can leave the latter at 0.
  auto found = [](K k, PdfStandards chosen, std::uint8_t sub = 0) { return forbidding_standards(k, sub, chosen); };
  // The answer is the part of the chosen standards that forbids the thing, not the whole choice:
  // PDF/UA-1 drops out because only PDF/A-1b objects to transparency. If none objects, the result
  // is empty.
  EXPECT_EQ(found(K::Transparency, {true, PdfAStandard::A1b}), (PdfStandards{false, PdfAStandard::A1b}));
  EXPECT_FALSE(found(K::Transparency, {true, PdfAStandard::A2b}));
  // Both standards forbid a missing glyph here, but with PDF/A-1b in the next case only PDF/UA-1
  // remains.
  EXPECT_EQ(found(K::MissingGlyph, {true, PdfAStandard::A2b}), (PdfStandards{true, PdfAStandard::A2b}));
  EXPECT_EQ(found(K::MissingGlyph, {true, PdfAStandard::A1b}), (PdfStandards{true, std::nullopt}));
  EXPECT_EQ(found(K::PrivateUseCodepoint, {false, PdfAStandard::A2u}), std::nullopt);
  // For embedded files the sub kind decides as well. PDF/A-4 forbids 0 and PDF/A-4f allows it,
  // while 2 is forbidden by PDF/A-4f and allowed by PDF/A-2b.
  EXPECT_TRUE(found(K::EmbeddedFile, {false, PdfAStandard::A4}, 0));
  EXPECT_FALSE(found(K::EmbeddedFile, {false, PdfAStandard::A4f}, 0));
  EXPECT_TRUE(found(K::EmbeddedFile, {false, PdfAStandard::A4f}, 2));
  EXPECT_FALSE(found(K::EmbeddedFile, {false, PdfAStandard::A2b}, 2));
  // With no standard chosen there is nothing that could forbid.
  EXPECT_FALSE(found(K::MissingDate, {}));
}

}  // namespace
}  // namespace orvel::pdf
