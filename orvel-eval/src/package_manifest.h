// Reading a package's manifest ("orvel.toml") into its record.
//
// The root table holds `package` (required), `template` and `tool`; every
// other key is accepted and ignored, as are the unknown keys of the package
// and template tables. Tables are read key by key in document order and the
// first problem met is the one message given back; a table's missing
// required keys are found only after its last key. The record owns all it
// holds; nothing refers to the TOML document afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-syntax/package.h"
#include "support/result.h"

namespace orvel::eval {

struct PackageTemplateInfo {
  std::string path;
  std::string entrypoint;
  std::optional<std::string> thumbnail;
};

struct PackageManifestRecord {
  syntax::PackageManifest check;  // name, version and compiler bound
  std::string entrypoint;         // the package's main file, from its root
  std::vector<std::string> authors, keywords, categories, disciplines, exclude;
  std::optional<std::string> license, description, homepage, repository;
  std::optional<PackageTemplateInfo> template_info;
  // The sections of `tool` by name, each as its TOML text.
  std::map<std::string, std::string> tool;
};

// Places nested deeper than this (table headers and dotted keys, arrays and
// inline tables included) are refused before the document is parsed.
inline constexpr uint32_t kMaxManifestKeyDepth = 128;

// The manifest, or the first problem met (without a line or column).
support::Result<PackageManifestRecord, std::string> read_package_manifest(std::string_view text);

}  // namespace orvel::eval
