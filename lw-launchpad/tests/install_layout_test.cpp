// Where an installation goes, on fake environments, and the uninstall mode.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "lw-launchpad/install_error.h"
#include "lw-launchpad/install_layout.h"
#include "support/temp_folder.h"

namespace lw::launchpad {
namespace {
namespace fs = std::filesystem;

// Lets a case list its variables as a map; whatever it leaves out counts as unset, whatever this
// process's own environment holds.
shell::GetEnv env_of(std::map<std::string, std::string> vars) {
  return shell::fixed_env(std::move(vars));
}

// HOME alone settles every place. The whole struct is compared here, so the icon folder and the
// uninstall record are covered too.
TEST(InstallLayout, NormalLayoutFollowsTheDesktopFolders) {
  auto l = install_layout(env_of({{"HOME", "/h"}}));
  EXPECT_EQ(l, (InstallLayout{"/h/.local/opt/larkwell-studio", "/h/.local/share/applications",
                              "/h/Desktop", "/h/.local/share/icons/hicolor",
                              "/h/.local/share/larkwell-studio-setup/LarkwellStudio.entry", true}));

  // Each case changes one thing. A relative XDG_DATA_HOME ("rel") is passed over for the default
  // below HOME, a trailing slash on HOME makes no difference, and with no HOME at all the paths
  // start from ".".
  struct Case {
    std::map<std::string, std::string> vars;
    fs::path install, menu, desktop;
  } cases[] = {
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}}, "/h/.local/opt/larkwell-studio",
       "/d/applications", "/h/Desktop"},
      {{{"HOME", "/h"}, {"XDG_DATA_HOME", "rel"}}, "/h/.local/opt/larkwell-studio",
       "/h/.local/share/applications", "/h/Desktop"},
      {{{"HOME", "/h/"}}, "/h/.local/opt/larkwell-studio", "/h/.local/share/applications",
       "/h/Desktop"},
      {{}, "./.local/opt/larkwell-studio", "./.local/share/applications", "./Desktop"},
      // Without a sandbox the switch has no effect.
      {{{"HOME", "/h"}, {"LW_SETUP_NO_SYSTEM", "1"}}, "/h/.local/opt/larkwell-studio",
       "/h/.local/share/applications", "/h/Desktop"},
  };
  for (const auto& c : cases) {
    auto got = install_layout(env_of(c.vars));
    EXPECT_EQ(got.install_folder, c.install);
    EXPECT_EQ(got.start_menu_folder, c.menu);
    EXPECT_EQ(got.desktop_folder, c.desktop);
    EXPECT_TRUE(got.system_changes);
  }
}

// The file is real but HOME is not: `$HOME` in the entry must become the "/h" of the given
// environment, so "$HOME/Escritorio" gives "/h/Escritorio" and not a folder below the process's
// HOME.
TEST(InstallLayout, DesktopFolderComesFromTheUserDirsFile) {
  support::TempFolder dir;
  fs::create_directories(dir.path() / "config");
  std::ofstream(dir.path() / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n";
  auto l = install_layout(env_of({{"HOME", "/h"}, {"XDG_CONFIG_HOME", (dir.path() / "config").string()}}));
  EXPECT_EQ(l.desktop_folder, fs::path("/h/Escritorio"));
}

// Being set is what counts, not the value. An empty root still selects the sandbox layout and
// gives relative paths, and LW_SETUP_NO_SYSTEM turns system changes off even as "" or "0". HOME
// has no influence once a root is set.
TEST(InstallLayout, SandboxTakesItsRootAsGiven) {
  struct Case {
    std::map<std::string, std::string> vars;
    InstallLayout want;
  } cases[] = {
      {{{"LW_SETUP_SANDBOX", "/t/"}, {"HOME", "/h"}},
       {"/t/Programs/Larkwell Studio", "/t/StartMenu", "/t/Desktop", "/t/Icons",
        "/t/Uninstall/LarkwellStudio.entry", true}},
      {{{"LW_SETUP_SANDBOX", "/t"}},
       {"/t/Programs/Larkwell Studio", "/t/StartMenu", "/t/Desktop", "/t/Icons",
        "/t/Uninstall/LarkwellStudio.entry", true}},
      {{{"LW_SETUP_SANDBOX", ""}},
       {"Programs/Larkwell Studio", "StartMenu", "Desktop", "Icons",
        "Uninstall/LarkwellStudio.entry", true}},
      {{{"LW_SETUP_SANDBOX", "rel"}, {"LW_SETUP_NO_SYSTEM", ""}},
       {"rel/Programs/Larkwell Studio", "rel/StartMenu", "rel/Desktop", "rel/Icons",
        "rel/Uninstall/LarkwellStudio.entry", false}},
      {{{"LW_SETUP_SANDBOX", "/t"}, {"LW_SETUP_NO_SYSTEM", "0"}},
       {"/t/Programs/Larkwell Studio", "/t/StartMenu", "/t/Desktop", "/t/Icons",
        "/t/Uninstall/LarkwellStudio.entry", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(install_layout(env_of(c.vars)), c.want);
}

// Records each name asked for. The exact list is compared, so a lookup of HOME or an XDG variable,
// a repeated lookup or another order fails the test.
TEST(InstallLayout, SandboxReadsNothingElse) {
  std::vector<std::string> asked;
  install_layout([&](std::string_view k) -> std::optional<std::string> {
    asked.emplace_back(k);
    if (k == "LW_SETUP_SANDBOX") return std::string("/t");
    return std::nullopt;
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"LW_SETUP_SANDBOX", "LW_SETUP_NO_SYSTEM"}));
}

// The switch may stand at any position, index 0 included, but has to be a whole argument: other
// case, a trailing space or "=1" does not match.
TEST(UninstallMode, OneArgumentMustMatchByteForByte) {
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    bool want;
  } cases[] = {
      {{"setup", "--uninstall"}, true},
      {{"--uninstall"}, true},  // the program path counts too
      {{"setup", "--Uninstall"}, false},
      {{"setup", "--uninstall "}, false},
      {{"setup", "--uninstall=1"}, false},
      {{"setup"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_uninstall_mode(c.args), c.want);
  EXPECT_FALSE(is_uninstall_mode());  // the test binary runs without it
}

// Error replies carry this text in their detail and other tests compare it literally, so wording
// and number format must stay as they are.
TEST(SystemErrorText, CLocaleMessageAndNumber) {
  EXPECT_EQ(system_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(21), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace lw::launchpad
