/*
 * Checks the groundwork of the book store: the wording of errors, time formatting, id generation,
 * atomic file writing and file backups. Results are made repeatable by pinning the clock,
 * replacing the random source and hooking into the steps of write_atomic, where a hook returns 0
 * to let a step go on or an errno value to make it fail. The file tests work in a TestFolder and
 * compare both the returned result and what is left on disk. The backup tests build on the earlier
 * parts, since a copy is named by its backup_stamp and a failed write step comes back as a
 * StoreError.
 */
#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/store_error.h"
#include "lw-store/write_atomic.h"
#include "store_test_folder.h"
#include "support/test_paths.h"

namespace lw::store {
namespace {

using testing::any_temporary;
using testing::HooksGuard;
using testing::PinnedClock;
using testing::TestFolder;

// Several system errors share one sentence for the writer: EACCES, EPERM and EROFS read as not
// allowed, ENOSPC and EDQUOT as a full disk, while the technical text still tells them apart. The
// code built with std::make_error_code must be recognised just like the one from errno_code. The
// strings are compared in full, so a change of wording has to be made here too.
TEST(StoreError, SentencesAndTechnicalTexts) {
  struct Case {
    StoreError error;
    std::string sentence;
    std::string technical;
  } cases[] = {
      {store_io_error("reading project.json", errno_code(ENOENT)),
       "A file your book needs is missing (reading project.json). If you moved or renamed the "
       "book's folder, open it from its new place.",
       "I/O error (reading project.json): No such file or directory"},
      {store_io_error("writing a backup", errno_code(EACCES)),
       "Larkwell Studio isn't allowed to change files here (writing a backup). Try saving your "
       "book in your Documents folder.",
       "I/O error (writing a backup): Permission denied"},
      {store_io_error("saving", errno_code(EPERM)),
       "Larkwell Studio isn't allowed to change files here (saving). Try saving your book in "
       "your Documents folder.",
       "I/O error (saving): Operation not permitted"},
      {store_io_error("saving", errno_code(EROFS)),
       "Larkwell Studio isn't allowed to change files here (saving). Try saving your book in "
       "your Documents folder.",
       "I/O error (saving): Read-only file system"},
      {store_io_error("saving", errno_code(ENOSPC)),
       "Your disk is full, so the book couldn't be saved. Free up some space and try again; "
       "your last saved version is safe.",
       "I/O error (saving): No space left on device"},
      {store_io_error("saving", std::make_error_code(std::errc::no_space_on_device)),
       "Your disk is full, so the book couldn't be saved. Free up some space and try again; "
       "your last saved version is safe.",
       "I/O error (saving): No space left on device"},
      {store_io_error("saving", errno_code(EDQUOT)),
       "Your disk is full, so the book couldn't be saved. Free up some space and try again; "
       "your last saved version is safe.",
       "I/O error (saving): Disk quota exceeded"},
      {store_io_error("locking the project", errno_code(EIO)),
       "Something went wrong while saving or opening your book (locking the project). Your last "
       "saved version is safe. Try again, and if it keeps happening, copy the book's folder "
       "somewhere else as a precaution.",
       "I/O error (locking the project): Input/output error"},
      {not_a_project("/b/x"),
       "\"/b/x\" doesn't look like a Larkwell Studio book. Choose the folder that ends in "
       ".lwstudio.",
       "not a project: /b/x"},
      {already_exists("/b/y"),
       "There is already something at \"/b/y\". Pick a different name for your new book.",
       "already exists: /b/y"},
      {locked("/b/z"),
       "This book is already open in another window. Close it there first, then open it here.",
       "project is locked: /b/z"},
      {corrupt("project.json", "missing field `id`"),
       "The file \"project.json\" is damaged. Larkwell Studio keeps automatic backups: open the "
       "book's backup list to restore an earlier version.",
       "corrupt file project.json: missing field `id`"},
      {format_too_new(2, 1),
       "This book was saved by a newer version of Larkwell Studio. Update the app to open it. "
       "Nothing has been changed.",
       "project format 2 is newer than supported 1"},
      {invalid_input("Give your book a title first."), "Give your book a title first.",
       "invalid input: Give your book a title first."},
      {no_such_unit("u12345678"), "The chapter \"u12345678\" couldn't be found in this book.",
       "no such unit: u12345678"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_message(c.error), c.sentence);
    EXPECT_EQ(technical_text(c.error), c.technical);
  }
}

// Both functions take milliseconds since 1970 in UTC. utc_timestamp stops at whole seconds, while
// backup_stamp keeps three digits of milliseconds and leaves out separators, so it can serve as a
// file name.
TEST(Clock, TimeTexts) {
  EXPECT_EQ(utc_timestamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(backup_stamp(0), "19700101T000000000Z");
  // The last three digits of the input, 042, become the milliseconds and keep their leading zero.
  // With a fixed width, sorting stamps as text also sorts them by time.
  EXPECT_EQ(backup_stamp(1741338301042), "20250307T090501042Z");
  // The 999 ms are cut off, not rounded, or the text would end in 02Z.
  EXPECT_EQ(utc_timestamp(1741338301999), "2025-03-07T09:05:01Z");
  EXPECT_EQ(utc_timestamp(951782400000), "2000-02-29T00:00:00Z");  // leap day
  // This is the last millisecond of the year 9999, the end of the range that four year digits can
  // hold.
  EXPECT_EQ(backup_stamp(253402300799999), "99991231T235959999Z");
  PinnedClock clock(1234);
  EXPECT_EQ(now_ms(), 1234u);
}

// std::stoull throws when the text has no hex digit to start with, so a malformed vector ends the
// test with an exception instead of counting as zero.
std::uint64_t hex64(const std::string& hex) { return std::stoull(hex, nullptr, 16); }

// Each line of the fixture gives an output size in bits, a message length and the expected output
// in hex. The message itself is not in the file and is rebuilt from its length.
TEST(Ids, SipHash13MatchesReferenceVectors) {
  std::string path = support::test_dir("/fixtures/siphash/siphash-1-3-key-00..0f.txt");
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing fixture: " << path;
  // The key is the bytes 00 to 0f, split in two halves and read little-endian, so byte 00 is the
  // lowest byte of k0 and byte 08 the lowest of k1.
  std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int bits, length;
    std::string hex;
    fields >> bits >> length >> hex;
    // siphash13 returns 64 bits, so vectors for other output sizes have nothing to be compared
    // with.
    if (bits != 64) continue;
    std::string message;
    // Byte i of the message has the value i: length 3 gives 00 01 02, and length 0 gives the empty
    // message.
    for (int i = 0; i < length; ++i) message.push_back(static_cast<char>(i));
    // The vectors list the output's bytes in little-endian order.
    std::uint64_t expected = 0;
    // Two hex digits make one byte, and byte i moves up by 8 * i bits. Output that begins "ab01"
    // therefore ends up with 0xab in the lowest byte and 0x01 in the next.
    for (int i = 0; i < 8; ++i)
      expected |= hex64(hex.substr(static_cast<std::size_t>(2 * i), 2)) << (8 * i);
    EXPECT_EQ(siphash13(k0, k1, message), expected) << "length " << length;
    ++checked;
  }
  // Without this count the test would pass with nothing compared if the fixture were empty or its
  // lines were all skipped.
  EXPECT_EQ(checked, 64);
}

TEST(Ids, LengthsAlphabetAndUniqueness) {
  std::set<std::string> short_ids;
  for (int i = 0; i < 2000; ++i) {
    std::string id = random_id(8);
    ASSERT_EQ(id.size(), 8u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    short_ids.insert(id);
  }
  // 2,000 ids of 32 bits repeat one by chance about once in 2,000 runs, so
  // the short ids may hold a repeat or two; a source that repeats itself (a
  // key or counter not advancing) repeats far more. 64-bit ids never repeat.
  EXPECT_GE(short_ids.size(), 1990u);
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(random_id(16));
  EXPECT_EQ(seen.size(), 2000u);
  // The edge lengths: no digits at all, exactly the 16 digits one hash yields, and 20, which needs
  // part of a second hash.
  EXPECT_EQ(random_id(0), "");
  EXPECT_EQ(random_id(16).size(), 16u);
  EXPECT_EQ(random_id(20).size(), 20u);
}

// The hash input: the time as a 128-bit little-endian number, the shared
// counter, the process id.
std::string id_hash_hex(std::uint64_t k0, std::uint64_t k1, std::uint64_t ms,
                        std::uint64_t counter) {
  std::string input;
  // Appends the n lowest bytes of v, lowest first: 0x0102 with n = 2 gives 02 01.
  auto put = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) input.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(ms, 8);
  // The upper half of the 128-bit time is zero, because the milliseconds fit in the lower 64 bits.
  // With the counter and the four bytes of the process id the input is 28 bytes long.
  put(0, 8);
  put(counter, 8);
  put(static_cast<std::uint32_t>(getpid()), 4);
  char buf[17];
  // The zero padding matters: without it a hash with a small top digit would print shorter, and
  // comparing leading digits with an id would go wrong. The buffer holds 16 digits and the closing
  // null.
  std::snprintf(buf, sizeof buf, "%016llx",
                static_cast<unsigned long long>(siphash13(k0, k1, input)));
  return buf;
}

// Recomputes the ids from the known key, time and counter with siphash13 itself, so a change in
// the layout of the hash input or in how the key and counter advance shows up here.
TEST(Ids, PinnedSourceAndClockGiveOneHashPerSixteenDigits) {
  const std::uint64_t ms = 1741338301042;
  PinnedClock clock(ms);
  // Fills the key bytes with 0, 1, 2 and so on. The checks below expect the first id to use this
  // key unchanged, even though earlier tests may already have drawn ids on this thread.
  set_random_source_for_testing([](std::span<std::uint8_t> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
  });
  std::string a = random_id(8), b = random_id(8);  // same millisecond, same thread
  std::string sixteen = random_id(16);
  std::string twenty = random_id(20);
  // Cleared before the first check, because a failed ASSERT returns from the test at once and
  // would leave the fixed source installed for later tests.
  set_random_source_for_testing(nullptr);
  EXPECT_NE(a, b);

  // The key halves are bytes 0..7 and 8..15 read little-endian; the first
  // half goes up by one for each hash. The counter is shared by every id the
  // process made before, so find its value from the first id.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  // Tries counter values from zero until one reproduces the eight digits of the first id. The
  // limit of a million makes a wrong hash layout end in the assertion below instead of an endless
  // loop.
  std::uint64_t counter = 0;
  while (counter < 1'000'000 && !id_hash_hex(k0, k1, ms, counter).starts_with(a)) ++counter;
  ASSERT_LT(counter, 1'000'000u) << "no counter value gives " << a;
  // Each hash moves both the key half and the counter on by one. An eight-digit id uses up a whole
  // hash and keeps its first eight digits, so b starts at the next hash and not in the second half
  // of a's.
  EXPECT_EQ(b, id_hash_hex(k0 + 1, k1, ms, counter + 1).substr(0, 8));
  EXPECT_EQ(sixteen, id_hash_hex(k0 + 2, k1, ms, counter + 2));
  // Twenty digits are the 16 of the fourth hash followed by the first 4 of the fifth.
  EXPECT_EQ(twenty, id_hash_hex(k0 + 3, k1, ms, counter + 3) +
                        id_hash_hex(k0 + 4, k1, ms, counter + 4).substr(0, 4));
}

TEST(Ids, ThreadsDrawTheirOwnKeys) {
  std::set<std::string> all;
  std::mutex m;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        std::string id = random_id(8);
        // The id is drawn before the lock is taken, so calls of random_id can overlap between
        // threads. The mutex guards only the shared set.
        std::lock_guard lock(m);
        all.insert(id);
      }
    });
  // The threads must be finished before the set is read without the lock and before the objects
  // they refer to go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(all.size(), 2000u);
}

// ---- write_atomic ----

TEST(WriteAtomic, TemporaryNames) {
  // The temporary name is a dot, the target's file name, ".lwtmp-" and the id, in the target's own
  // folder. A path without a file name uses "file" in its place.
  EXPECT_EQ(atomic_temp_path("units/0003-the-storm.json", "9f04c2ab"),
            std::filesystem::path("units/.0003-the-storm.json.lwtmp-9f04c2ab"));
  EXPECT_EQ(atomic_temp_path("dir/", "00000000"),
            std::filesystem::path("dir/.file.lwtmp-00000000"));
  // The temporary really lies beside the target under that name.
  TestFolder folder;
  std::string seen;
  // At the rename step the temporary is written but the target doesn't exist yet, so the only name
  // in the folder is the temporary's.
  HooksGuard hooks({[&](WriteStep step, const std::filesystem::path&) {
                      if (step == WriteStep::Rename) seen = folder.names("units").front();
                      return 0;
                    },
                    nullptr});
  std::filesystem::create_directories(folder / "units");
  ASSERT_TRUE(write_atomic(folder / "units/0003-the-storm.json", "x").ok());
  EXPECT_TRUE(seen.starts_with(".0003-the-storm.json.lwtmp-")) << seen;
  // The eight digits of the suffix are random, so only their number can be checked.
  EXPECT_EQ(seen.size(), std::string(".0003-the-storm.json.lwtmp-").size() + 8);
}

TEST(WriteAtomic, ReplacesContents) {
  TestFolder folder;
  folder.write("a.json", "old");
  ASSERT_TRUE(write_atomic(folder / "a.json", "new contents").ok());
  EXPECT_EQ(folder.read("a.json"), "new contents");
  // Here the target is new and the contents are empty, and that must still produce a file.
  ASSERT_TRUE(write_atomic(folder / "b.json", "").ok());
  EXPECT_TRUE(folder.exists("b.json"));
  EXPECT_FALSE(any_temporary(folder.path()));
}

// Whichever step fails, the caller gets the step's own error code, the old contents stay readable
// and the temporary is removed.
TEST(WriteAtomic, FailedStepLeavesTargetAndNoTemporary) {
  struct Case {
    WriteStep step;
    int error;
  } cases[] = {{WriteStep::Create, EACCES},
               {WriteStep::Write, ENOSPC},
               {WriteStep::Write, EDQUOT},
               {WriteStep::Flush, EIO},
               {WriteStep::Rename, EXDEV}};
  for (const auto& c : cases) {
    TestFolder folder;
    folder.write("a.json", "old");
    // Only the step under test fails. The empty second function stands in for waiting, so a rename
    // that is tried again costs the test no time.
    HooksGuard hooks(
        {[&](WriteStep step, const std::filesystem::path&) { return step == c.step ? c.error : 0; },
         [](std::chrono::milliseconds) {}});
    auto r = write_atomic(folder / "a.json", "new");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().value(), c.error);
    EXPECT_EQ(folder.read("a.json"), "old");
    EXPECT_FALSE(any_temporary(folder.path()));
  }
}

// write_atomic doesn't create the parent folder; callers must make it first.
TEST(WriteAtomic, MissingFolderFails) {
  TestFolder folder;
  auto r = write_atomic(folder / "nope/a.json", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), std::errc::no_such_file_or_directory);
}

TEST(WriteAtomic, RenameRetriesWhileTargetIsInUse) {
  // The target stays in use for the first `busy` rename attempts.
  struct Case {
    int busy;
    bool replaced;
    std::vector<int> waits;
  } cases[] = {
      {0, true, {}},
      {6, true, {15, 30, 60, 120, 240, 480}},   // free after ~half a second: seventh attempt
      {7, false, {15, 30, 60, 120, 240, 480}},  // busy for seconds: gives up
  };
  // The hook refuses the first `busy` renames, and the waits are recorded instead of slept. The
  // waits double from 15 to 480 ms, 945 ms in all, and leave room for seven attempts. With busy =
  // 6 the seventh succeeds; with busy = 7 it fails too, and no further wait follows.
  for (const auto& c : cases) {
    TestFolder folder;
    folder.write("a.json", "old");
    int attempts = 0;
    std::vector<int> waits;
    HooksGuard hooks(
        {[&](WriteStep step, const std::filesystem::path&) {
           if (step != WriteStep::Rename) return 0;
           return ++attempts <= c.busy ? EACCES : 0;
         },
         [&](std::chrono::milliseconds ms) { waits.push_back(static_cast<int>(ms.count())); }});
    auto r = write_atomic(folder / "a.json", "new");
    EXPECT_EQ(r.ok(), c.replaced);
    EXPECT_EQ(folder.read("a.json"), c.replaced ? "new" : "old");
    EXPECT_EQ(waits, c.waits);
    EXPECT_FALSE(any_temporary(folder.path()));
    if (!c.replaced) {
      EXPECT_EQ(r.error().value(), EACCES);
    }
  }
}

// ---- backups ----

TEST(Backups, FolderNames) {
  // Both kinds of separator turn into "__", so each file's backups get one folder directly under
  // .backup, whatever subfolder the file is in.
  EXPECT_EQ(backup_dir("/b", "project.json"), std::filesystem::path("/b/.backup/project.json"));
  EXPECT_EQ(backup_dir("/b", "units/0003-the-storm.json"),
            std::filesystem::path("/b/.backup/units__0003-the-storm.json"));
  EXPECT_EQ(backup_dir("/b", "notes\\n1a2b3c4d.json"),
            std::filesystem::path("/b/.backup/notes__n1a2b3c4d.json"));
}

// A missing or empty file is not an error: the result is ok and the value inside is false, meaning
// no copy was made. Callers must look at both levels.
TEST(Backups, NothingToCopyMakesNoFolder) {
  TestFolder book;
  auto missing = backup_file(book.path(), "project.json", kDefaultBackupPolicy);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(*missing);
  book.write("project.json", "");
  auto empty = backup_file(book.path(), "project.json", kDefaultBackupPolicy);
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(*empty);
  EXPECT_FALSE(book.exists(".backup"));
}

TEST(Backups, MinimumIntervalAndStampedName) {
  TestFolder book;
  PinnedClock clock(1741338301042);
  book.write("units/a.json", "v1");
  ASSERT_TRUE(*backup_file(book.path(), "units/a.json", kDefaultBackupPolicy));
  auto list = list_file_backups(book.path(), "units/a.json");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "20250307T090501042Z.bak");
  EXPECT_EQ(list[0].bytes, 2u);
  // The time is the pinned one, not the moment at which the test really wrote the file.
  EXPECT_EQ(list[0].modified_ms, 1741338301042u);
  clock.advance(10'000);
  // Ten seconds is less than the policy's minimum interval, so the call succeeds without making a
  // copy.
  EXPECT_FALSE(*backup_file(book.path(), "units/a.json", kDefaultBackupPolicy));
  clock.advance(291'000);  // 301 s after the first
  book.write("units/a.json", "v2");
  EXPECT_TRUE(*backup_file(book.path(), "units/a.json", kDefaultBackupPolicy));
  list = list_file_backups(book.path(), "units/a.json");
  ASSERT_EQ(list.size(), 2u);
  // The list runs from newest to oldest, so index 0 is the copy made last.
  EXPECT_EQ(*read_backup(book.path(), "units/a.json", list[0].name), "v2");
  EXPECT_EQ(*read_backup(book.path(), "units/a.json", list[1].name), "v1");
}

TEST(Backups, KeepPrunesOldest) {
  struct Case {
    std::uint64_t keep;
    std::size_t stays;
  } cases[] = {{30, 30}, {0, 1}, {5, 5}};
  // A zero interval lets every call copy, and advancing 1 ms gives each copy its own stamp. Of the
  // 31 copies, keep = 30 drops just the first, and keep = 0 still leaves the newest one.
  for (const auto& c : cases) {
    TestFolder book;
    PinnedClock clock(1741338301042);
    book.write("graveyard.json", "{}");
    BackupPolicy policy{c.keep, std::chrono::seconds(0)};
    for (int i = 0; i < 31; ++i) {
      ASSERT_TRUE(*backup_file(book.path(), "graveyard.json", policy));
      clock.advance(1);
    }
    auto list = list_file_backups(book.path(), "graveyard.json");
    ASSERT_EQ(list.size(), c.stays);
    EXPECT_EQ(list.front().name, backup_stamp(clock.now() - 1) + ".bak");  // newest stays
    // The clock stands 1 ms past the last copy, so the newest is at now - 1 and, with 5 kept, the
    // oldest is at now - 5.
    EXPECT_EQ(list.back().name, backup_stamp(clock.now() - c.stays) + ".bak");
  }
}

TEST(Backups, ListingTakesOnlyCopies) {
  TestFolder book;
  book.write(".backup/project.json/20250307T090501042Z.bak", "a");
  book.write(".backup/project.json/20250308T090501042Z.bak", "bb");
  book.write(".backup/project.json/notes.txt", "x");
  // An unfinished temporary has ".bak" inside its name but doesn't end in it, so it must not be
  // listed.
  book.write(".backup/project.json/.20250309T000000000Z.bak.lwtmp-12345678", "x");
  auto list = list_file_backups(book.path(), "project.json");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "20250308T090501042Z.bak");
  EXPECT_EQ(list[0].bytes, 2u);
  EXPECT_GT(list[0].modified_ms, 0u);
  EXPECT_EQ(list[1].name, "20250307T090501042Z.bak");
  EXPECT_TRUE(list_file_backups(book.path(), "nothing.json").empty());
}

TEST(Backups, ReadBackupNames) {
  TestFolder book;
  book.write(".backup/project.json/.bak", "dot");
  // A name is refused if it holds either separator or doesn't end in ".bak". That keeps reading
  // inside the file's own backup folder.
  for (const char* bad : {"../x.bak", "a/b.bak", "a\\b.bak", "x.json", "bak"}) {
    auto r = read_backup(book.path(), "project.json", bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().kind, StoreErrorKind::InvalidInput);
    EXPECT_EQ(user_message(r.error()), "That backup name isn't valid.");
  }
  // The suffix alone passes the rule, as nothing has to come before it.
  EXPECT_EQ(*read_backup(book.path(), "project.json", ".bak"), "dot");
  auto gone = read_backup(book.path(), "project.json", "20250307T090501042Z.bak");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().subject, "reading a backup");
}

// With a plain file at .backup the folder can't be made, so that error comes before the write hook
// has a say. In the other case the folder is fine and the hook's ENOSPC stops the copy. The
// subject tells the two apart.
TEST(Backups, FailedCopyIsAnError) {
  struct Case {
    bool folder_blocked;
    const char* context;
  } cases[] = {{true, "creating the backup folder"}, {false, "writing a backup"}};
  for (const auto& c : cases) {
    TestFolder book;
    book.write("cover.json", "{}");
    if (c.folder_blocked) book.write(".backup", "a file where the folder should be");
    HooksGuard hooks({[](WriteStep step, const std::filesystem::path&) {
                        return step == WriteStep::Write ? ENOSPC : 0;
                      },
                      nullptr});
    auto r = backup_file(book.path(), "cover.json", kDefaultBackupPolicy);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().subject, c.context);
    EXPECT_TRUE(list_file_backups(book.path(), "cover.json").empty());
  }
}

}  // namespace
}  // namespace lw::store
