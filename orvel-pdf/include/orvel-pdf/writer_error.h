// The one error `PdfDocument::finish` can return. The first nine kinds are
// the writer's failures proper; NonFiniteNumber is the formatter refusing an
// infinite or NaN number, which only a broken caller produces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-pdf/standards.h"
#include "orvel-pdf/validation.h"

namespace orvel::pdf {

enum class WriterErrorKind : std::uint8_t {
  Font,
  Validation,
  Limit,
  DuplicateDestination,
  DuplicateTagId,
  UnknownTagId,
  Image,
  EmbeddedPdf,
  SixteenBitImage,
  NonFiniteNumber,
};

// Sub-kinds of Limit (any other value reads as the dictionary limit).
inline constexpr std::uint8_t kLimitReal = 0;
inline constexpr std::uint8_t kLimitArray = 1;
inline constexpr std::uint8_t kLimitDict = 2;

struct WriterError {
  WriterErrorKind kind = WriterErrorKind::Font;
  std::uint32_t font = 0;   // Font
  std::string text;         // Font, Image, NonFiniteNumber
  std::string where;        // NonFiniteNumber: the check's source position
  std::vector<ValidationError> errors;  // Validation
  std::uint8_t limit = 0;   // Limit
  std::optional<std::uint64_t> span;  // tag ids, Image, EmbeddedPdf
  bool embedded_version = false;  // EmbeddedPdf: the version is too high (else the page number)
  PdfVersion embedded_pdf_version = PdfVersion::Pdf17;
  std::uint32_t image = 0;  // SixteenBitImage: writer image id
};

}  // namespace orvel::pdf
