// Whole installations in a sandbox: progress, files, modes, desktop entries,
// the uninstall record, failures and updates.
#include <sys/wait.h>
#include <unistd.h>

#include "install_fixture.h"
#include "lw-launchpad/desktop_entry.h"
#include "lw-launchpad/product.h"
#include "lw-launchpad/run_tool.h"

namespace lw::launchpad {
namespace {
namespace fs = std::filesystem;
using testing::InstallSandbox;
using testing::mode_of;
using testing::slurp;
using testing::spill;
using testing::write_zip;

using InstallFiles = InstallSandbox;

// Runs complete installations in a sandbox and reads back everything they leave: program files,
// modes, desktop entries, the uninstall record and the calls made to the refresh tool. Reports are
// flattened to "step percent" text so that a whole run compares as one list. Desktop values are
// decoded again by small readers, which undo the value escapes first and the argument quoting
// second, so awkward paths are judged by meaning. Failure, update and two-process cases follow,
// then run_tool by itself.
std::vector<std::string> steps(const std::vector<Progress>& reports) {
  std::vector<std::string> out;
  for (const auto& r : reports) out.push_back(std::string(r.step) + " " + std::to_string(r.percent));
  return out;
}

// The payload's 32 bytes: 11, 12 and 9.
const std::vector<std::string> kAllSteps = {"copy 0",       "copy 27",     "copy 57",   "copy 80",
                                            "shortcuts 85", "register 92", "finish 100"};

// Expects the Exec value already quoted and puts the path in as it is, so it suits only folders
// whose names need no escaping.
std::string entry_text(const std::string& exec, const std::string& path) {
  return "[Desktop Entry]\nType=Application\nName=Larkwell Studio\nComment=Larkwell Studio\nExec=" + exec +
         "\nPath=" + path + "\nIcon=org.larkwell.studio\nTerminal=false\n";
}

TEST_F(InstallFiles, FreshInstallWritesEveryPlace) {
  const auto l = layout();
  auto got = install(l, true, payload());
  ASSERT_TRUE(got.ok()) << got.error().detail;
  const fs::path folder = l.install_folder;
  EXPECT_EQ(*got, folder / "larkwell-studio");
  // Copying counts up to 80: 11 of 32 bytes is 27.5, given as 27, then 23 of 32 is 57.5, given as
  // 57, then all 32. The three later steps have fixed percentages.
  EXPECT_EQ(steps(reports), kAllSteps);
  // After the payload's names in archive order come the uninstaller and the manifest itself, with
  // no newline after the last.
  EXPECT_EQ(slurp(folder / "install-manifest.txt"),
            "larkwell-studio\nLICENSE\nTHIRD-PARTY-NOTICES.md\nlarkwell-studio-uninstall\ninstall-manifest.txt");
  // The uninstaller is a byte for byte copy of the running installer, started later with
  // --uninstall.
  EXPECT_EQ(slurp(folder / "larkwell-studio-uninstall"), slurp(installer));
  struct Mode {
    fs::path file;
    // The same entry text is executable on the desktop but not in the start menu.
    unsigned mode;
  } modes[] = {{folder / "larkwell-studio", 0755},     {folder / "larkwell-studio-uninstall", 0755},
               {folder / "LICENSE", 0644},             {folder / "install-manifest.txt", 0644},
               {l.desktop_folder / kDesktopEntryFile, 0755}, {l.start_menu_folder / kDesktopEntryFile, 0644},
               {l.icon_theme_folder / kIconFile, 0644},  {l.uninstall_entry, 0644}};
  for (const auto& m : modes) EXPECT_EQ(mode_of(m.file), m.mode) << m.file;

  const std::string program = (folder / "larkwell-studio").string();
  const std::string want = entry_text("\"" + program + "\"", folder.string());
  EXPECT_EQ(slurp(l.start_menu_folder / kDesktopEntryFile), want);
  EXPECT_EQ(slurp(l.desktop_folder / kDesktopEntryFile), want);
  // EstimatedSize is 0 because each payload file is under 1 KiB and sizes are rounded down per
  // file.
  EXPECT_EQ(slurp(l.uninstall_entry),
            "[Uninstall Entry]\nDisplayName=Larkwell Studio\nDisplayVersion=0.1.0\nPublisher=Larkwell\n"
            "InstallLocation=" + folder.string() + "\nDisplayIcon=" + program +
            "\nUninstallString=\"" + (folder / "larkwell-studio-uninstall").string() +
            "\" --uninstall\nNoModify=1\nNoRepair=1\nEstimatedSize=0\n");
  // A PNG file begins with a byte that is no letter, so its readable mark sits at positions 1 to
  // 3.
  EXPECT_EQ(slurp(l.icon_theme_folder / kIconFile).substr(1, 3), "PNG");
  // Comparing the whole file also shows that the tool was called exactly once.
  EXPECT_EQ(slurp(calls), "-q " + l.start_menu_folder.string() + "\n");
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".part") << e.path();
}

TEST_F(InstallFiles, WithoutSystemChangesOnlyTheFolderIsWritten) {
  const auto l = layout(false);
  ASSERT_TRUE(install(l, true, payload()).ok());
  // The steps are reported alike even though the shortcut and record steps write nothing here.
  EXPECT_EQ(steps(reports), kAllSteps);
  EXPECT_TRUE(fs::exists(l.install_folder / "install-manifest.txt"));
  // For the record its parent is checked, so even an empty folder made for it would be noticed.
  for (const fs::path& p : {l.start_menu_folder, l.desktop_folder, l.icon_theme_folder, l.uninstall_entry.parent_path(), calls})
    EXPECT_FALSE(fs::exists(p)) << p;
}

// A value read back by the desktop rules.
std::string unescape_value(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash with nothing after it is kept as an ordinary character.
    if (value[i] != '\\' || i + 1 == value.size()) {
      unescaped.push_back(value[i]);
      continue;
    }
    const char n = value[++i];
    // Any other escaped character stands for itself, which also turns a doubled backslash into
    // one.
    unescaped.push_back(n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n);
  }
  return unescaped;
}

// An Exec value read back: value escapes, then the quoted arguments'
// escapes, then "%%".
std::vector<std::string> exec_arguments(const std::string& value) {
  // The order matters: one backslash in a path is four in the file. This call makes them two, and
  // the quoted branch below makes them one.
  const std::string unescaped = unescape_value(value);
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      arg.push_back(unescaped[++i]);
    } else if (c == '"') {
      quoted = !quoted;
      // Remembers that a quote was seen, so that "" yields an empty argument while a run of blanks
      // yields none.
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !arg.empty()) args.push_back(arg);
      arg.clear();
      any = false;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      arg.push_back('%');
      ++i;
    } else {
      arg.push_back(c);
    }
  }
  // The last argument has no blank behind it to close it.
  if (any || !arg.empty()) args.push_back(arg);
  return args;
}

std::string key_of(const std::string& text, const std::string& key) {
  // The leading newline ties the key to the start of a line, so the same text inside another value
  // cannot match. The first line cannot match either, but it holds the group header.
  const auto at = text.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  // The 2 covers that newline and the equals sign.
  const auto start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

TEST_F(InstallFiles, AwkwardFolderNamesStayOneValueAndOneArgument) {
  // Set before layout() is called, so that the paths are built from this name. It holds the
  // characters that entries or quoted arguments treat specially: blanks, quotes, dollar, percent,
  // backslash and backtick.
  root = dir.path() / " odd \"$HOME\" 100% \\ `x` name";
  const auto l = layout();
  ASSERT_TRUE(install(l, true, payload()).ok());
  const fs::path program = l.install_folder / "larkwell-studio";
  for (const fs::path& entry : {l.start_menu_folder / kDesktopEntryFile, l.desktop_folder / kDesktopEntryFile}) {
    // An independent checker judges the syntax, as the readers above might share a misreading with
    // the writer.
    auto valid = run_tool({"/usr/bin/desktop-file-validate", entry.string()}, {}, ToolStream::Output);
    EXPECT_TRUE(valid.ok()) << valid.error();
    const std::string text = slurp(entry);
    // One element means the blanks in the path did not split it.
    EXPECT_EQ(exec_arguments(key_of(text, "Exec")), std::vector<std::string>{program.string()});
    // Path is a plain value, not a command, so only the value escapes are undone.
    EXPECT_EQ(unescape_value(key_of(text, "Path")), l.install_folder.string()) << text;
  }
  const std::string record = slurp(l.uninstall_entry);
  EXPECT_EQ(exec_arguments(key_of(record, "UninstallString")),
            (std::vector<std::string>{(l.install_folder / "larkwell-studio-uninstall").string(), "--uninstall"}));
}

// Only a leading blank becomes \s; inner ones stay. Quoting adds its own backslashes and doubles
// the percent sign, but leaves the value escapes to the other function.
TEST(EscapeDesktopValue, EscapesAndTheLeadingBlank) {
  EXPECT_EQ(escape_desktop_value(" a b\\c\nd\te\rf"), "\\sa b\\\\c\\nd\\te\\rf");
  EXPECT_EQ(quote_exec_argument("a \"b\" `c` $d \\e 100%"), "\"a \\\"b\\\" \\`c\\` \\$d \\\\e 100%%\"");
}

TEST(EstimatedSize, WholeKibPerFile) {
  support::TempFolder dir;
  for (const char* f : {"a", "b", "c"}) spill(dir.path() / f, std::string(1023, 'x'));
  spill(dir.path() / "d", std::string(2048, 'x'));
  // Rounding comes before adding: three files of 1,023 bytes give 0, where their sum of 3,069
  // bytes would give 2. Below, d adds 2 and the missing file adds nothing.
  EXPECT_EQ(estimated_size_kib(dir.path(), {"a", "b", "c"}), 0u);
  EXPECT_EQ(estimated_size_kib(dir.path(), {"a", "b", "c", "d", "missing"}), 2u);
}

// Each obstacle stops the installation at another point, and the flags show the order: menu entry,
// desktop launcher, uninstall record, then the refresh tool.
TEST_F(InstallFiles, DesktopStepFailuresAreSystemErrors) {
  struct Case {
    const char* what;
    std::function<void(const InstallLayout&)> block;
    std::vector<std::string> tail;  // the reports after "shortcuts 85"
    bool menu_entry, record, notified;
  } cases[] = {
      {"a file where the menu folder goes", [](const InstallLayout& l) { spill(l.start_menu_folder, "x"); },
       {}, false, false, false},
      {"a file where the desktop folder goes", [](const InstallLayout& l) { spill(l.desktop_folder, "x"); },
       {}, true, false, false},
      {"a folder at the record path", [](const InstallLayout& l) { fs::create_directories(l.uninstall_entry / "x"); },
       {"register 92"}, true, false, false},
  };
  for (const auto& c : cases) {
    // Obstacles from the previous case must be gone, or they would stop this one too early.
    fs::remove_all(root);
    fs::remove(calls);
    const auto l = layout();
    c.block(l);
    auto got = install(l, true, payload());
    ASSERT_FALSE(got.ok()) << c.what;
    EXPECT_EQ(got.error().kind, InstallError::Kind::System) << c.what;
    EXPECT_NE(got.error().detail.find("(os error "), std::string::npos) << got.error().detail;
    std::vector<std::string> tail;
    bool after = false;
    for (const auto& r : reports) {
      if (after) tail.push_back(std::string(r.step) + " " + std::to_string(r.percent));
      // Set after the push, so the shortcuts report itself stays out of the tail.
      after = after || r.step == kStepShortcuts;
    }
    EXPECT_EQ(tail, c.tail) << c.what;
    EXPECT_EQ(fs::is_regular_file(l.start_menu_folder / kDesktopEntryFile), c.menu_entry) << c.what;
    EXPECT_EQ(fs::is_regular_file(l.uninstall_entry), c.record) << c.what;
    EXPECT_EQ(fs::exists(calls), c.notified) << c.what;
    // The manifest is written before the desktop steps and stays when they fail; nothing copied is
    // rolled back.
    EXPECT_TRUE(fs::exists(l.install_folder / "install-manifest.txt"));
  }
}

TEST_F(InstallFiles, TheRefreshToolsOutcomeDoesNotMatter) {
  stub_tool(1);
  ASSERT_TRUE(install(layout(), false, payload()).ok());
  EXPECT_TRUE(fs::exists(calls));
  // Now the tool cannot be found at all, which is a different failure from one that runs and
  // returns an error.
  fs::remove_all(dir.path() / "bin");
  ASSERT_TRUE(install(layout(), false, payload()).ok());
  EXPECT_EQ(reports.back(), (Progress{100, kStepFinish}));
}

TEST_F(InstallFiles, UpdateReplacesAndKeepsWhatItDoesNotName) {
  const auto l = layout();
  const auto old = write_zip({{.name = "larkwell-studio", .data = testing::bytes_of("v0"), .unix_mode = 0100755},
                              {.name = "old-plugin.so", .data = testing::bytes_of("old")}});
  ASSERT_TRUE(install(l, true, old).ok());
  ASSERT_TRUE(install(l, false, payload("2")).ok());
  EXPECT_EQ(slurp(l.install_folder / "larkwell-studio"), "#!program 2");
  EXPECT_TRUE(fs::exists(l.install_folder / "old-plugin.so"));
  // The manifest is written anew from the current payload, so a file left from an earlier one
  // stays on disk but is no longer listed.
  EXPECT_EQ(slurp(l.install_folder / "install-manifest.txt").find("old-plugin"), std::string::npos);
  EXPECT_TRUE(fs::exists(l.desktop_folder / kDesktopEntryFile));  // the earlier launcher stays

  // A repair started from the installed uninstaller copies it over itself.
  installer = l.install_folder / "larkwell-studio-uninstall";
  // Source and target are now one file. A copy that emptied its target before reading would lose
  // the program, so the bytes are kept for comparison.
  const std::string before = slurp(installer);
  ASSERT_TRUE(install(l, false, payload("2")).ok());
  EXPECT_EQ(slurp(installer), before);
  EXPECT_EQ(mode_of(installer), 0755u);
}

TEST_F(InstallFiles, TwoProcessesOnOneFolderTakeTurns) {
  // A program large enough that the two copies overlap without the lock.
  std::vector<std::uint8_t> big(8 << 20);
  // Gives bytes that vary along the file, so a piece written at the wrong place would show. Both
  // children install the same data, so the result does not depend on who goes first.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
  const auto zip = write_zip({{.name = "larkwell-studio", .data = big, .method = 0, .unix_mode = 0100755}});
  const auto l = layout(false);
  pid_t children[2];
  // Both are started before either is waited for; otherwise they could not overlap.
  for (pid_t& child : children) {
    child = ::fork();
    // _exit ends the child without running the fixture's destructors or the rest of the test,
    // which belong to the parent.
    if (child == 0) _exit(install_files(zip, l, false, installer, {}).ok() ? 0 : 1);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string program = slurp(l.install_folder / "larkwell-studio");
  // Compared inside EXPECT_TRUE, so a mismatch does not print 8 MiB of data.
  EXPECT_TRUE(program == std::string(big.begin(), big.end()));
}

TEST(RunTool, OutcomeAndTheChosenStream) {
  struct Case {
    std::vector<std::string> argv;
    ToolStream stream;
    // Empty optional means success, whatever was written to the error stream. Otherwise it is the
    // chosen stream's text, trimmed at both ends and with invalid UTF-8 bytes replaced by U+FFFD.
    // A tool killed by a signal also counts as failed.
    std::optional<std::string> failure;
  } cases[] = {
      {{"sh", "-c", "echo fine; echo noise >&2"}, ToolStream::Error, std::nullopt},
      {{"sh", "-c", "echo '  out  '; echo '\t err \n' >&2; exit 3"}, ToolStream::Error, "err"},
      {{"sh", "-c", "echo '  out  '; echo err >&2; exit 3"}, ToolStream::Output, "out"},
      {{"sh", "-c", "exit 1"}, ToolStream::Output, ""},
      {{"sh", "-c", "printf 'a\\377b'; exit 1"}, ToolStream::Output, "a\xEF\xBF\xBD" "b"},
      {{"sh", "-c", "kill -9 $$"}, ToolStream::Error, ""},
      // Both pipes filled past their buffers at once.
      {{"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x; head -c 300000 /dev/zero >&2; echo; echo end >&2; exit 2"},
       ToolStream::Output, std::string(300000, 'x')},
      {{"no-such-tool-anywhere"}, ToolStream::Error, "No such file or directory (os error 2)"},
  };
  // The case with 300,000 bytes on each stream needs both pipes read together: reading one to its
  // end first would leave the child blocked on the other, and neither side would finish.
  for (const auto& c : cases) {
    auto got = run_tool(c.argv, {}, c.stream);
    EXPECT_EQ(got.ok(), !c.failure) << c.argv.back();
    if (!got.ok() && c.failure) {
      EXPECT_EQ(got.error(), *c.failure) << c.argv.back();
    }
  }
  // read fails only when there is no line to read, so the negated call also checks that the tool
  // gets an input already at its end.
  auto env = run_tool({"sh", "-c", "test \"$HOME\" = /replaced && test \"$LW_X\" = 'a b' && ! read -r x"},
                      {{"HOME", "/replaced"}, {"LW_X", "a b"}});
  EXPECT_TRUE(env.ok()) << env.error();
}

}  // namespace
}  // namespace lw::launchpad
