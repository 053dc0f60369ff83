/*
 * Maps the PDF/A and version enums to display names and works out what a chosen set of standards
 * demands. The version number and the conformance letter are cut out of those names by position,
 * so respelling a name changes them too. Tagging and version limits follow from the part, the
 * level and the PDF/UA flag.
 */
#include "orvel-pdf/standards.h"

#include <array>

namespace orvel::pdf {

namespace {
// Entries must stand in the order of PdfAStandard, because pdfa_name uses the enum value as the
// index.
constexpr std::array<std::string_view, 11> kPdfANames = {
    "PDF/A-1a", "PDF/A-1b", "PDF/A-2a", "PDF/A-2b", "PDF/A-2u", "PDF/A-3a",
    "PDF/A-3b", "PDF/A-3u", "PDF/A-4",  "PDF/A-4f", "PDF/A-4e"};
constexpr std::array<std::string_view, 5> kVersionNames = {"PDF 1.4", "PDF 1.5", "PDF 1.6",
                                                           "PDF 1.7", "PDF 2.0"};
}  // namespace

std::string_view pdfa_name(PdfAStandard s) { return kPdfANames[static_cast<std::size_t>(s)]; }

std::string_view version_name(PdfVersion v) {
  return kVersionNames[static_cast<std::size_t>(v)];
}

// Skips the four characters "PDF ", so "PDF 1.7" gives "1.7".
std::string_view version_number(PdfVersion v) { return version_name(v).substr(4); }

int pdfa_part(PdfAStandard s) {
  switch (s) {
    case PdfAStandard::A1a:
    case PdfAStandard::A1b: return 1;
    case PdfAStandard::A2a:
    case PdfAStandard::A2b:
    case PdfAStandard::A2u: return 2;
    case PdfAStandard::A3a:
    case PdfAStandard::A3b:
    case PdfAStandard::A3u: return 3;
    default: return 4;
  }
}

char pdfa_conformance(PdfAStandard s) {
  // Index 7 holds the level letter: "PDF/A-2b" gives 'B', while "PDF/A-4" has only seven
  // characters and gives '\0'.
  std::string_view name = pdfa_name(s);
  return name.size() > 7 ? static_cast<char>(name[7] - 'a' + 'A') : '\0';
}

bool pdfa_is_accessible(PdfAStandard s) {
  return s == PdfAStandard::A1a || s == PdfAStandard::A2a || s == PdfAStandard::A3a;
}

void write_standards_list(std::string& out, const PdfStandards& s) {
  if (s.pdfa) out += pdfa_name(*s.pdfa);
  if (s.pdfa && s.ua1) out += ", ";
  if (s.ua1) out += kPdfUa1Name;
}

void write_standards(std::string& out, const PdfStandards& s) {
  if (s.pdfa) out += pdfa_name(*s.pdfa);
  if (s.pdfa && s.ua1) out += " and ";
  if (s.ua1) out += kPdfUa1Name;
}

bool tagging_required(const PdfStandards& s) {
  return s.ua1 || (s.pdfa && pdfa_is_accessible(*s.pdfa));
}

std::optional<VersionLimit> highest_allowed_version(const PdfStandards& s) {
  if (!s.pdfa) {
    if (!s.ua1) return std::nullopt;
    return VersionLimit{PdfVersion::Pdf17, true};
  }
  int part = pdfa_part(*s.pdfa);
  PdfVersion highest = part == 1 ? PdfVersion::Pdf14 : part == 4 ? PdfVersion::Pdf20 : PdfVersion::Pdf17;
  // Only PDF/A-4 is lowered here, from 2.0 to 1.7, with true marking PDF/UA as the cause; PDF/A-1
  // keeps 1.4 and false.
  if (s.ua1 && highest > PdfVersion::Pdf17) return VersionLimit{PdfVersion::Pdf17, true};
  return VersionLimit{highest, false};
}

}  // namespace orvel::pdf
