// qpdf's full check of a written file, for the fuzz targets: every object
// parsed, every stream decoded, the page tree walked; any warning or error
// makes it unclean.
#pragma once

// qpdf's C interface: its C++ headers do not build with clang 14 in C++20.
#include <qpdf/qpdf-c.h>
#include <qpdf/qpdflogger-c.h>

#include <string>

namespace orvel::pdf::fuzz {

inline bool qpdf_reads_cleanly(const std::string& bytes) {
  qpdf_data q = qpdf_init();
  qpdf_silence_errors(q);
  qpdflogger_handle quiet = qpdflogger_create();
  qpdflogger_set_info(quiet, qpdf_log_dest_discard, nullptr, nullptr);
  qpdflogger_set_warn(quiet, qpdf_log_dest_discard, nullptr, nullptr);
  qpdflogger_set_error(quiet, qpdf_log_dest_discard, nullptr, nullptr);
  qpdf_set_logger(q, quiet);
  QPDF_ERROR_CODE rc = qpdf_read_memory(q, "fuzz.pdf", bytes.data(), bytes.size(), nullptr);
  if (rc == QPDF_SUCCESS) rc = qpdf_check_pdf(q);
  const bool clean = rc == QPDF_SUCCESS && !qpdf_more_warnings(q);
  qpdflogger_cleanup(&quiet);
  qpdf_cleanup(&q);
  return clean;
}

}  // namespace orvel::pdf::fuzz
