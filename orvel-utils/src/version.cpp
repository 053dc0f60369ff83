/*
 * Parses the engine's version text into three numbers on first use and hands out that cached
 * result afterwards.
 */
#include "orvel-utils/version.h"

#include <charconv>

#include "support/expect.h"

namespace orvel::utils {

namespace {

// major.minor.patch, each a decimal number; a pre-release or build suffix
// (after '-' or '+') is allowed and ignored.
EngineVersion parse_semver(std::string_view text) {
  EngineVersion v{text};
  std::uint64_t parts[3] = {};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    // Rejects a missing number, a sign, or a value too large for 64 bits.
    support::expect(ec == std::errc() && next != p, "a semantic version for the engine");
    p = next;
    if (i < 2) {
      support::expect(p != end && *p == '.', "a semantic version for the engine");
      ++p;
    }
  }
  support::expect(p == end || *p == '-' || *p == '+', "a semantic version for the engine");
  v.major = static_cast<std::uint32_t>(parts[0]);
  v.minor = static_cast<std::uint32_t>(parts[1]);
  v.patch = static_cast<std::uint32_t>(parts[2]);
  return v;
}

}  // namespace

EngineVersion engine_version() {
  static const EngineVersion version = parse_semver(kEngineVersionText);
  return version;
}

}  // namespace orvel::utils
