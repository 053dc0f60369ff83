// The failures of reading a file or a package through the World, with the
// texts that loaders and the evaluator put into their messages.
#pragma once

#include <optional>
#include <string>

#include "orvel-syntax/package.h"
#include "orvel-utils/hash.h"

namespace orvel::library {

struct PackageError {
  enum class Kind : uint8_t { NotFound, VersionNotFound, DownloadFailed, ArchiveMalformed, Other };
  Kind kind = Kind::Other;
  syntax::PackageSpecification spec;  // NotFound
  syntax::PackageVersion requested;   // VersionNotFound
  syntax::PackageVersion latest;      // VersionNotFound
  std::optional<std::string> detail;  // the last three kinds
  std::string text() const;
  void hash(utils::Hasher& h) const;
  friend bool operator==(const PackageError&, const PackageError&) = default;
};

struct FileError {
  enum class Kind : uint8_t {
    NotFound,
    AccessDenied,
    IsDirectory,
    NotSource,
    InvalidUtf8,
    InvalidPath,
    Package,
    Other,
  };
  Kind kind = Kind::Other;
  std::string text_payload;           // NotFound: the searched path; InvalidPath: the component
  std::optional<std::string> detail;  // Other
  PackageError package;               // Package
  std::string text() const;
  void hash(utils::Hasher& h) const;
  friend bool operator==(const FileError&, const FileError&) = default;
};

}  // namespace orvel::library
