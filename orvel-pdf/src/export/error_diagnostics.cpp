/*
 * Turns errors raised while writing a PDF into diagnostics with a message, a source span and
 * hints. writer_error_to_diagnostics words writer errors itself and hands each entry of a
 * validation error to validation_error_to_diagnostic. Messages about a broken standard usually
 * start with the standards the error was checked against, while hints may also look at the
 * standards and version chosen in the export options. Nothing here keeps state: the ExportContext
 * is only read, to find font names, image spans and the options.
 */
#include "orvel-pdf/error_diagnostics.h"

#include <string>
#include <vector>

#include "orvel-library/foundations/bug_report.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/text_or_all.h"
#include "orvel-utils/utf8.h"
#include "support/expect.h"

namespace orvel::pdf {

namespace {

using library::Diagnostic;
using library::DiagList;
using library::kDetachedSpan;
using library::SpanBits;

// Replaces each "{}" in turn.
std::string fill(std::string_view format, std::initializer_list<std::string_view> args) {
  // Inserted arguments are not scanned again, so a "{}" inside a font name or a quoted text stays
  // as it is. For example "set the version to {}" with "1.7" gives "set the version to 1.7".
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Once the arguments run out, a further "{}" is copied literally instead of reading past the
    // list; arguments beyond the last placeholder are dropped.
    if (format[i] == '{' && i + 1 < format.size() && format[i + 1] == '}' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The hints are converted to library strings in the given order; an empty list adds none.
Diagnostic make(SpanBits span, std::string message, std::vector<std::string> hints) {
  Diagnostic d;
  d.span = span;
  d.message = message;
  std::vector<library::Str> h(hints.begin(), hints.end());
  return library::add_hints_to_diagnostic(std::move(d), std::move(h));
}

// The standards named are the ones passed in, which for a validation error are those stored in the
// error, not those in the export options.
std::string with_prefix(const PdfStandards& s, std::string_view text) {
  std::string out;
  write_standards_list(out, s);
  out += " error: ";
  out += text;
  return out;
}

// Unlike with_prefix, this uses write_standards, and the result goes into the middle of a hint
// sentence.
std::string joined_standards(const PdfStandards& s) {
  std::string out;
  write_standards(out, s);
  return out;
}

// An id missing from font_origins gives nullopt, which font_description turns into "a font". The
// returned view does not own its text, so it must be used before the map entry goes away.
std::optional<std::string_view> family_of(const ExportContext& ctx, std::uint32_t font) {
  auto it = ctx.font_origins.find(font);
  if (it == ctx.font_origins.end()) return std::nullopt;
  return std::string_view(it->second);
}

// Uses the same quoting helper as undisplayable text and font names, so the code point appears in
// the message as a string literal.
std::string codepoint_literal(char32_t c) {
  std::string one;
  utils::append_utf8(one, c);
  return library::repr_string_literal(one);
}

// None is answered first because text_or_all is given just two cases: nullopt for the All
// colorant, or the name.
std::string colorant_text(const Colorant& c) {
  if (c.kind == Colorant::None) return "none";
  std::string out;
  library::text_or_all(c.kind == Colorant::All ? std::nullopt : std::optional<std::string_view>(c.name), out);
  return out;
}

// Compares the version a feature needs with the highest one the chosen standards allow. If the
// limit is 1.7, a need for 1.5 suggests a version between 1.5 and 1.7, a need for 1.7 suggests
// exactly that one, and a need for 2.0 cannot be met, so the hints name the standard that is in
// the way. The comparison relies on PdfVersion values rising with the version.
std::vector<std::string> version_advice_hints(const PdfStandards& chosen, const PdfStandards& error_standards,
                                              PdfVersion required) {
  std::optional<VersionLimit> limit = highest_allowed_version(chosen);
  // Without an upper limit there is no advice to give, so the diagnostic ends up without hints.
  if (!limit) return {};
  std::string_view r = version_name(required), m = version_name(limit->highest);
  if (required < limit->highest) return {fill("select a version between {} and {}", {r, m})};
  if (required == limit->highest) return {fill("set the version to {}", {r})};
  // pdfa is read without a check, so a limit that does not come from PDF/UA-1 has to come from a
  // PDF/A standard set in chosen.
  std::string_view s = limit->limited_by_ua1 ? kPdfUa1Name : pdfa_name(*chosen.pdfa);
  return {fill("PDF version must be at least {} to satisfy {}", {r, joined_standards(error_standards)}),
          fill("remove or replace the {} standard, as it prevents PDF versions beyond {}", {s, m})};
}

}  // namespace

// Gives a phrase that fits into the middle of a sentence, so callers need no case of their own for
// an unknown family.
std::string font_description(const std::optional<std::string_view>& family) {
  if (!family) return "a font";
  return fill("font `{}`", {library::repr_string_literal(*family)});
}

// Picks message and hints by kind. standards are the ones the error broke, and version is named
// only for features that need a newer one. Several kinds use the detached span even if the error
// carries one; the others pass its span on.
Diagnostic validation_error_to_diagnostic(const ExportContext& ctx, const PdfStandards& standards,
                                          const ValidationError& e, PdfVersion version) {
  using K = ValidationKind;
  const SpanBits span = e.span.value_or(kDetachedSpan);
  // Some messages speak of the text or the image when a place is known, and of the PDF in general
  // when there is none to point at.
  const bool has_span = e.span.has_value();
  auto P = [&](std::string_view text) { return with_prefix(standards, text); };
  const char* kBug = "please report this as a bug";
  switch (e.kind) {
    case K::StringTooLong:
      return make(kDetachedSpan, P("a PDF string is longer than 32767 characters"),
                  {"ensure title and author names are short enough"});
    case K::NameTooLong:
      return make(kDetachedSpan, P("a PDF name is longer than 127 characters"), {"perhaps a font name is too long"});
    case K::ArrayTooLong:
      return make(kDetachedSpan, P("a PDF array is longer than 8191 elements"),
                  {"this can happen if you have a very long text in a single line"});
    case K::DictTooLarge:
      return make(kDetachedSpan, P("a PDF dictionary has more than 4095 entries"),
                  {"try reducing the complexity of your document"});
    case K::RealTooLarge:
      return make(kDetachedSpan, P("a PDF floating point number is larger than the allowed limit"),
                  {"try exporting with a higher PDF version"});
    case K::TooManyObjects:
      return make(kDetachedSpan, P("the PDF has too many indirect objects"), {"reduce the size of your document"});
    case K::NestingTooDeep:
      return make(kDetachedSpan, P("the PDF has too high q nesting"), {"reduce the number of nested containers"});
    case K::PostScript:
      return make(span, P("the PDF contains PostScript code"),
                  {"conic gradients are not supported in this PDF standard"});
    case K::MissingCmykProfile:
      return make(kDetachedSpan, P("the PDF is missing a CMYK profile"),
                  {"CMYK colors are not yet supported in this export mode"});
    case K::SpotFallbacks:
      // This message skips the P prefix, so it reads the same whichever standards were checked.
      return make(kDetachedSpan,
                  fill("spot colorant `{}` appeared with multiple distinct fallback colors", {colorant_text(e.colorant)}),
                  {"define a particular spot colorant once and store it in a variable to reuse it later"});
    case K::MissingGlyph:
      return make(span,
                  P(fill("the text `{}` could not be displayed with {}",
                         {library::repr_string_literal(e.text), font_description(family_of(ctx, e.font))})),
                  {"try using a different font"});
    case K::MissingCodepoint:
      return make(span, P(has_span ? "the text was not mapped to a code point" : "the PDF contains text with missing codepoints"),
                  {"for complex scripts like Arabic, it might not be possible to produce a compliant document"});
    case K::DisallowedCodepoint:
      return make(span,
                  P(fill("{} the disallowed codepoint `{}`",
                         {has_span ? "the text contains" : "the PDF contains text with", codepoint_literal(e.codepoint)})),
                  {});
    case K::PrivateUseCodepoint:
      return make(span,
                  P(fill("{} contains the codepoint `{}`", {has_span ? "the text" : "the PDF", codepoint_literal(e.codepoint)})),
                  {"codepoints from the Unicode private area are forbidden in this export mode"});
    case K::RestrictiveLicense:
      return make(kDetachedSpan, P(fill("license of {} is too restrictive", {font_description(family_of(ctx, e.font))})),
                  {"the font has specified \"Restricted License embedding\" in its metadata",
                   fill("restrictive font licenses are prohibited by {} because they limit the suitability for archival",
                        {joined_standards(standards)})});
    case K::MissingLanguage:
      return make(kDetachedSpan, P("missing document language"), {"set the language of the document"});
    case K::MissingTitle:
      return make(kDetachedSpan, P("missing document title"), {"set the title with `set document(title: [...])`"});
    case K::MissingAltText:
      return make(span, P("missing alt text"), {"make sure your images and equations have alt text"});
    case K::MissingHeadingTitle:
      return make(kDetachedSpan, P("missing heading title"), {kBug});
    case K::MissingOutline:
      return make(kDetachedSpan, P("missing document outline"), {kBug});
    case K::MissingAnnotationAlt:
      return make(span, P("missing annotation alt text"), {kBug});
    case K::MissingDate:
      return make(kDetachedSpan, P("missing document date"), {"set the date of the document"});
    case K::Transparency: {
      const char* kOther = "try exporting with a different standard that supports transparency";
      // This test has to come first, since the next one dereferences e.span.
      if (!has_span) return make(kDetachedSpan, P("the PDF contains transparency"), {kOther});
      // image_spans tells transparency inside an image from a transparent fill or stroke, because
      // only an image can be fixed by converting it.
      if (ctx.image_spans.count(*e.span)) {
        return make(span, P("the image contains transparency"),
                    {kOther, "or convert the image to a non-transparent one",
                     "you might have to convert SVGs into non-transparent bitmap images"});
      }
      return make(span, P("the used fill or stroke has transparency"),
                  {kOther, "or don't use colors with transparency in this export mode"});
    }
    case K::Interpolation:
      if (has_span) {
        return make(span, P("the image has smooth scaling"), {"set the `scaling` attribute to `pixelated`"});
      }
      // span is the detached one here, since the branch above has returned for a known place.
      return make(span, P("an image in the PDF has smooth scaling"),
                  {"set the `scaling` attribute of all images to `pixelated`"});
    case K::EmbeddedFile:
      // The meaning of sub_kind depends on kind: here it is an EmbeddedFileIssue, under
      // NewerVersionFeature a NewerFeature. A value outside the four cases leaves the switch and
      // ends at the expect below.
      switch (static_cast<EmbeddedFileIssue>(e.sub_kind)) {
        case EmbeddedFileIssue::NotAllowed:
          return make(span, P("document contains an attached file"),
                      {"file attachments are not supported in this export mode"});
        case EmbeddedFileIssue::MissingDate:
          return make(span, P("document date is missing"),
                      {"the document must have a date when attaching files",
                       "`set document(date: none)` must not be used in this case"});
        case EmbeddedFileIssue::MissingDescription:
          return make(span, P("the file description is missing"), {});
        case EmbeddedFileIssue::MissingMimeType:
          return make(span, P("the file mime type is missing"), {});
      }
      break;
    case K::MissingTags:
      return make(kDetachedSpan, P("missing document tags"), {kBug});
    case K::EmbeddedPage:
      return make(span, "embedding PDFs is currently not supported in this export mode",
                  {"try converting the PDF to an SVG before embedding it"});
    case K::NewerVersionFeature: {
      auto feature = static_cast<NewerFeature>(e.sub_kind);
      // A feature other than annotations or headers and footers gets the table header wording, so
      // a new NewerFeature value needs a branch of its own here.
      const char* format = feature == NewerFeature::Annotations
                               ? "links and other annotations cannot be navigated accessibly in {} files"
                           : feature == NewerFeature::HeadersAndFooters
                               ? "headers and footers cannot be made accessible in {} files"
                               : "table header cell cannot be accessibly tagged in {} files";
      // The version limit is worked out from the standards chosen in the options, while the
      // standards that were broken are only named in the hint text.
      return make(span, P(fill(format, {version_name(version)})),
                  version_advice_hints(ctx.options->standards, standards, required_version(feature)));
    }
  }
  // Reached by a kind without a case, or by an unknown sub_kind of EmbeddedFile.
  support::expect(false, "a validation error has one of the known kinds");
  return {};
}

// Does not go through make: the library helper builds the report from the message and the place in
// the code, and the result points at no source span.
DiagList internal_error(std::string_view message, std::string_view where) {
  return library::hinted_error_at(kDetachedSpan, library::bug_report_error(message, where));
}

// A Validation error yields one diagnostic per stored error, in their order, and so none if its
// list is empty. The other kinds yield a single one through the lambda, except a non-finite
// number, whose list comes from internal_error.
DiagList writer_error_to_diagnostics(const ExportContext& ctx, const WriterError& e) {
  DiagList out;
  // Adds to out and returns a copy of it, so a case can end in a single return statement.
  auto one = [&](SpanBits span, std::string message, std::vector<std::string> hints) {
    out.push_back(make(span, std::move(message), std::move(hints)));
    return out;
  };
  const SpanBits span = e.span.value_or(kDetachedSpan);
  const char* kBug = "please report this as a bug";
  const char* kNewer = "set the PDF version to PDF 1.5 or later";
  switch (e.kind) {
    case WriterErrorKind::Font:
      return one(kDetachedSpan, fill("failed to process {} ({})", {font_description(family_of(ctx, e.font)), e.text}),
                 {"make sure the font is valid", "the used font might be unsupported by Orvel"});
    case WriterErrorKind::Validation:
      for (const ValidationError& v : e.errors) {
        // Each entry is worded with its own standards, while the version is the one chosen for the
        // export.
        out.push_back(validation_error_to_diagnostic(ctx, v.standards, v, ctx.options->version));
      }
      return out;
    case WriterErrorKind::Limit:
      // These limits also exist as validation kinds, but here the message has no standards prefix
      // and the first hint is to raise the PDF version.
      if (e.limit == kLimitReal) {
        return one(kDetachedSpan, "a PDF floating point number is larger than the allowed limit", {kNewer});
      }
      if (e.limit == kLimitArray) {
        return one(kDetachedSpan, "a PDF array is longer than 8191 elements",
                   {kNewer, "this can happen if you have a very long text in a single line"});
      }
      // Any other limit value is reported as an oversized dictionary.
      return one(kDetachedSpan, "a PDF dictionary has more than 4095 entries",
                 {kNewer, "alternatively, try reducing the complexity of your document"});
    case WriterErrorKind::DuplicateDestination:
      return one(kDetachedSpan, "duplicate named destination", {kBug});
    case WriterErrorKind::DuplicateTagId:
      return one(span, "duplicate tag id", {kBug});
    case WriterErrorKind::UnknownTagId:
      return one(span, "unknown tag id", {kBug});
    case WriterErrorKind::Image:
      return one(span, fill("failed to process image ({})", {e.text}), {});
    case WriterErrorKind::EmbeddedPdf:
      // An unset embedded_version marks the other failure of this kind, a bad page number, so the
      // version names below are used only when it is set.
      if (!e.embedded_version) return one(span, "invalid page number for PDF file", {kBug});
      return one(span, "the version of the PDF is too high",
                 {fill("the current export target is {}, while the PDF has version {}",
                       {version_name(ctx.options->version), version_name(e.embedded_pdf_version)}),
                  fill("raise the export target to {} or higher", {version_name(e.embedded_pdf_version)}),
                  "or preprocess the PDF to convert it to a lower version"});
    case WriterErrorKind::SixteenBitImage: {
      auto it = ctx.image_first_span.find(e.image);
      // The span comes from where the image was first drawn, not from e.span. The lookup has to
      // succeed, because the iterator is dereferenced right after.
      support::expect(it != ctx.image_first_span.end(), "a 16-bit image error names an image the export drew");
      return one(it->second, "16 bit images are not supported in this export mode", {"convert the image to 8 bit instead"});
    }
    case WriterErrorKind::NonFiniteNumber:
      return internal_error(e.text, e.where);
  }
  support::expect(false, "a writer error has one of the known kinds");
  return out;
}

}  // namespace orvel::pdf
