// Extracting the carried archive: what reaches the disk, and what does not,
// for honest and damaged fixtures.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "install_fixture.h"
#include "lw-launchpad/extract_payload.h"
#include "support/temp_folder.h"
#include "zip_writer.h"

namespace lw::launchpad {
namespace {
namespace fs = std::filesystem;
using testing::bytes_of;
using testing::write_zip;
using testing::ZipWriterEntry;

using testing::slurp;
using testing::tree;

// Feeds small archives, built in memory by write_zip, to extract_payload and compares the returned
// names or error, the tree on disk and the progress reports with what each archive should give.
// The destination lies two levels below a temporary folder and does not exist at first, so an
// empty tree proves that not even a parent folder was made. Other tests call the helpers for
// names, temporaries, percentages and replacement directly, since extraction results rest on their
// rules.
struct Extraction {
  support::TempFolder dir{"lw-extract-"};
  // Built from dir, so it has to stay declared after it: members are initialised in declaration
  // order.
  fs::path folder = dir.path() / "Programs" / "Larkwell Studio";
  // Grows with each run on the same Extraction and is not cleared between runs, so tests that
  // count reports run once per object.
  std::vector<Progress> reports;

  support::Result<std::vector<std::string>, InstallError> run(const std::vector<std::uint8_t>& zip) {
    return extract_payload(zip, folder, [this](Progress p) { reports.push_back(p); });
  }
};

// A name is refused when it is rooted, starts with a drive letter and colon, holds a NUL, or
// climbs above its start at any point. For "a/../../x" the depth goes 1, 0, -1, which refuses it,
// while "a\b/../../x" goes 1, 2, 1, 0 and passes. Accepted names come back with backslashes turned
// into slashes but otherwise unnormalised: "./", "//" and a trailing slash stay.
TEST(SafeRelativePath, RulesAndTheSeparatorsGivenBack) {
  struct Case {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"/a", std::nullopt},
      {"\\a", std::nullopt},
      {"C:x", std::nullopt},
      {"c:", std::nullopt},
      {"\\\\s\\x", std::nullopt},
      {"//s/x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"..", std::nullopt},
      {"./../x", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"a/b.txt", "a/b.txt"},
      {"a\\b.txt", "a/b.txt"},
      {"./a.txt", "./a.txt"},
      {"a/../b.txt", "a/../b.txt"},
      {"a\\b/../../x", "a/b/../../x"},
      {"a//b", "a//b"},
      {"a..b", "a..b"},
      {"1:x", "1:x"},
      {"docs/", "docs/"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_relative_path(c.name), c.want) << c.name;
}

// Only the last extension gives way to ".part", so "archive.tar.gz" keeps its ".tar". A name that
// merely begins with a dot has no extension, and a dot in a parent folder does not count.
TEST(TemporaryPath, ReplacesTheExtensionOrAddsOne) {
  struct Case {
    const char* target;
    const char* want;
  } cases[] = {
      {"/f/larkwell-studio", "/f/larkwell-studio.part"}, {"/f/LICENSE", "/f/LICENSE.part"},
      {"/f/Larkwell Studio.exe", "/f/Larkwell Studio.part"}, {"/f/.env", "/f/.env.part"},
      {"/f/archive.tar.gz", "/f/archive.tar.part"},     {"/f/a.b/c", "/f/a.b/c.part"},
  };
  for (const auto& c : cases) EXPECT_EQ(temporary_path(c.target), fs::path(c.want));
}

// Copying fills the first 80 percent of the bar. 41,856,081 of 41,915,485 bytes is 79.89 and
// rounds down to 79; more bytes than the total still give 80. A total of 0 must not divide by
// zero. The last case would overflow if multiplied by 80 in 64 bits, and its exact result lies
// just under 40, so it must give 39.
TEST(CopyPercent, RoundsDownAndStopsAtEighty) {
  struct Case {
    std::uint64_t written, total;
    int want;
  } cases[] = {
      {41'856'081, 41'915'485, 79}, {41'915'485, 41'915'485, 80}, {50'000'000, 41'915'485, 80},
      {0, 41'915'485, 0},           {1, 0, 80},                   {0, 0, 0},
      {~0ull / 2, ~0ull, 39},
  };
  for (const auto& c : cases) EXPECT_EQ(copy_percent(c.written, c.total), c.want);
}

TEST(ExtractPayload, BlocksThatAreNoArchiveCreateNothing) {
  auto good = write_zip({{.name = "a", .data = bytes_of("x")}});
  // Four bytes less leave the record that ends a zip archive incomplete, so the entry list can no
  // longer be found.
  const std::vector<std::uint8_t> cut(good.begin(), good.end() - 4);
  std::vector<std::vector<std::uint8_t>> blocks = {
      {}, bytes_of("garbage, garbage, garbage and more garbage"), cut,
      write_zip({{.name = "a", .data = {}}}, {.disk = 1}), write_zip({})};
  // An archive without entries, the last block, is treated like no archive at all.
  for (const auto& block : blocks) {
    Extraction x;
    auto got = x.run(block);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), InstallError::no_payload());
    // Looks from the temporary root rather than the destination, so a stray "Programs" folder
    // would fail it too.
    EXPECT_TRUE(tree(x.dir.path()).empty());
  }
}

// The bad entry comes last, behind two good ones. Code that checked each entry just before writing
// it would leave ok.txt on disk, so the whole list has to be checked first.
TEST(ExtractPayload, AnyBadEntryRefusesTheWholeArchiveBeforeWriting) {
  const std::string unsafe = "the installer's file list is not safe";
  struct Case {
    // The name with a NUL is built with an explicit length of 3, as a plain literal would end at
    // "a". The offset 1u << 24 is 16 MiB, far beyond the end of these tiny archives.
    ZipWriterEntry last;
    std::string detail;
  } cases[] = {
      {{.name = "/a"}, unsafe},
      {{.name = "\\a"}, unsafe},
      {{.name = "C:x"}, unsafe},
      {{.name = "\\\\s\\x"}, unsafe},
      {{.name = "a/../../x"}, unsafe},
      {{.name = std::string("a\0b", 3)}, unsafe},
      {{.name = "bad/", .bad_local_signature = true}, "invalid Zip archive: Invalid local file header"},
      {{.name = "z", .flags = 1}, "unsupported Zip archive: Password required to decrypt file"},
      {{.name = "z", .method = 14}, "unsupported Zip archive: Compression method not supported"},
      {{.name = "z", .central_extra = {0x01, 0x99, 0x00, 0x00}}, "provided password is incorrect"},
      {{.name = "z", .local_offset = 1u << 24}, "i/o error"},
  };
  for (const auto& c : cases) {
    Extraction x;
    auto got = x.run(write_zip({{.name = "ok.txt", .data = bytes_of("fine")},
                                {.name = "sub/ok.txt", .data = bytes_of("fine")}, c.last}));
    ASSERT_FALSE(got.ok()) << c.detail;
    EXPECT_EQ(got.error(), InstallError::disk(c.detail));
    EXPECT_TRUE(tree(x.dir.path()).empty()) << c.detail;
    // No report may precede the refusal either, so progress starts after the checks.
    EXPECT_TRUE(x.reports.empty());
  }
}

TEST(ExtractPayload, SafeNamesLandInsideTheFolder) {
  Extraction x;
  auto got = x.run(write_zip({{.name = "a/b.txt", .data = bytes_of("1")},
                              {.name = "a\\c.txt", .data = bytes_of("2")},
                              {.name = "./d.txt", .data = bytes_of("3")},
                              {.name = "a/../e.txt", .data = bytes_of("4")},
                              {.name = "a\\b/../../x", .data = bytes_of("5")},
                              {.name = "docs/", .data = {}},
                              {.name = "empty", .data = {}}}));
  ASSERT_TRUE(got.ok()) << got.error().detail;
  // Names are returned in archive order and as safe_relative_path gives them, with "a/../e.txt"
  // unresolved. The folder entry "docs/" is missing here and is not created on disk either.
  EXPECT_EQ(*got, (std::vector<std::string>{"a/b.txt", "a/c.txt", "./d.txt", "a/../e.txt",
                                            "a/b/../../x", "empty"}));
  // The empty "a/b" is there because the path "a/b/../../x" is walked as written: the system
  // resolves ".." through real folders, so a/b must exist before x can be opened.
  EXPECT_EQ(tree(x.folder),
            (std::vector<std::string>{"a", "a/b", "a/b.txt", "a/c.txt", "d.txt", "e.txt", "empty", "x"}));
  // Listed from one level up, where a file that climbed out of the folder would show beside it.
  EXPECT_EQ(tree(x.dir.path() / "Programs"), (std::vector<std::string>{
      "Larkwell Studio", "Larkwell Studio/a", "Larkwell Studio/a/b", "Larkwell Studio/a/b.txt",
      "Larkwell Studio/a/c.txt", "Larkwell Studio/d.txt", "Larkwell Studio/e.txt",
      "Larkwell Studio/empty", "Larkwell Studio/x"}));
  EXPECT_EQ(slurp(x.folder / "x"), "5");
  // One report per read with data: five one-byte files, none for the empty one.
  ASSERT_EQ(x.reports.size(), 5u);
  for (const auto& r : x.reports) EXPECT_EQ(r.step, kStepCopy);
  EXPECT_EQ(x.reports.back().percent, 80);
}

// Shares are taken from bytes written across all entries: 262,144 * 80 / 614,401 is 34.1, twice
// that is 68.3, and 614,400 bytes stay just below 80, hence 79 until the last byte.
TEST(ExtractPayload, ProgressRisesWithTheRecordedSizes) {
  std::vector<std::uint8_t> big(600 * 1024, 'p');
  {
    Extraction x;
    auto got = x.run(write_zip({{.name = "program", .data = big}, {.name = "LICENSE", .data = bytes_of("l")}}));
    ASSERT_TRUE(got.ok());
    std::vector<int> percents;
    for (auto r : x.reports) percents.push_back(r.percent);
    // 256 KiB reads of 600 KiB, then one byte, out of 614,401 bytes in all.
    EXPECT_EQ(percents, (std::vector<int>{34, 68, 79, 80}));
  }
  {
    Extraction x;  // every size recorded as 0: the total counts as 1
    auto got = x.run(write_zip({{.name = "program", .data = big, .size = 0}, {.name = "LICENSE", .data = bytes_of("l"), .size = 0}}));
    ASSERT_TRUE(got.ok());
    // The number of reads follows the data, not the recorded sizes, so there are still three for
    // the program and one for the licence. Each has written at least one byte against a total of
    // 1, which the cap holds at 80.
    ASSERT_EQ(x.reports.size(), 4u);
    for (auto r : x.reports) EXPECT_EQ(r.percent, 80);
  }
}

// The checksum is known to be wrong only once all data has been read, so by then the temporary is
// complete, yet it never takes the target's name. Extraction is not undone as a whole: files
// finished before the failure stay, and later entries are not started.
TEST(ExtractPayload, ReadFailuresKeepTheTemporaryAndTheOldTarget) {
  std::vector<std::uint8_t> data(300 * 1024, 'n');
  Extraction x;
  fs::create_directories(x.folder);
  std::ofstream(x.folder / "LICENSE") << "old";
  auto got = x.run(write_zip({{.name = "first", .data = bytes_of("in place")},
                              {.name = "LICENSE", .data = data, .crc32 = 7},
                              {.name = "after", .data = bytes_of("never")}}));
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), InstallError::disk("Invalid checksum"));
  EXPECT_EQ(slurp(x.folder / "first"), "in place");
  EXPECT_EQ(slurp(x.folder / "LICENSE"), "old");
  EXPECT_EQ(fs::file_size(x.folder / "LICENSE.part"), data.size());
  EXPECT_FALSE(fs::exists(x.folder / "after"));

  struct Case {
    std::vector<std::uint8_t> stored;
    const char* text;
  } cases[] = {
      {std::vector<std::uint8_t>(64, 0xFF), "corrupt deflate stream"},
      {{0x4b, 0x4c}, "incomplete deflate stream"},  // a stream cut short
  };
  for (const auto& c : cases) {
    Extraction y;
    auto bad = y.run(write_zip({{.name = "first", .data = bytes_of("in place")},
                                {.name = "LICENSE", .data = data, .stored_bytes = c.stored}}));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), InstallError::disk(c.text));
    EXPECT_EQ(slurp(y.folder / "first"), "in place");
    // Here no earlier file existed, so a damaged stream must leave the target's name unused.
    EXPECT_FALSE(fs::exists(y.folder / "LICENSE"));
  }
}

TEST(ExtractPayload, ModesFollowTheStoredExecuteBitOnly) {
  // The mask belongs to the whole process and would change the expected modes, so it is fixed here
  // and put back at the end.
  const mode_t old = ::umask(022);
  Extraction x;
  auto got = x.run(write_zip({{.name = "larkwell-studio", .data = bytes_of("#!"), .unix_mode = 0104755},
                              {.name = "LICENSE", .data = bytes_of("l"), .unix_mode = 0100644},
                              {.name = "notes", .data = bytes_of("n"), .unix_mode = 0100100},
                              {.name = "dos.txt", .data = bytes_of("d")}}));
  ASSERT_TRUE(got.ok());
  auto mode = [&](const char* f) { return fs::status(x.folder / f).permissions(); };
  // Stored modes choose between two results: any file with its owner's execute bit gets 0755, as
  // 0100100 shows, and the rest, including entries without a Unix mode, get 0644.
  EXPECT_EQ(mode("larkwell-studio"), static_cast<fs::perms>(0755));  // no setuid taken
  EXPECT_EQ(mode("LICENSE"), static_cast<fs::perms>(0644));
  EXPECT_EQ(mode("notes"), static_cast<fs::perms>(0755));
  EXPECT_EQ(mode("dos.txt"), static_cast<fs::perms>(0644));
  // A leftover temporary of another mode is truncated and given the right one.
  fs::remove(x.folder / "LICENSE");
  std::ofstream(x.folder / "LICENSE.part") << "stale";
  // Opening an existing file keeps its mode, so 0700 would survive into LICENSE unless the
  // extraction sets the mode itself.
  fs::permissions(x.folder / "LICENSE.part", static_cast<fs::perms>(0700));
  ASSERT_TRUE(x.run(write_zip({{.name = "LICENSE", .data = bytes_of("l"), .unix_mode = 0100644}})).ok());
  EXPECT_EQ(mode("LICENSE"), static_cast<fs::perms>(0644));
  ::umask(old);
}

TEST(ExtractPayload, SecondExtractionReplacesAllAndKeepsForeignFiles) {
  Extraction x;
  auto v1 = write_zip({{.name = "larkwell-studio", .data = bytes_of("v1")}, {.name = "LICENSE", .data = bytes_of("L1")}});
  auto v2 = write_zip({{.name = "larkwell-studio", .data = bytes_of("v2")}, {.name = "LICENSE", .data = bytes_of("L2")}});
  ASSERT_TRUE(x.run(v1).ok());
  std::ofstream(x.folder / "notes.txt") << "mine";
  auto got = x.run(v2);
  ASSERT_TRUE(got.ok());
  // The result names what this archive holds, in archive order; the tree below is sorted and also
  // has the user's notes.txt.
  EXPECT_EQ(*got, (std::vector<std::string>{"larkwell-studio", "LICENSE"}));
  EXPECT_EQ(tree(x.folder), (std::vector<std::string>{"LICENSE", "larkwell-studio", "notes.txt"}));
  EXPECT_EQ(slurp(x.folder / "larkwell-studio"), "v2");
  EXPECT_EQ(slurp(x.folder / "LICENSE"), "L2");
}

// A file cannot be renamed over a folder. Unlike a failed read, a failed replacement removes its
// temporary, and the folder keeps its contents.
TEST(ReplaceFile, AFolderInTheWayIsADiskError) {
  support::TempFolder dir;
  fs::create_directories(dir.path() / "target" / "inside");
  std::ofstream(dir.path() / "target.part") << "new";
  auto got = replace_file(dir.path() / "target.part", dir.path() / "target");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), InstallError::disk("Is a directory (os error 21)"));
  EXPECT_FALSE(fs::exists(dir.path() / "target.part"));
  EXPECT_TRUE(fs::exists(dir.path() / "target" / "inside"));
}

TEST(ReplaceFile, ARunningProgramIsNotReplaced) {
  Extraction x;
  fs::create_directories(x.folder);
  const fs::path program = x.folder / "larkwell-studio";
  const auto inode = [&] {
    struct stat st {};
    ::stat(program.c_str(), &st);
    return st.st_ino;
  };
  std::ofstream(program) << "not running";
  // The file exists but nobody executes it, so existence alone must not count as use.
  EXPECT_FALSE(in_use_as_program(program));
  const pid_t pid = testing::start_program(program);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(in_use_as_program(program));
  // Taken after the start, because a replacement by rename would give the path another inode even
  // if the bytes were equal.
  const auto before = inode();

  auto payload = write_zip({{.name = "larkwell-studio", .data = bytes_of("new program")}});
  auto got = x.run(payload);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), InstallError::app_running());
  EXPECT_FALSE(fs::exists(x.folder / "larkwell-studio.part"));
  EXPECT_EQ(inode(), before);

  testing::stop_program(pid);
  // The same archive goes through once the process has stopped, so the refusal left nothing behind
  // that blocks a retry.
  ASSERT_TRUE(x.run(payload).ok());
  EXPECT_EQ(slurp(program), "new program");
}

}  // namespace
}  // namespace lw::launchpad
