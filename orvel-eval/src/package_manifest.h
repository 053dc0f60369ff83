// Reading a package's manifest ("orvel.toml"): the fields an import needs.
#pragma once

#include <string>
#include <string_view>

#include "orvel-syntax/package.h"
#include "support/result.h"

namespace orvel::eval {

struct PackageManifestRecord {
  syntax::PackageManifest check;  // name, version and compiler bound
  std::string entrypoint;         // the package's main file, from its root
};

// The manifest, or the first problem met (without a line or column).
support::Result<PackageManifestRecord, std::string> read_package_manifest(std::string_view text);

}  // namespace orvel::eval
