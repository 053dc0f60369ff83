/*
 * Builds the message for an internal error, giving the place it occurred and a hint to report it.
 */
#include "orvel-library/foundations/bug_report.h"

#include <string>

namespace orvel::library {

HintedMessage bug_report_error(std::string_view message, const SourcePosition& at) {
  std::string position(at.file);
  position += ':';
  position += std::to_string(at.line);
  position += ':';
  position += std::to_string(at.column);
  return bug_report_error(message, position);
}

HintedMessage bug_report_error(std::string_view message, std::string_view position) {
  std::string text = "internal error: ";
  text += message;
  text += " (occurred at ";
  text += position;
  text += ')';
  return hinted(Str(text), Str("please report this as a bug"));
}

}  // namespace orvel::library
