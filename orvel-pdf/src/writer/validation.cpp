#include "orvel-pdf/validation.h"

#include <array>

namespace orvel::pdf {

namespace {

using Mask = std::uint16_t;
constexpr Mask bit(PdfAStandard s) { return Mask(1u << static_cast<unsigned>(s)); }
using A = PdfAStandard;

constexpr Mask kAllA = 0x7FF;
constexpr Mask kA1 = bit(A::A1a) | bit(A::A1b);
constexpr Mask kA4 = bit(A::A4) | bit(A::A4f) | bit(A::A4e);
constexpr Mask kLevelA = bit(A::A1a) | bit(A::A2a) | bit(A::A3a);
constexpr Mask kLevelU = bit(A::A2u) | bit(A::A3u);
constexpr Mask kA2To4 = kAllA & ~kA1;
constexpr Mask kAny = 0xFF;  // any sub-kind

struct Rule {
  ValidationKind kind;
  std::uint8_t sub_kind;  // kAny: every sub-kind
  Mask pdfa;
  bool ua1;
};

using K = ValidationKind;
constexpr std::uint8_t sub(EmbeddedFileIssue i) { return static_cast<std::uint8_t>(i); }

constexpr std::array kRules = {
    // Implementation limits: ISO 19005-1 6.1.12; ISO 19005-2 and -3 6.1.13;
    // ISO 19005-4 6.1.13. Arrays, dictionaries and reals are limited by PDF 1.4
    // itself, so only PDF/A-1 (based on it) repeats those limits.
    Rule{K::StringTooLong, kAny, kAllA, false},
    Rule{K::NameTooLong, kAny, kAllA, false},
    Rule{K::TooManyObjects, kAny, kAllA, false},
    Rule{K::NestingTooDeep, kAny, kAllA, false},
    Rule{K::ArrayTooLong, kAny, kA1, false},
    Rule{K::DictTooLarge, kAny, kA1, false},
    Rule{K::RealTooLarge, kAny, kA1, false},
    // Transparency and Type 4 (PostScript calculator) functions: ISO 19005-1
    // 6.4 and 6.2.
    Rule{K::Transparency, kAny, kA1, false},
    Rule{K::PostScript, kAny, kA1, false},
    // Device colour needs a matching output intent, a spot colorant one
    // alternate (ISO 19005-1 6.2.3; ISO 19005-2, -3, -4 6.2.4); no image
    // interpolation (ISO 19005-1 6.2.4; -2, -3, -4 6.2.8), no reference
    // XObjects (embedded pages; ISO 19005-1 6.2.6; -2, -3, -4 6.2.9).
    Rule{K::MissingCmykProfile, kAny, kAllA, false},
    Rule{K::SpotFallbacks, kAny, kAllA, false},
    Rule{K::Interpolation, kAny, kAllA, false},
    Rule{K::EmbeddedPage, kAny, kAllA, false},
    // Fonts: embedding must be legally permitted (ISO 19005-1 6.3.5; -2, -3,
    // -4 6.2.11.4); no .notdef references (ISO 19005-2, -3, -4 6.2.11.8;
    // ISO 14289-1 7.21.8); Unicode mappings for levels a and u and PDF/A-4
    // (ISO 19005-1 6.3.8; -2, -3 6.2.11.7; -4 6.2.11.7; ISO 14289-1 7.21.7),
    // where private-use code points do not count as mapped for level a and
    // PDF/UA.
    Rule{K::RestrictiveLicense, kAny, kAllA, false},
    Rule{K::MissingGlyph, kAny, kA2To4, true},
    Rule{K::MissingCodepoint, kAny, kLevelA | kLevelU | kA4, true},
    Rule{K::DisallowedCodepoint, kAny, kLevelA | kLevelU | kA4, true},
    Rule{K::PrivateUseCodepoint, kAny, kLevelA, true},
    // Metadata: every PDF/A file dates itself in XMP (ISO 19005-1 6.7.3;
    // -2, -3, -4 6.6.2).
    Rule{K::MissingDate, kAny, kAllA, false},
    // Logical structure: level a and PDF/UA (ISO 19005-1 6.8; -2, -3 6.7;
    // ISO 14289-1 7.1, 7.2, 7.3).
    Rule{K::MissingLanguage, kAny, kLevelA, true},
    Rule{K::MissingAltText, kAny, kLevelA, true},
    Rule{K::MissingTags, kAny, kLevelA, true},
    Rule{K::NewerVersionFeature, kAny, kLevelA, true},
    // PDF/UA only: the title shown (ISO 14289-1 7.1), headings (7.4),
    // navigation (7.17) and annotations (7.18).
    Rule{K::MissingTitle, kAny, 0, true},
    Rule{K::MissingHeadingTitle, kAny, 0, true},
    Rule{K::MissingOutline, kAny, 0, true},
    Rule{K::MissingAnnotationAlt, kAny, 0, true},
    // Embedded files: none in PDF/A-1 (6.1.11) and -2 (6.8), none in plain
    // PDF/A-4 (6.9); PDF/A-3 (6.8) and PDF/A-4f, -4e (6.9) want each file
    // described and typed, and the document dated.
    Rule{K::EmbeddedFile, sub(EmbeddedFileIssue::NotAllowed),
         kA1 | bit(A::A2a) | bit(A::A2b) | bit(A::A2u) | bit(A::A4), false},
    Rule{K::EmbeddedFile, sub(EmbeddedFileIssue::MissingDate),
         bit(A::A3a) | bit(A::A3b) | bit(A::A3u) | bit(A::A4f) | bit(A::A4e), false},
    Rule{K::EmbeddedFile, sub(EmbeddedFileIssue::MissingDescription),
         bit(A::A3a) | bit(A::A3b) | bit(A::A3u) | bit(A::A4f) | bit(A::A4e), false},
    Rule{K::EmbeddedFile, sub(EmbeddedFileIssue::MissingMimeType),
         bit(A::A3a) | bit(A::A3b) | bit(A::A3u) | bit(A::A4f) | bit(A::A4e), false},
};

}  // namespace

PdfVersion required_version(NewerFeature f) {
  return f == NewerFeature::HeadersAndFooters ? PdfVersion::Pdf17 : PdfVersion::Pdf15;
}

std::optional<PdfStandards> forbidding_standards(ValidationKind kind, std::uint8_t sub_kind,
                                                 const PdfStandards& chosen) {
  PdfStandards found;
  for (const Rule& r : kRules) {
    if (r.kind != kind || (r.sub_kind != kAny && r.sub_kind != sub_kind)) continue;
    if (chosen.pdfa && (r.pdfa & bit(*chosen.pdfa))) found.pdfa = chosen.pdfa;
    if (chosen.ua1 && r.ua1) found.ua1 = true;
  }
  if (!found.any()) return std::nullopt;
  return found;
}

}  // namespace orvel::pdf
