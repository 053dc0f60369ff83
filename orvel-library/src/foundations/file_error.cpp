/*
 * Turns package and file errors into user-facing messages and feeds them into a hasher. Both error
 * types work alike: kind selects which payload fields have meaning, and text and hash read only
 * those. A file error of kind Package passes both jobs on to the package error it holds.
 */
#include "orvel-library/foundations/file_error.h"

namespace orvel::library {

namespace {

// The plain message is used without a detail; otherwise the prefix is followed by the detail in
// parentheses. A detail of "timeout" gives "failed to download package (timeout)". The two texts
// are separate because a malformed archive's plain message already ends in parentheses.
std::string with_detail(const char* plain, const std::optional<std::string>& detail,
                        const char* prefix) {
  return detail ? std::string(prefix) + " (" + *detail + ")" : std::string(plain);
}

// Writing the presence flag first keeps an absent string distinct from a present but empty one.
void hash_optional(utils::Hasher& h, const std::optional<std::string>& s) {
  h.write_bool(s.has_value());
  if (s) h.write_str(*s);
}

void hash_version(utils::Hasher& h, const syntax::PackageVersion& v) {
  h.write_u32(v.major);
  h.write_u32(v.minor);
  h.write_u32(v.patch);
}

}  // namespace

std::string PackageError::text() const {
  switch (kind) {
    case Kind::NotFound:
      return "package not found (searched for " + syntax::package_spec_text(spec) + ")";
    case Kind::VersionNotFound:
      return "package found, but version " + syntax::version_text(requested) +
             " does not exist (latest is " + syntax::version_text(latest) + ")";
    case Kind::DownloadFailed:
      return with_detail("failed to download package", detail, "failed to download package");
    case Kind::ArchiveMalformed:
      return with_detail("failed to decompress package (archive malformed)", detail,
                         "failed to decompress package");
    case Kind::Other:
      return with_detail("failed to load package", detail, "failed to load package");
  }
  // Reached only if kind holds a value outside the enumerators, since each case above returns.
  return "failed to load package";
}

// The kind goes in first, so errors of different kinds with the same detail feed different data.
// Its numeric value is hashed, which means reordering the enumerators changes the hashes.
void PackageError::hash(utils::Hasher& h) const {
  h.write_u8(static_cast<uint8_t>(kind));
  switch (kind) {
    case Kind::NotFound:
      h.write_str(spec.namespace_);
      h.write_str(spec.name);
      hash_version(h, spec.version);
      break;
    case Kind::VersionNotFound:
      hash_version(h, requested);
      hash_version(h, latest);
      break;
    // The remaining kinds carry nothing but the optional detail.
    default:
      hash_optional(h, detail);
  }
}

std::string FileError::text() const {
  switch (kind) {
    case Kind::NotFound: return "file not found (searched at " + text_payload + ")";
    case Kind::AccessDenied: return "failed to load file (access denied)";
    case Kind::IsDirectory: return "failed to load file (is a directory)";
    case Kind::NotSource: return "not a Orvel source file";
    case Kind::InvalidUtf8: return "file is not valid UTF-8";
    case Kind::InvalidPath:
      return "failed to load file (path contains invalid component `" + text_payload + "`)";
    case Kind::Package: return package.text();
    case Kind::Other: return with_detail("failed to load file", detail, "failed to load file");
  }
  return "failed to load file";
}

void FileError::hash(utils::Hasher& h) const {
  h.write_u8(static_cast<uint8_t>(kind));
  switch (kind) {
    case Kind::NotFound:
    case Kind::InvalidPath: h.write_str(text_payload); break;
    // The package error writes its own kind byte after this one, so a missing package and a
    // missing file stay distinct.
    case Kind::Package: package.hash(h); break;
    case Kind::Other: hash_optional(h, detail); break;
    // The other kinds have no payload; the kind byte alone identifies them.
    default: break;
  }
}

}  // namespace orvel::library
