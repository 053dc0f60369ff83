// The options of one PDF export, as the caller gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/scalars.h"
#include "orvel-pdf/standards.h"

namespace orvel::pdf {

// 1-based page numbers, both ends inclusive; an absent end is open.
struct ExportPageRange {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
  bool contains(std::uint64_t page_number) const {
    return (!start || page_number >= *start) && (!end || page_number <= *end);
  }
};

struct PdfTimestamp {
  enum Zone : std::uint8_t { Utc, Offset, Unspecified };
  library::Datetime datetime;
  Zone zone = Unspecified;
  std::int8_t offset_hours = 0;     // Offset
  std::uint8_t offset_minutes = 0;  // Offset
};

struct Creator {
  enum Kind : std::uint8_t { None, Auto, Text } kind = Auto;
  std::string text;
};

struct PdfExportOptions {
  std::optional<std::string> identifier;
  std::optional<std::vector<ExportPageRange>> page_ranges;
  Creator creator;
  std::optional<PdfTimestamp> timestamp;
  PdfStandards standards;
  PdfVersion version = PdfVersion::Pdf17;
  bool tagged = false;
  bool pretty = false;
};

// Tagging is on when asked for or when a chosen standard requires it.
bool export_is_tagged(const PdfExportOptions& options);

}  // namespace orvel::pdf
