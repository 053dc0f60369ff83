// What the writer checks against the chosen standards, and how a violation
// is reported: one `ValidationError` per finding, each with the standards
// (among those chosen) that forbid it.
//
// The rules live in one table (validation.cpp); `forbidding_standards`
// answers from it. A rule that no chosen standard has is never checked, so
// an export without standards is never validated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-pdf/standards.h"

namespace orvel::pdf {

enum class ValidationKind : std::uint8_t {
  StringTooLong,
  NameTooLong,
  ArrayTooLong,
  DictTooLarge,
  RealTooLarge,
  TooManyObjects,
  NestingTooDeep,
  PostScript,
  MissingCmykProfile,
  SpotFallbacks,
  MissingGlyph,
  MissingCodepoint,
  DisallowedCodepoint,
  PrivateUseCodepoint,
  RestrictiveLicense,
  MissingLanguage,
  MissingTitle,
  MissingAltText,
  MissingHeadingTitle,
  MissingOutline,
  MissingAnnotationAlt,
  MissingDate,
  Transparency,
  Interpolation,
  EmbeddedFile,
  MissingTags,
  EmbeddedPage,
  NewerVersionFeature,
};
inline constexpr int kValidationKinds = 28;

// Sub-kinds of EmbeddedFile.
enum class EmbeddedFileIssue : std::uint8_t { NotAllowed, MissingDate, MissingDescription, MissingMimeType };
// Sub-kinds of NewerVersionFeature.
enum class NewerFeature : std::uint8_t { Annotations, HeadersAndFooters, TableHeaderCells };
// The PDF version each newer feature needs.
PdfVersion required_version(NewerFeature f);

struct Colorant {
  enum Kind : std::uint8_t { None, All, Named } kind = None;
  std::string name;
};

struct ValidationError {
  ValidationKind kind = ValidationKind::StringTooLong;
  // The writer's current location when the content was written (span bits).
  std::optional<std::uint64_t> span;
  std::uint32_t font = 0;  // writer font id, for glyph and licence errors
  std::string text;        // the run a glyph is missing for
  char32_t codepoint = 0;
  Colorant colorant;
  std::uint8_t sub_kind = 0;
  PdfStandards standards;  // the standards that forbid it
};

// The chosen standards that forbid this kind (and sub-kind), or none.
std::optional<PdfStandards> forbidding_standards(ValidationKind kind, std::uint8_t sub_kind,
                                                 const PdfStandards& chosen);

}  // namespace orvel::pdf
