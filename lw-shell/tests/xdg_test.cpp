// XDG base and user directories as both programs read them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "lw-shell/xdg.h"
#include "support/temp_folder.h"

namespace lw::shell {
namespace {
namespace fs = std::filesystem;

GetEnv env_of(std::map<std::string, std::string> vars) { return fixed_env(std::move(vars)); }

// An absolute value wins with or without a home. A relative, empty or unset one gives
// /h/.local/share, and nothing at all when there is no home either.
TEST(XdgBase, TakesOnlyAbsoluteValuesElseFallsBackUnderHome) {
  const std::optional<fs::path> home = fs::path("/h");
  struct Case {
    std::map<std::string, std::string> vars;
    std::optional<fs::path> home;
    std::optional<fs::path> want;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/d"}}, home, fs::path("/d")},
      {{{"XDG_DATA_HOME", "rel/d"}}, home, fs::path("/h/.local/share")},
      {{{"XDG_DATA_HOME", ""}}, home, fs::path("/h/.local/share")},
      {{}, home, fs::path("/h/.local/share")},
      {{}, std::nullopt, std::nullopt},
      {{{"XDG_DATA_HOME", "/d"}}, std::nullopt, fs::path("/d")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(xdg_base(env_of(c.vars), "XDG_DATA_HOME", c.home, ".local/share"), c.want);
}

TEST(UserDir, ReadsAnyKeyOfTheUserDirsFile) {
  support::TempFolder dir;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before user_dir reads it.
  std::ofstream(dir.path() / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\n"
         "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
         "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n"
         "XDG_MUSIC_DIR=\"$HOME/\"\n"
         "XDG_VIDEOS_DIR=relative\n";
  const std::optional<fs::path> home = fs::path("/h");
  // The quotes, "$HOME" and the slash are stripped in turn, and the remaining Escritorio is joined
  // to /h.
  EXPECT_EQ(user_dir(dir.path(), "XDG_DESKTOP_DIR", home), fs::path("/h/Escritorio"));
  // An absolute path is returned as written, without the home.
  EXPECT_EQ(user_dir(dir.path(), "XDG_DOCUMENTS_DIR", home), fs::path("/srv/docs"));
  EXPECT_EQ(user_dir(dir.path(), "XDG_MUSIC_DIR", home), std::nullopt);  // disabled
  EXPECT_EQ(user_dir(dir.path(), "XDG_VIDEOS_DIR", home), std::nullopt);  // unquoted
  // The file is readable but has no line for this key.
  EXPECT_EQ(user_dir(dir.path(), "XDG_PICTURES_DIR", home), std::nullopt);
  // Without a home the "$HOME" line is skipped; the path is never returned with the variable still
  // in it.
  EXPECT_EQ(user_dir(dir.path(), "XDG_DESKTOP_DIR", std::nullopt), std::nullopt);
  // The folder doesn't exist, so the file can't be opened, which gives the same empty result as an
  // absent key.
  EXPECT_EQ(user_dir(dir.path() / "missing", "XDG_DESKTOP_DIR", home), std::nullopt);
}

}  // namespace
}  // namespace lw::shell
