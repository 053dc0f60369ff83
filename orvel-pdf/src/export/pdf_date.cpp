/*
 * Picks the date for the PDF from the document info or the export timestamp and caps its parts to
 * fit a PDF date, or gives nullopt when there is no usable one.
 */
#include <algorithm>

#include "orvel-pdf/export_steps.h"

namespace orvel::pdf {

std::optional<PdfDate> pdf_date_from_datetime(const DocumentInfo& info, const PdfExportOptions& options) {
  const library::Datetime* dt = nullptr;
  const PdfTimestamp* stamp = nullptr;
  switch (info.date_kind) {
    case DocumentInfo::NoDate: return std::nullopt;
    case DocumentInfo::AutoDate:
      if (!options.timestamp) return std::nullopt;
      stamp = &*options.timestamp;
      dt = &stamp->datetime;
      break;
    // stamp stays null for a given date, so no time zone is set for it.
    case DocumentInfo::GivenDate: dt = &info.date; break;
  }
  if (!dt->has_date() || dt->year() < 0) return std::nullopt;
  PdfDate d;
  // Values above the range are capped, so year 12000 becomes 9999.
  d.year = static_cast<std::uint16_t>(std::min(dt->year(), 9999));
  d.month = static_cast<std::uint8_t>(std::min(dt->month(), 12u));
  d.day = static_cast<std::uint8_t>(std::min(dt->day(), 31u));
  if (dt->has_time()) {
    d.hour = dt->hour;
    d.minute = dt->minute;
    d.second = dt->second;
  }
  if (stamp && stamp->zone == PdfTimestamp::Utc) {
    d.utc_hours = 0;
  } else if (stamp && stamp->zone == PdfTimestamp::Offset) {
    // An offset of 30 hours becomes 23, and 75 minutes become 59.
    d.utc_hours = std::clamp<std::int8_t>(stamp->offset_hours, -23, 23);
    d.utc_minutes = std::min<std::uint8_t>(stamp->offset_minutes, 59);
  }
  return d;
}

}  // namespace orvel::pdf
