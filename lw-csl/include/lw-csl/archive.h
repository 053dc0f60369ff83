// The archive of built-in styles: 80 entries in a fixed order, each with one
// to four names (its full name first, then its aliases) and the style's CSL
// data linked into the program. The table lives in
// lw-csl/data/builtin-styles.tsv; the data of most entries comes from the
// packaged CSL styles found at configure time, two are the project's own
// (lw-csl/data/styles/).
//
// Decoding an entry parses its data once per process (per index, safe under
// concurrent first use) and keeps the style; an entry whose data the build
// did not find decodes to an error that names its file.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lw-csl/style.h"
#include "support/result.h"

namespace lw::csl {

inline constexpr std::size_t kArchiveSize = 80;

struct ArchiveEntry {
  std::vector<std::string_view> names;
  std::string_view file;
  std::span<const unsigned char> data;  // empty when the build lacked the file
};

// All entries, in archive order; built once.
std::span<const ArchiveEntry> archive();

using DecodedStyle = support::Result<std::shared_ptr<const Style>, std::string>;
const DecodedStyle& decode_archive_entry(std::size_t index);

// The entry's `info/title`, or an empty view when it does not decode.
std::string_view archive_title(std::size_t index);

}  // namespace lw::csl
