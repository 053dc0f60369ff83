// The engine's own version, compared with the minimum versions packages
// declare and printed where the engine names itself.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel::utils {

struct EngineVersion {
  std::string_view text;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
};

inline constexpr std::string_view kEngineVersionText = "0.15.1";

// Parsed once on first use (thread-safe); returns a copy.
EngineVersion engine_version();

}  // namespace orvel::utils
