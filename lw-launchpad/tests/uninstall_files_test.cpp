// Removals in a sandbox: what goes, what stays, and that nothing outside the
// install folder is ever touched.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#include <thread>

#include "install_fixture.h"
#include "lw-launchpad/extract_payload.h"
#include "lw-launchpad/product.h"

namespace lw::launchpad {
namespace {
namespace fs = std::filesystem;
using testing::InstallSandbox;
using testing::slurp;
using testing::spill;

using UninstallFiles = InstallSandbox;

using testing::tree;

// Trimming covers Unicode spaces and the CR of a CRLF ending, but leaves characters inside a name
// alone. Ill-formed UTF-8 on one line voids the whole text: "a\n\xFF\n" yields no entries, not
// even "a".
TEST(ManifestEntries, LinesTrimmedAndEmptiesDropped) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"a\nb\nc", {"a", "b", "c"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n  \n\t\n", {}},
      {"  a  \n\xE3\x80\x80" "b\xE3\x80\x80\n", {"a", "b"}},  // U+3000 on both sides
      {"a\rb\n", {"a\rb"}},                                  // a CR elsewhere stays
      {"a\n\xFF\n", {}},                                      // not UTF-8: nothing
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(manifest_entries(c.text), c.want) << c.text;
}

TEST_F(UninstallFiles, ACompleteInstallationGoesWithItsFolder) {
  const auto l = layout();
  ASSERT_TRUE(install(l, true, payload()).ok());
  ASSERT_TRUE(uninstall_files(l).ok());
  EXPECT_FALSE(fs::exists(l.install_folder));
  EXPECT_TRUE(fs::exists(l.install_folder.parent_path()));
  // These lie outside the install folder and are not in its manifest, so their removal is a
  // separate step from deleting the listed files.
  for (const fs::path& p : {l.start_menu_folder / kDesktopEntryFile, l.desktop_folder / kDesktopEntryFile,
                            l.icon_theme_folder / kIconFile, l.uninstall_entry, l.uninstall_entry.parent_path()})
    EXPECT_FALSE(fs::exists(p)) << p;
  // One install and one removal, both with system changes on, must leave exactly two identical
  // lines in the call log.
  EXPECT_EQ(slurp(calls), "-q " + l.start_menu_folder.string() + "\n-q " + l.start_menu_folder.string() + "\n");
}

// With no manifest, or one holding only blanks, the removal falls back to the program file alone.
// Once a manifest yields an entry, it alone decides: in the third case LICENSE and notes go while
// larkwell-studio, being unlisted, stays. The manifest itself gets no special treatment and goes
// only when it lists itself.
TEST_F(UninstallFiles, ManifestFormsAndTheFallback) {
  struct Case {
    std::optional<std::string> manifest;
    std::vector<std::string> left;  // in the install folder afterwards
  } cases[] = {
      {std::nullopt, {"LICENSE", "notes"}},
      {"  \n\r\n", {"LICENSE", "install-manifest.txt", "notes"}},
      {"LICENSE\r\n\n \xE3\x80\x80notes\xE3\x80\x80 \r\n", {"install-manifest.txt", "larkwell-studio"}},
      {"LICENSE\ninstall-manifest.txt", {"larkwell-studio", "notes"}},
  };
  for (const auto& c : cases) {
    const auto l = layout();
    // The cases share one sandbox, so whatever the previous one left must be cleared before the
    // tree is compared.
    fs::remove_all(root);
    for (const char* f : {"larkwell-studio", "LICENSE", "notes"}) spill(l.install_folder / f, f);
    if (c.manifest) spill(l.install_folder / "install-manifest.txt", *c.manifest);
    ASSERT_TRUE(uninstall_files(l).ok());
    EXPECT_EQ(tree(l.install_folder), c.left);
  }
}

// Both "../x" and "sub/../../x" would resolve to the sentinel x beside the install folder. Entries
// with a parent step, a root or a drive prefix are skipped without failing the removal, and the
// remaining lines are still handled.
TEST_F(UninstallFiles, EntriesThatLeaveTheFolderArePassedOver) {
  const auto l = layout();
  const fs::path outside = l.install_folder.parent_path();
  for (const char* f : {"x", "abs", "a..b"}) spill(outside / f, "sentinel");
  // Two full stops anywhere in a line are enough to have it passed over, so this file survives
  // although it is listed and lies inside the folder.
  spill(l.install_folder / "a..b", "inside, but with two full stops");
  spill(l.install_folder / "sub" / "ok", "listed");
  spill(l.install_folder / "install-manifest.txt",
        "../x\n/abs\n" + outside.string() + "/abs\n\\abs\nC:x\na..b\nsub/../../x\nsub\\ok");
  ASSERT_TRUE(uninstall_files(l).ok());
  for (const char* f : {"x", "abs", "a..b"}) EXPECT_EQ(slurp(outside / f), "sentinel");
  EXPECT_TRUE(fs::exists(l.install_folder / "a..b"));
  // The manifest spells this entry "sub\ok": a backslash separates folders just as a slash does.
  EXPECT_FALSE(fs::exists(l.install_folder / "sub" / "ok"));
}

// Entries are removed in manifest order and the first one in use stops the work. LICENSE, listed
// ahead of the program, is therefore already gone, and nothing is rolled back.
TEST_F(UninstallFiles, ARunningProgramStopsTheRemoval) {
  const auto l = layout();
  ASSERT_TRUE(install(l, true, payload()).ok());
  // The program runs as the second entry.
  spill(l.install_folder / "install-manifest.txt",
        "LICENSE\nlarkwell-studio\nTHIRD-PARTY-NOTICES.md\nlarkwell-studio-uninstall\ninstall-manifest.txt");
  const fs::path program = l.install_folder / "larkwell-studio";
  const pid_t pid = testing::start_program(program);
  ASSERT_GT(pid, 0);
  auto got = uninstall_files(l);
  // The child is stopped before the first assertion on the result, so that a failing ASSERT cannot
  // leave it running.
  testing::stop_program(pid);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), InstallError::app_running());
  EXPECT_FALSE(fs::exists(l.install_folder / "LICENSE"));
  // The shortcuts, the icon and the uninstall entry must outlive a stopped removal, which means
  // they may be taken away only after the listed files have gone.
  for (const fs::path& p : {program, l.install_folder / "THIRD-PARTY-NOTICES.md", l.install_folder / "install-manifest.txt",
                            l.start_menu_folder / kDesktopEntryFile, l.desktop_folder / kDesktopEntryFile,
                            l.icon_theme_folder / kIconFile, l.uninstall_entry})
    EXPECT_TRUE(fs::exists(p)) << p;
}

TEST_F(UninstallFiles, WithoutSystemChangesTheRecordStays) {
  const auto on = layout();
  ASSERT_TRUE(install(on, true, payload()).ok());
  // Clearing the log of the install makes the later check speak for the removal alone.
  fs::remove(calls);
  const auto off = layout(false);
  // An earlier version's file, not listed, keeps the folder.
  spill(off.install_folder / "old-plugin.so", "old");
  ASSERT_TRUE(uninstall_files(off).ok());
  // A folder that still holds an unlisted file is kept, and that does not count as a failure.
  EXPECT_EQ(tree(off.install_folder), std::vector<std::string>{"old-plugin.so"});
  EXPECT_FALSE(fs::exists(off.start_menu_folder / kDesktopEntryFile));
  EXPECT_FALSE(fs::exists(off.desktop_folder / kDesktopEntryFile));
  EXPECT_FALSE(fs::exists(off.icon_theme_folder / kIconFile));
  // With system changes off the shortcuts and the icon still go, but the uninstall entry stays and
  // no outside command is logged.
  EXPECT_TRUE(fs::exists(off.uninstall_entry));
  EXPECT_FALSE(fs::exists(calls));
  spill(off.install_folder / std::string(kUninstallerFile), "uninstaller");
  // This leaves the uninstaller as the only file in the folder, the state in which the self-delete
  // is tried first without and then with system changes.
  fs::remove(off.install_folder / "old-plugin.so");
  schedule_self_delete(off);
  EXPECT_TRUE(fs::exists(off.install_folder / std::string(kUninstallerFile)));
  schedule_self_delete(on);
  // There is no wait before this check, so the uninstaller and its folder must be gone by the time
  // the call returns.
  EXPECT_FALSE(fs::exists(off.install_folder));
}

TEST_F(UninstallFiles, RandomManifestLinesNeverReachOutside) {
  const auto l = layout();
  const fs::path programs = l.install_folder.parent_path();
  // The sentinels stand at each level a climbing entry could reach: "../s" would hit the first and
  // "../../s" the second. The last is a sibling whose name begins with the install folder's own,
  // which a plain text prefix comparison would take for being inside.
  const std::vector<fs::path> sentinels = {programs / "s", root / "s", dir.path() / "s", programs / "Larkwell Studio2"};
  for (const auto& s : sentinels) spill(s, "sentinel");
  const std::vector<std::string> pieces = {"..", ".", "/", "\\", "s", "C:", "a", " ", "Larkwell Studio", "\xE3\x80\x80", "\r", "~", "./"};
  // The fixed seed makes each run draw the same 480 lines, 60 rounds of 8, so a failure can be
  // repeated.
  std::mt19937 rng(20261217);
  for (int round = 0; round < 60; ++round) {
    std::string manifest;
    for (int line = 0; line < 8; ++line) {
      const int n = 1 + static_cast<int>(rng() % 6);
      for (int i = 0; i < n; ++i) manifest += pieces[rng() % pieces.size()];
      manifest += "\n";
    }
    spill(l.install_folder / "install-manifest.txt", manifest);
    // A line naming a folder ("./") stops the removal with `disk`; that is fine here.
    (void)uninstall_files(l);
    // The sentinels are written once, before the loop, so the test stops at the first damaged one
    // and prints the manifest that caused it.
    for (const auto& s : sentinels) ASSERT_EQ(slurp(s), "sentinel") << manifest;
  }
}

}  // namespace
}  // namespace lw::launchpad
