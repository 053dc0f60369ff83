// One whole installation or update, and its removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "lw-launchpad/install_error.h"
#include "lw-launchpad/install_layout.h"
#include "support/result.h"

namespace lw::launchpad {

// Extracts `payload`, copies the running installer in as the uninstaller,
// writes the manifest; with system changes on, the icon, the menu entry, the
// desktop launcher when asked, the uninstall record and the desktop
// database refresh. Progress: "copy" 0 and rising to 80, "shortcuts" 85,
// "register" 92, "finish" 100. Gives the installed program's path.
// Another installation or removal on the same folder waits for this one.
support::Result<std::filesystem::path, InstallError> install_files(
    std::span<const std::uint8_t> payload, const InstallLayout& layout, bool desktop_shortcut,
    const std::filesystem::path& installer_path, const ProgressSink& sink);

// The installed size in KiB: each file's size divided by 1024, summed.
std::uint64_t estimated_size_kib(const std::filesystem::path& folder,
                                 const std::vector<std::string>& manifest);

// The uninstall record's text, one key per line.
std::string uninstall_record_text(const InstallLayout& layout, std::uint64_t estimated_size);

// Refreshes the desktop's menu database, and the icon cache where the theme
// has one; each only when its tool is on PATH; outcomes dropped.
void notify_shell(const InstallLayout& layout);

// Deletes what the manifest names (fallback: the program), except the
// running program's own file; then the desktop entries and the icon, and
// with system changes on the record, its empty folder and a refresh; then
// the install folder when empty. `app_running` when a listed file runs as a
// program, `disk` for any other failure to delete.
support::Result<void, InstallError> uninstall_files(const InstallLayout& layout);

// With system changes on: unlinks the uninstaller, which Linux allows while
// it runs, then removes the install folder when empty. Failures are dropped.
void schedule_self_delete(const InstallLayout& layout);

// The manifest's entries: lines split at LF (a CR before it dropped),
// Unicode white space trimmed, empty ones dropped; nothing for text that is
// not UTF-8.
std::vector<std::string> manifest_entries(std::string_view text);

}  // namespace lw::launchpad
