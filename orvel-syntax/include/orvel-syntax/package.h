// The package half of a file id: @namespace/name:major.minor.patch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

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

// Written major.minor.patch.
std::string version_text(const PackageVersion& v);
// Written @namespace/name:version.
std::string package_spec_text(const PackageSpecification& spec);

// The lowest engine version a package accepts: a major, then optionally a
// minor and (only after a minor) a patch.
struct VersionBound {
  std::uint32_t major = 0;
  std::optional<std::uint32_t> minor;
  std::optional<std::uint32_t> patch;
  friend bool operator==(const VersionBound&, const VersionBound&) = default;
};
std::string version_bound_text(const VersionBound& bound);

// @namespace/name:x.y.z, or the message of the first failed check.
support::Result<PackageSpecification, std::string> parse_package_spec(std::string_view text);
support::Result<PackageVersion, std::string> parse_package_version(std::string_view text);
// One part of a bound ("major", "minor" or "patch"): nothing when there is
// no part, its value, or the message.
support::Result<std::optional<std::uint32_t>, std::string> parse_version_bound(
    std::optional<std::string_view> part, std::string_view name);
// A whole bound such as "0.15" (the manifest's compiler field).
support::Result<VersionBound, std::string> read_version_bound(std::string_view text);

// What the manifest check reads of a package's manifest.
struct PackageManifest {
  std::string name;
  PackageVersion version;
  std::optional<VersionBound> compiler;
};

// Nothing when the manifest fits the package specification it was found by and the
// engine meets its compiler bound; otherwise the message.
std::optional<std::string> validate_package_manifest(const PackageManifest& manifest,
                                                     const PackageSpecification& spec);
// The same against a given engine version (the check above uses the
// engine's own).
std::optional<std::string> validate_package_manifest(const PackageManifest& manifest,
                                                     const PackageSpecification& spec,
                                                     const PackageVersion& engine);

}  // namespace orvel::syntax
