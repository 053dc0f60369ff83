/*
 * Carries out an installation from start to end: the payload, the uninstaller and the manifest go
 * into the install folder, then the icon, the shortcuts and the uninstall record into the user's
 * system folders. The first failure ends the work with nothing rolled back. Without system_changes
 * the second half is skipped, yet the same progress steps are reported. Copying covers 0 to 80
 * percent, the later steps 85, 92 and 100.
 */
#include "lw-launchpad/install_files.h"

#include <sys/stat.h>

#include "folder_lock.h"
#include "lw-launchpad/desktop_entry.h"
#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/product.h"
#include "lw-launchpad/run_tool.h"
#include "support/embedded_file.h"
#include "write_all.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> launchpad_assets();
}

namespace lw::launchpad {
namespace fs = std::filesystem;

namespace {

std::span<const unsigned char> icon_bytes() {
  for (const auto& f : embedded::launchpad_assets())
    if (f.name == "org.larkwell.studio.png") return f.bytes;
  support::expect(false, "the icon is embedded");
  return {};
}

fs::path in_folder(const fs::path& folder, std::string_view name) {
  return join_path(folder.string(), name);
}

}  // namespace

// Each file is rounded down to whole KiB before adding, so 1536 bytes count as 1 and 1023 as 0.
// Listed files that cannot be examined are left out.
std::uint64_t estimated_size_kib(const fs::path& folder, const std::vector<std::string>& manifest) {
  std::uint64_t sum = 0;
  for (const auto& line : manifest) {
    struct stat st {};
    if (::stat(in_folder(folder, line).c_str(), &st) == 0)
      sum += static_cast<std::uint64_t>(st.st_size) / 1024;
  }
  return sum;
}

// Values are escaped as in a desktop entry. In UninstallString only the path is quoted, so a
// folder with spaces stays one argument and --uninstall remains a separate one.
std::string uninstall_record_text(const InstallLayout& layout, std::uint64_t estimated_size) {
  const fs::path& folder = layout.install_folder;
  auto line = [](std::string_view key, std::string_view value) {
    return std::string(key) + "=" + escape_desktop_value(value) + "\n";
  };
  std::string text = "[Uninstall Entry]\n";
  text += line("DisplayName", kProductName);
  text += line("DisplayVersion", kVersion);
  text += line("Publisher", kPublisher);
  text += line("InstallLocation", folder.string());
  text += line("DisplayIcon", in_folder(folder, kProgramFile).string());
  text += line("UninstallString",
               quote_exec_argument(in_folder(folder, kUninstallerFile).string()) + " --uninstall");
  text += line("NoModify", "1");
  text += line("NoRepair", "1");
  // The registry value this stands for is a 32-bit number.
  text += line("EstimatedSize", std::to_string(static_cast<std::uint32_t>(estimated_size)));
  return text;
}

// Refreshes the desktop's caches as a courtesy: a tool that is absent is skipped and a failing one
// ignored, since the installation is already complete.
void notify_shell(const InstallLayout& layout) {
  if (on_path("update-desktop-database"))
    (void)run_tool({"update-desktop-database", "-q", layout.start_menu_folder.string()});
  // A cache made where none was would hide icons that other programs add later.
  std::error_code ec;
  if (fs::exists(layout.icon_theme_folder / "icon-theme.cache", ec) && on_path("gtk-update-icon-cache"))
    (void)run_tool({"gtk-update-icon-cache", "-q", layout.icon_theme_folder.string()});
}

support::Result<fs::path, InstallError> install_files(std::span<const std::uint8_t> payload,
                                                      const InstallLayout& layout,
                                                      bool desktop_shortcut,
                                                      const fs::path& installer_path,
                                                      const ProgressSink& sink) {
  auto report = [&](std::uint8_t percent, std::string_view step) {
    if (sink) sink(Progress{percent, step});
  };
  const fs::path& folder = layout.install_folder;
  report(0, kStepCopy);
  // Declared out here so that the lock lasts until this function returns, past the extraction. It
  // starts empty and is taken in the callback, because the folder must exist before it can be
  // opened.
  FolderLock lock;
  LW_TRY(std::vector<std::string> manifest,
         extract_payload_with(payload, folder, sink, [&] { lock = FolderLock::take(folder); }));

  // Copied through a temporary and renamed: a plain copy onto the
  // uninstaller fails while that very file runs (a repair started from it).
  const fs::path uninstaller = in_folder(folder, kUninstallerFile);
  if (auto copied = copy_file_replacing(installer_path.string(), uninstaller.string(), 0755); !copied)
    return support::err(InstallError::disk(std::move(copied).error()));

  // The manifest names the uninstaller and itself too, after the archive's files. With three files
  // in the archive it has five lines, parted by newlines with none after the last.
  manifest.emplace_back(kUninstallerFile);
  manifest.emplace_back(kManifestFile);
  std::string text;
  for (std::size_t i = 0; i < manifest.size(); ++i) {
    if (i > 0) text.push_back('\n');
    text += manifest[i];
  }
  if (auto written = write_file_replacing(in_folder(folder, kManifestFile).string(), text, 0644); !written)
    return support::err(InstallError::disk(std::move(written).error()));

  report(85, kStepShortcuts);
  // From here on failures are of the system kind; the program's own files are already in place.
  if (layout.system_changes) {
    const fs::path program = in_folder(folder, kProgramFile);
    const auto icon = icon_bytes();
    // The icon first, so that no entry ever names an icon that is missing.
    if (auto w = write_file_replacing(in_folder(layout.icon_theme_folder, kIconFile).string(),
                                      std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size()),
                                      0644);
        !w)
      return support::err(InstallError::system(std::move(w).error()));
    if (auto m = create_shortcut(in_folder(layout.start_menu_folder, kDesktopEntryFile), program); !m)
      return support::err(InstallError::system(std::move(m).error()));
    // The menu entry is written in any case, the one on the desktop only on request.
    if (desktop_shortcut)
      if (auto d = create_shortcut(in_folder(layout.desktop_folder, kDesktopEntryFile), program, true); !d)
        return support::err(InstallError::system(std::move(d).error()));
    report(92, kStepRegister);
    // Measured only now, when the uninstaller and the manifest exist and count towards the sum.
    const std::uint64_t size = estimated_size_kib(folder, manifest);
    // One file renamed into place: an earlier record stays whole until the new one is.
    if (auto r = write_file_replacing(layout.uninstall_entry.string(), uninstall_record_text(layout, size), 0644); !r)
      return support::err(InstallError::system(std::move(r).error()));
    // Comes last, so that the tools find the new entry and icon on disk.
    notify_shell(layout);
  } else {
    report(92, kStepRegister);
  }
  report(100, kStepFinish);
  return in_folder(folder, kProgramFile);
}

}  // namespace lw::launchpad
