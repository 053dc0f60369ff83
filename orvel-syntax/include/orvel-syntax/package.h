// The package half of a file id: @namespace/name:major.minor.patch.
#pragma once

#include <cstdint>
#include <string>

namespace orvel::syntax {

struct PackageVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
  friend auto operator<=>(const PackageVersion&, const PackageVersion&) = default;
};

struct PackageSpecification {
  std::string namespace_;
  std::string name;
  PackageVersion version;
  friend bool operator==(const PackageSpecification&, const PackageSpecification&) = default;
};

}  // namespace orvel::syntax
