// Unpacking the carried archive into the install folder: every name checked
// before anything is made, each file written through a temporary file beside
// its target and renamed over it, "copy" progress while bytes are written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lw-launchpad/install_error.h"
#include "support/result.h"

namespace lw::launchpad {

// The name as a relative path, or nothing when it is unsafe: it holds a NUL,
// starts with a separator or a drive prefix ("C:"), or its ".." components
// climb above its start at any point ("/" and "\" both separate). Every "\"
// comes back as "/", so that the file system walks exactly the components
// that were checked: Linux reads "\" as part of a name.
std::optional<std::string> safe_relative_path(std::string_view name);

// The temporary file of `target`: its extension replaced by "part", or
// ".part" added when it has none (a leading dot is no extension).
std::filesystem::path temporary_path(const std::filesystem::path& target);

// min(written × 80 / total, 80), a total of 0 counting as 1.
std::uint8_t copy_percent(std::uint64_t written, std::uint64_t total);

// Moves `temporary` over `target` with rename(2). Before that, a target that
// another process runs as its program gives `app_running` (the temporary
// deleted). When the rename fails, the target is unlinked and the rename
// tried again; failures are `disk` with the system error text.
support::Result<void, InstallError> replace_file(const std::filesystem::path& temporary,
                                                 const std::filesystem::path& target);

// True when another process (never this one) runs the file at `path` as its
// program: its /proc/<pid>/exe has the file's device and inode.
bool in_use_as_program(const std::filesystem::path& path);

// The files other processes run as their programs, read once from /proc, for
// checking many paths: a set of device and inode pairs.
class RunningPrograms {
 public:
  static RunningPrograms scan();
  bool runs(const std::filesystem::path& path) const;

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> files_;  // sorted
};

// Extracts `payload` into `folder`. Gives the written files' relative paths
// with "/" in archive order, or `no_payload`, `app_running` or `disk`.
support::Result<std::vector<std::string>, InstallError> extract_payload(
    std::span<const std::uint8_t> payload, const std::filesystem::path& folder,
    const ProgressSink& sink);

}  // namespace lw::launchpad
