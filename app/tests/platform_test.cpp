// Known folders, the freedesktop trash and opening a folder without a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/platform.h"
#include "support/temp_folder.h"

namespace lw::app {
namespace {
namespace fs = std::filesystem;

// Runs the platform functions against real files in a temporary folder and checks the paths they
// return and what they leave on disk. Environment variables come from a map passed through env_of,
// so the resolved folders depend on what a test lists and not on the machine it runs on. The trash
// test moves a book of the same name twice, and the last test starts a small script that writes
// down the arguments it was given.
GetEnv env_of(std::map<std::string, std::string> vars) { return shell::fixed_env(std::move(vars)); }

TEST(KnownFolders, FollowXdgUnlessTheLarkwellVariablesSayOtherwise) {
  support::TempFolder dir;
  auto home = dir.path() / "home";
  // Made here because the ofstream further down creates a file but not the folder around it.
  fs::create_directories(home / ".config");

  auto k = resolve_known_folders(env_of({{"HOME", home.string()}})).value();
  EXPECT_EQ(k.books, home / "Documents" / "Larkwell Studio");
  EXPECT_EQ(k.settings, home / ".config" / "larkwell-studio");
  EXPECT_EQ(k.data, home / ".local/share" / "larkwell-studio");
  EXPECT_EQ(k.trash, home / ".local/share" / "Trash");

  // The documents folder of the user dirs file, and XDG homes when absolute.
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  // The relative config home is passed over, so the user dirs file is still found under
  // home/.config, and its $HOME/Dokumente becomes the parent of the books folder.
  k = resolve_known_folders(env_of({{"HOME", home.string()},
                                    {"XDG_DATA_HOME", "/data"},
                                    {"XDG_CONFIG_HOME", "relative/ignored"}}))
          .value();
  EXPECT_EQ(k.books, home / "Dokumente" / "Larkwell Studio");
  EXPECT_EQ(k.trash, fs::path("/data/Trash"));

  // HOME is missing on purpose: the three overrides are enough to resolve the folders without it.
  k = resolve_known_folders(env_of({{"LARKWELL_BOOKS_DIR", "/b"},
                                    {"LARKWELL_CONFIG_DIR", "/c"},
                                    {"LARKWELL_TRASH_DIR", "/t"}}))
          .value();
  EXPECT_EQ(k.books, fs::path("/b"));
  EXPECT_EQ(k.settings, fs::path("/c"));
  EXPECT_EQ(k.trash, fs::path("/t"));

  auto none = resolve_known_folders(env_of({}));
  ASSERT_FALSE(none.ok());
  // The error has to name a variable that the user can set to get going.
  EXPECT_NE(none.error().find("LARKWELL_BOOKS_DIR"), std::string::npos);
}

TEST(Trash, MovesIntoFilesWithAnInfoFileAndNumbersRepeats) {
  support::TempFolder dir;
  auto trash = dir.path() / "trash";
  auto book = dir.path() / "My Book.lwstudio";
  for (int round = 0; round < 2; ++round) {
    fs::create_directories(book / "units");
    std::ofstream(book / "project.json") << "{}";
    auto name = move_to_trash(book, trash);
    ASSERT_TRUE(name.ok()) << name.error();
    // The number goes after the extension, and the info file in the next check takes the same
    // numbered name.
    EXPECT_EQ(name.value(), round == 0 ? "My Book.lwstudio" : "My Book.lwstudio.2");
    EXPECT_FALSE(fs::exists(book));
    EXPECT_TRUE(fs::exists(trash / "files" / name.value() / "project.json"));
    std::ifstream info(trash / "info" / (name.value() + ".trashinfo"));
    std::string l1, l2, l3;
    std::getline(info, l1);
    std::getline(info, l2);
    std::getline(info, l3);
    EXPECT_EQ(l1, "[Trash Info]");
    // The space is percent-encoded as %20. The temporary folder's own path is compared as it
    // stands, so it must hold no character that needs encoding.
    EXPECT_EQ(l2, "Path=" + (dir.path() / "My%20Book.lwstudio").string());
    EXPECT_EQ(l3.rfind("DeletionDate=", 0), 0u);
    // The key with its equals sign has 13 characters, and a date such as 2000-01-31T12:00:00 has
    // 19.
    EXPECT_EQ(l3.size(), 13u + 19u);
  }
  EXPECT_FALSE(move_to_trash(dir.path() / "missing", trash).ok());
}

TEST(OpenFolder, StartsTheProgramWithTheFolderAsItsOnlyArgument) {
  support::TempFolder dir;
  auto script = dir.path() / "fake-open";
  auto out = dir.path() / "args.txt";
  // The script prints the argument count and then each argument, with a bar after each. A single
  // argument "a b" gives "1|a b|", while a split one would give "2|a|b|".
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // A name that a shell would expand or split must arrive untouched.
  auto folder = dir.path() / "a b; $(touch pwned) *";
  ASSERT_TRUE(open_folder(folder, script.string()).ok());
  // The program runs on its own after open_folder returns, so the test polls for its output, up to
  // 200 times 10 ms, or about two seconds.
  for (int i = 0; i < 200 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The shell creates the output file before printf fills it, so the file's existence alone does
  // not mean that the text is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "1|" + folder.string() + "|");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  EXPECT_FALSE(open_folder(folder, (dir.path() / "no-such-program").string()).ok());
}

}  // namespace
}  // namespace lw::app
