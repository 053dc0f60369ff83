// The setup program that carries the application, run as a process in a
// fresh folder of its own (sandbox root, HOME, XDG folders, the application's
// folders and a stub desktop database tool first on PATH): every road a user
// takes, unattended and through the bridge.
#include <gtest/gtest.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_client.h"
#include "install_fixture.h"
#include "lw-json/json.h"
#include "lw-launchpad/product.h"
#include "lw-launchpad/zip_reader.h"
#include "support/test_paths.h"

#ifdef LW_HAS_SETUP_PROGRAM
namespace lw::launchpad {
namespace {

using namespace lw::launchpad::testing;
using app::devtools::BridgeClient;
namespace fs = std::filesystem;

// True when the two files hold the same bytes, read a piece at a time (the
// program of a sanitizer build is large).
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
      return false;
  }
  return fa.eof() && fb.eof();
}

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_ino;
}

// Names in `folder` that end in ".part".
std::vector<std::string> part_files(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& name : tree(folder))
    if (name.ends_with(".part")) out.push_back(name);
  return out;
}

class SetupEndToEnd : public InstallSandbox {
 protected:
  fs::path books = dir.path() / "books";

  void SetUp() override {
    InstallSandbox::SetUp();
    spill(books / "My Book" / "book.json", "{}");
  }

  // The variables every program of a test sees besides the fixture's HOME,
  // XDG_DATA_HOME, XDG_CONFIG_HOME and PATH.
  std::map<std::string, std::string> base_env() const {
    return {{"LW_SETUP_SANDBOX", root.string()},
            {"XDG_CACHE_HOME", (dir.path() / "home/.cache").string()},
            {"XDG_STATE_HOME", (dir.path() / "home/.local/state").string()},
            {"LARKWELL_BOOKS_DIR", books.string()},
            {"LARKWELL_CONFIG_DIR", (dir.path() / "config").string()},
            {"LARKWELL_TRASH_DIR", (dir.path() / "trash").string()}};
  }

  // Runs `program` (the setup program unless given) with `args`, system
  // changes on unless `system_changes` is false.
  Outcome setup(const std::vector<std::string>& args, bool system_changes = true,
                const std::string& argv0 = "larkwell-studio-setup",
                const std::string& program = support::named_test_path("larkwell-studio-setup")) {
    ProgramRun run{.argv0 = argv0, .args = args};
    for (const auto& [name, value] : base_env()) run.env[name] = value;
    if (!system_changes) run.env["LW_SETUP_NO_SYSTEM"] = "1";
    return run_program(program, run, dir.path());
  }

  std::unique_ptr<BridgeClient> bridge(
      const std::string& program = support::named_test_path("larkwell-studio-setup")) const {
    return std::make_unique<BridgeClient>(program, base_env(), (dir.path() / "bridge-err.txt").string());
  }

  fs::path folder() const { return layout().install_folder; }
  fs::path program() const { return folder() / kProgramFile; }
  fs::path menu_entry() const { return layout().start_menu_folder / kDesktopEntryFile; }
  fs::path desktop_entry() const { return layout().desktop_folder / kDesktopEntryFile; }
  fs::path icon() const { return layout().icon_theme_folder / kIconFile; }
  fs::path record() const { return layout().uninstall_entry; }

  // Every place an installation writes, below the folder and outside it.
  std::vector<std::string> installed_files(bool system_changes) const {
    std::vector<std::string> files{"Programs", "Programs/Larkwell Studio",
                                   "Programs/Larkwell Studio/LICENSE.txt",
                                   "Programs/Larkwell Studio/THIRD-PARTY-NOTICES.md",
                                   "Programs/Larkwell Studio/install-manifest.txt",
                                   "Programs/Larkwell Studio/larkwell-studio",
                                   "Programs/Larkwell Studio/larkwell-studio-uninstall"};
    if (system_changes)
      files.insert(files.end(), {"Icons", "Icons/256x256", "Icons/256x256/apps",
                                 "Icons/256x256/apps/org.larkwell.studio.png", "StartMenu",
                                 "StartMenu/org.larkwell.studio.desktop", "Uninstall",
                                 "Uninstall/LarkwellStudio.entry"});
    std::sort(files.begin(), files.end());
    return files;
  }
};

constexpr const char* kManifest =
    "larkwell-studio\nLICENSE.txt\nTHIRD-PARTY-NOTICES.md\nlarkwell-studio-uninstall\ninstall-manifest.txt";

TEST_F(SetupEndToEnd, SwitchesChooseWhatRuns) {
  struct Case {
    std::string argv0;
    std::vector<std::string> args;
    bool installed_after;
  } cases[] = {
      {"larkwell-studio-setup", {"/S"}, true},
      {"larkwell-studio-setup", {"/s", "--uninstall"}, false},
      {"larkwell-studio-setup", {"a", "/s", "b"}, true},
      {"larkwell-studio-setup", {"--uninstall", "/s"}, false},
      {"larkwell-studio-setup", {"--Uninstall", "/s"}, true},  // the uninstall switch is case-sensitive
      {"--uninstall", {"/s"}, false},                          // the program path counts for it
      // No unattended switch: the bridge, which ends with its input.
      {"larkwell-studio-setup", {"/silent"}, false},
      {"larkwell-studio-setup", {"-s"}, false},
      {"larkwell-studio-setup", {"--SILENT"}, false},
      {"larkwell-studio-setup", {"s"}, false},
  };
  for (const auto& c : cases) {
    std::string what = c.argv0;
    for (const auto& a : c.args) what += " " + a;
    auto o = setup(c.args, false, c.argv0);
    EXPECT_EQ(o.status, 0) << what;
    EXPECT_EQ(o.out, "") << what;
    EXPECT_EQ(o.err, "") << what;
    EXPECT_EQ(fs::exists(program()), c.installed_after) << what;
  }
  EXPECT_EQ(tree(root), std::vector<std::string>{"Programs"});
}

TEST_F(SetupEndToEnd, AnUnattendedInstallWritesTheFilesAndNeverADesktopLauncher) {
  auto o = setup({"/s"}, false);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(tree(root), installed_files(false));
  EXPECT_EQ(mode_of(program()), 0755u);
  EXPECT_EQ(mode_of(folder() / kUninstallerFile), 0755u);
  EXPECT_EQ(mode_of(folder() / "LICENSE.txt"), 0644u);
  EXPECT_TRUE(same_bytes(program(), support::named_test_path("larkwell-studio")));
  EXPECT_TRUE(
      same_bytes(folder() / kUninstallerFile, support::named_test_path("larkwell-studio-setup")));
  EXPECT_EQ(slurp(folder() / kManifestFile), kManifest);
  EXPECT_EQ(slurp(folder() / "LICENSE.txt"),
            slurp(fs::path(support::test_dir()) / "../../LICENSE.txt"));
  EXPECT_FALSE(fs::exists(calls));

  // System changes on: the menu entry, the icon and the record, still no launcher.
  o = setup({"/s"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(tree(root), installed_files(true));
  EXPECT_FALSE(fs::exists(desktop_entry()));
  EXPECT_NE(slurp(record()).find("UninstallString="), std::string::npos);
}

TEST_F(SetupEndToEnd, AnUpdateReplacesTheFilesAndKeepsForeignOnes) {
  ASSERT_EQ(setup({"/s"}).status, 0);
  const std::string record_before = slurp(record());
  spill(folder() / "LICENSE.part", "left by a run that was cut short");
  spill(folder() / "notes.txt", "the user's own");

  EXPECT_EQ(setup({"/s"}).status, 0);
  EXPECT_EQ(slurp(folder() / kManifestFile), kManifest);
  EXPECT_EQ(part_files(folder()), std::vector<std::string>{});
  EXPECT_EQ(slurp(folder() / "notes.txt"), "the user's own");
  EXPECT_EQ(slurp(record()), record_before);

  // The same through the bridge, with its progress set aside as events.
  spill(folder() / "LICENSE.part", "left again");
  auto client = bridge();
  const auto info = client->call("info")["ok"];
  EXPECT_EQ(info["existing"], true);
  EXPECT_EQ(info["has_app"], true);
  client->call("install", {{"desktopShortcut", true}});
  EXPECT_EQ(client->last_line(), R"({"id":2,"ok":null})");
  ASSERT_FALSE(client->events().empty());
  EXPECT_EQ(client->events().front(), R"({"event":"progress","payload":{"percent":0,"step":"copy"}})");
  EXPECT_EQ(client->events().back(), R"({"event":"progress","payload":{"percent":100,"step":"finish"}})");
  EXPECT_EQ(client->finish(), 0);
  EXPECT_EQ(slurp(folder() / kManifestFile), kManifest);
  EXPECT_EQ(part_files(folder()), std::vector<std::string>{});
  EXPECT_EQ(slurp(folder() / "notes.txt"), "the user's own");
  EXPECT_TRUE(fs::exists(desktop_entry()));
}

TEST_F(SetupEndToEnd, AFailedStepStopsTheInstallWhereItStands) {
  fs::create_directories(folder() / "LICENSE.part");
  auto o = setup({"/s"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out + o.err, "");  // a failure is reported by the status alone
  EXPECT_TRUE(same_bytes(program(), support::named_test_path("larkwell-studio")));
  EXPECT_FALSE(fs::exists(folder() / "THIRD-PARTY-NOTICES.md"));
  EXPECT_FALSE(fs::exists(folder() / kManifestFile));
  EXPECT_FALSE(fs::exists(menu_entry()));
  EXPECT_FALSE(fs::exists(icon()));
  EXPECT_FALSE(fs::exists(record()));

  auto client = bridge();
  client->call("install", {{"desktopShortcut", true}});
  EXPECT_EQ(client->last_line(), R"x({"id":1,"err":{"code":"disk","detail":"Is a directory (os error 21)"}})x");
  EXPECT_EQ(client->finish(), 0);
  EXPECT_FALSE(fs::exists(desktop_entry()));
}

TEST_F(SetupEndToEnd, TheRunningApplicationIsNeitherReplacedNorRemoved) {
  ASSERT_EQ(setup({"/s"}).status, 0);
  const ino_t before = inode_of(program());
  {
    // The installed application, serving its bridge while its input is open.
    auto app = bridge(program().string());
    for (int i = 0; i < 500 && !in_use_as_program(program()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(in_use_as_program(program()));

    auto o = setup({"/s"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(inode_of(program()), before);
    EXPECT_EQ(part_files(root), std::vector<std::string>{});

    o = setup({"--uninstall", "/s"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_TRUE(fs::exists(folder() / kUninstallerFile));
    EXPECT_TRUE(fs::exists(record()));
    EXPECT_TRUE(fs::exists(menu_entry()));
    EXPECT_EQ(app->finish(), 0);
  }

  // Once it has ended, the installed uninstaller removes everything, itself included.
  const auto books_before = tree(books);
  auto o = setup({"--uninstall", "/s"}, true, (folder() / kUninstallerFile).string(),
                 (folder() / kUninstallerFile).string());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_FALSE(fs::exists(folder()));
  EXPECT_FALSE(fs::exists(menu_entry()));
  EXPECT_FALSE(fs::exists(icon()));
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_EQ(tree(books), books_before);
}

TEST_F(SetupEndToEnd, TheLayoutVariablesAsTheProgramReadsThem) {
  // An empty sandbox root is the working folder.
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  ProgramRun run{.argv0 = "larkwell-studio-setup", .args = {"/s"}, .cwd = work};
  run.env = {{"LW_SETUP_SANDBOX", ""}, {"LW_SETUP_NO_SYSTEM", "1"}};
  EXPECT_EQ(run_program(support::named_test_path("larkwell-studio-setup"), run, dir.path()).status,
            0);
  EXPECT_TRUE(fs::exists(work / "Programs/Larkwell Studio" / kProgramFile));

  // Without a sandbox the switch does nothing: the normal layout below HOME,
  // desktop files written.
  run = {.argv0 = "larkwell-studio-setup", .args = {"/s"}};
  run.env = {{"LW_SETUP_SANDBOX", std::nullopt}, {"LW_SETUP_NO_SYSTEM", "1"}};
  EXPECT_EQ(run_program(support::named_test_path("larkwell-studio-setup"), run, dir.path()).status,
            0);
  const InstallLayout normal = install_layout();
  EXPECT_EQ(normal.install_folder, dir.path() / "home/.local/opt/larkwell-studio");
  EXPECT_TRUE(fs::exists(normal.install_folder / kProgramFile));
  EXPECT_TRUE(fs::exists(normal.start_menu_folder / kDesktopEntryFile));
  EXPECT_TRUE(fs::exists(normal.uninstall_entry));
}

TEST_F(SetupEndToEnd, AnOwnPathThatCannotBeReadFailsTheUnattendedInstall) {
  // The program linked in below a folder whose path is longer than a path
  // may be, so that its own path cannot be read back; it is started by a
  // name relative to that folder.
  const std::string part(200, 'd');
  std::vector<int> fds{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (int i = 0; i < 22; ++i) {
    ASSERT_EQ(::mkdirat(fds.back(), part.c_str(), 0755), 0);
    fds.push_back(::openat(fds.back(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_GE(fds.back(), 0);
  }
  ASSERT_EQ(::linkat(AT_FDCWD, support::named_test_path("larkwell-studio-setup").c_str(),
                     fds.back(), "setup", 0),
            0)
      << std::strerror(errno);
  ProgramRun run{.argv0 = "./setup", .args = {"/s"}, .cwd_fd = fds.back()};
  for (const auto& [name, value] : base_env()) run.env[name] = value;
  auto o = run_program("./setup", run, dir.path());
  EXPECT_EQ(o.status, 1);
  // Standard error is not looked at: a sanitizer build's runtime warns there
  // that it cannot read the program's name either.
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(tree(root), std::vector<std::string>{});

  // Taken down from the bottom, as the whole path cannot be named.
  ::unlinkat(fds.back(), "setup", 0);
  for (std::size_t i = fds.size() - 1; i > 0; --i) {
    ::close(fds[i]);
    ::unlinkat(fds[i - 1], part.c_str(), AT_REMOVEDIR);
  }
  ::close(fds[0]);
}

TEST_F(SetupEndToEnd, InputClosedDuringAnInstallEndsTheProgramAtOnce) {
  // The request and the end of input come together: the job has barely
  // started when the process ends, so no answer and no manifest are written
  // (a first progress event may be).
  const fs::path in = dir.path() / "in.txt";
  spill(in, R"({"id":1,"cmd":"install","args":{"desktopShortcut":false}})" "\n");
  ProgramRun run{.argv0 = "larkwell-studio-setup", .input_file = in.string()};
  for (const auto& [name, value] : base_env()) run.env[name] = value;
  auto o = run_program(support::named_test_path("larkwell-studio-setup"), run, dir.path());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find(R"({"id")"), std::string::npos) << o.out;
  EXPECT_FALSE(fs::exists(folder() / kManifestFile));

  EXPECT_EQ(setup({"/s"}).status, 0);
  EXPECT_EQ(slurp(folder() / kManifestFile), kManifest);
  EXPECT_EQ(part_files(root), std::vector<std::string>{});
}

TEST_F(SetupEndToEnd, TheSetupProgramWithoutAnArchive) {
  auto client = bridge(support::named_test_path("larkwell-studio-setup-empty"));
  EXPECT_EQ(client->call("info")["ok"]["has_app"], false);
  client->call("install", {{"desktopShortcut", false}});
  EXPECT_EQ(client->last_line(), R"({"id":2,"err":{"code":"no_payload"}})");
  EXPECT_EQ(client->finish(), 0);
  EXPECT_EQ(setup({"/s"}, true, "larkwell-studio-setup",
                  support::named_test_path("larkwell-studio-setup-empty"))
                .status,
            1);
  EXPECT_EQ(tree(root), std::vector<std::string>{});
}

// The archive linked into the program, found through the symbols that mark
// its start and end.
std::vector<std::uint8_t> embedded_archive(const fs::path& program) {
  const std::string elf = slurp(program);
  const auto* base = reinterpret_cast<const unsigned char*>(elf.data());
  Elf64_Ehdr eh;
  std::memcpy(&eh, base, sizeof eh);
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), base + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  std::uint64_t start = 0, end = 0;
  for (const auto& sh : sections) {
    if (sh.sh_type != SHT_SYMTAB) continue;
    const char* names = elf.data() + sections[sh.sh_link].sh_offset;
    for (std::size_t at = sh.sh_offset; at + sizeof(Elf64_Sym) <= sh.sh_offset + sh.sh_size; at += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, base + at, sizeof sym);
      const std::string_view name = names + sym.st_name;
      if (name == "lw_embed_setup_payload_0") start = sym.st_value;
      if (name == "lw_embed_setup_payload_0_end") end = sym.st_value;
    }
  }
  // From addresses to file offsets, through the section that holds them.
  for (const auto& sh : sections)
    if (sh.sh_type == SHT_PROGBITS && sh.sh_addr <= start && end <= sh.sh_addr + sh.sh_size && start < end)
      return {base + sh.sh_offset + (start - sh.sh_addr), base + sh.sh_offset + (end - sh.sh_addr)};
  return {};
}

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

TEST(SetupArchive, TheProgramCarriesTheApplicationLicenceAndNotices) {
  const auto block = embedded_archive(support::named_test_path("larkwell-studio-setup"));
  ASSERT_GT(block.size(), 22u);
  auto archive = ZipArchive::open(block);
  ASSERT_TRUE(archive.ok()) << archive.error();
  struct Want {
    std::string name;
    std::uint32_t mode;
  } wants[] = {{"larkwell-studio", 0100755}, {"LICENSE.txt", 0100644}, {"THIRD-PARTY-NOTICES.md", 0100644}};
  ASSERT_EQ(archive.value().size(), std::size(wants));
  // No archive comment: the end record closes the block.
  EXPECT_EQ(std::memcmp(&block[block.size() - 22], "PK\5\6", 4), 0);
  EXPECT_EQ(le16(&block[block.size() - 2]), 0);
  std::uint64_t next_local = 0;
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    const ZipRecord& r = archive.value().record(i);
    EXPECT_EQ(r.name, wants[i].name);
    EXPECT_EQ(r.unix_mode(), wants[i].mode) << r.name;
    EXPECT_EQ(r.made_by, (3 << 8) | 20) << r.name;
    EXPECT_EQ(r.method, 8) << r.name;
    EXPECT_EQ(r.flags, 0) << r.name;
    // Entries follow each other with nothing between: no extra field, no
    // data descriptor.
    EXPECT_EQ(r.local_offset, next_local) << r.name;
    const std::uint8_t* local = &block[r.local_offset];
    EXPECT_EQ(le16(local + 10), 0) << r.name;       // 00:00:00
    EXPECT_EQ(le16(local + 12), 0x21) << r.name;    // 1980-01-01
    EXPECT_EQ(le16(local + 28), 0) << r.name;       // extra field length
    next_local = r.local_offset + 30 + r.name.size() + r.compressed_size;
  }
  // The central headers: the same date, no extra field, no comment.
  std::size_t at = next_local;
  for (const auto& want : wants) {
    const std::uint8_t* central = &block[at];
    EXPECT_EQ(le16(central + 12), 0) << want.name;
    EXPECT_EQ(le16(central + 14), 0x21) << want.name;
    EXPECT_EQ(le16(central + 30), 0) << want.name;
    EXPECT_EQ(le16(central + 32), 0) << want.name;
    at += 46 + le16(central + 28);
  }
  // The program inflates to the very file of this build.
  auto entry = archive.value().entry(0);
  ASSERT_TRUE(entry.ok());
  std::vector<std::uint8_t> piece(1 << 20);
  std::uint64_t size = 0;
  for (;;) {
    auto n = entry.value().read(piece);
    ASSERT_TRUE(n.ok()) << n.error();
    if (n.value() == 0) break;
    size += n.value();
  }
  EXPECT_EQ(size, fs::file_size(support::named_test_path("larkwell-studio")));
}

}  // namespace
}  // namespace lw::launchpad
#endif
