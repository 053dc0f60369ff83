// Display patterns: any bytes pass the check or fail with one of the
// language's parse messages, and a pattern that passes formats a date, a time
// and a datetime into text or fails with the one formatting message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel-library/foundations/datetime_format.h"

using namespace orvel::library;

namespace {

bool starts(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool is_parse_message(std::string_view m) {
  if (starts(m, "failed to parse datetime format (") && m.back() == ')') return true;
  size_t at = m.rfind(" at index ");
  if (at == std::string_view::npos) return false;
  std::string_view index = m.substr(at + 10);
  if (index.empty() || index.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  std::string_view head = m.substr(0, at);
  return head == "expected valid escape sequence" || head == "expected component name" ||
         head == "missing closing bracket for bracket" ||
         (starts(head, "invalid component name '") && head.back() == '\'') ||
         (starts(head, "invalid modifier '") && head.back() == '\'');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view pattern(reinterpret_cast<const char*>(data), size);
  auto checked = check_datetime_pattern(pattern);
  if (!checked) {
    if (!is_parse_message(checked.error())) std::abort();
    return 0;
  }
  const Datetime kinds[] = {Datetime::make_date(-9999, 1, 1), Datetime::make_time(0, 0, 0),
                            Datetime::make_datetime(9999, 12, 31, 23, 59, 59)};
  for (const Datetime& d : kinds) {
    std::string out;
    auto written = format_datetime(d, pattern, out);
    if (!written && written.error() != "failed to format datetime (insufficient information)")
      std::abort();
  }
  return 0;
}
