// The standards and the version an export is written to: one optional
// PDF/A part and level, the PDF/UA-1 flag, and one PDF version. Their names
// only ever go out (into messages and the XMP packet); they are never read.
//
// Tagging is implied by PDF/UA-1 and by the accessible PDF/A levels (1a, 2a,
// 3a); `tagging_required` says so. The highest version a choice of
// standards allows is `highest_allowed_version`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::pdf {

enum class PdfAStandard : std::uint8_t {
  A1a, A1b, A2a, A2b, A2u, A3a, A3b, A3u, A4, A4f, A4e
};

enum class PdfVersion : std::uint8_t { Pdf14, Pdf15, Pdf16, Pdf17, Pdf20 };

struct PdfStandards {
  bool ua1 = false;
  std::optional<PdfAStandard> pdfa;

  bool any() const { return ua1 || pdfa.has_value(); }
  friend bool operator==(const PdfStandards&, const PdfStandards&) = default;
};

std::string_view pdfa_name(PdfAStandard s);
inline constexpr std::string_view kPdfUa1Name = "PDF/UA-1";
std::string_view version_name(PdfVersion v);
// "1.7" for the file header.
std::string_view version_number(PdfVersion v);

// The part (1 to 4) and the conformance letter ('\0' for plain PDF/A-4).
int pdfa_part(PdfAStandard s);
char pdfa_conformance(PdfAStandard s);
// PDF/A-1a, -2a, -3a.
bool pdfa_is_accessible(PdfAStandard s);

// "PDF/A-2a, PDF/UA-1": the form that begins error messages.
void write_standards_list(std::string& out, const PdfStandards& s);
// "PDF/A-2a and PDF/UA-1": the form used inside sentences.
void write_standards(std::string& out, const PdfStandards& s);

bool tagging_required(const PdfStandards& s);

struct VersionLimit {
  PdfVersion highest;
  bool limited_by_ua1;  // else by the PDF/A standard
};
// None when no standard is chosen.
std::optional<VersionLimit> highest_allowed_version(const PdfStandards& s);

}  // namespace orvel::pdf
