// Patterns through the bridge and RE2: compiling any bytes either fails with
// a message or gives a record that keeps the pattern as written and can be
// matched. A pattern without the bridged forms reaches RE2 unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "orvel-library/text/regex.h"
#include "orvel-library/text/regex_bridge.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view pattern(reinterpret_cast<const char*>(data), size);
  std::string bridged = bridge_regex_pattern(pattern);
  if (pattern.find_first_of("\\([") == std::string_view::npos && bridged != pattern) std::abort();
  auto compiled = compile_regex(pattern);
  if (!compiled) {
    if (compiled.error().empty()) std::abort();
    return 0;
  }
  const RegexRecord& re = **compiled;
  if (re.pattern().view() != pattern) std::abort();
  (void)re.is_match("Day 1 \u0663 by\u3000day: caf\u00e9!");
  (void)re.is_match("");
  return 0;
}
