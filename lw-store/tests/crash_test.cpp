// A writer killed at random moments never leaves a book that fails to open
// or a file that holds a mix of its old and new contents.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include "lw-json/json.h"
#include "lw-store/create_book.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using testing::any_temporary;
using testing::HooksGuard;
using testing::TestFolder;

constexpr int kKills = 200;

std::string chapter_text(int version) {
  // Big enough that a torn write would show.
  return R"({"content":[{"content":[{"text":")" +
         std::string(20000, static_cast<char>('a' + version)) +
         R"(","type":"text"}],"type":"paragraph"}],"type":"doc"})";
}

// The writer: rewrites project.json (with its backup, as the store does) and
// a chapter, alternating between two versions of each, until it is killed.
// It tells the test when it starts writing.
[[noreturn]] void write_forever(const std::filesystem::path& folder, int started) {
  std::ifstream in(folder / "project.json", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto read = read_project_json(bytes);
  if (!read.ok()) ::_exit(5);
  OpenBook book{folder, ProjectLock(), std::move(read->project),
                BackupPolicy{3, std::chrono::seconds(0)}};
  const std::string chapters[2] = {chapter_text(0), chapter_text(1)};
  (void)!::write(started, "x", 1);
  ::close(started);
  for (int i = 0;; i ^= 1) {
    book.project.meta.title = i ? "Title B" : "Title A";
    if (!write_project_json(book).ok()) ::_exit(2);
    if (!write_atomic(folder / "units/0001-chapter-1.json", chapters[i]).ok()) ::_exit(3);
  }
}

pid_t start_writer(const std::filesystem::path& folder, int pipe_write_end, int pipe_read_end) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_read_end);
    write_forever(folder, pipe_write_end);
  }
  return pid;
}

// Several books at once, each with its own writer, so that starting the
// writers overlaps; every book is checked after every kill.
constexpr int kBooks = 5;

TEST(CrashSafety, KilledWritersLeaveOldOrNewContents) {
  TestFolder parent;
  std::vector<std::filesystem::path> books;
  for (int b = 0; b < kBooks; ++b) {
    books.push_back(parent / ("book" + std::to_string(b) + ".lwstudio"));
    ASSERT_TRUE(create_book(books.back(), "Title A", "").ok());
    ASSERT_TRUE(write_atomic(books.back() / "units/0001-chapter-1.json", chapter_text(0)).ok());
  }
  const std::string chapters[2] = {chapter_text(0), chapter_text(1)};

  std::mt19937 random(20250307);
  std::uniform_int_distribution<int> delay_us(0, 40000);
  int kills = 0, drafts = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (kills < kKills && std::chrono::steady_clock::now() < deadline) {
    pid_t writers[kBooks];
    int pipes[kBooks];
    for (int b = 0; b < kBooks; ++b) {
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      writers[b] = start_writer(books[b], fds[1], fds[0]);
      ::close(fds[1]);
      ASSERT_GT(writers[b], 0);
      pipes[b] = fds[0];
    }
    for (int b = 0; b < kBooks; ++b) {
      char started;
      bool under_way = ::read(pipes[b], &started, 1) == 1;  // kill it while it writes
      ::close(pipes[b]);
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
      ::kill(writers[b], SIGKILL);
      int status = 0;
      ASSERT_EQ(::waitpid(writers[b], &status, 0), writers[b]);
      ASSERT_TRUE(under_way && WIFSIGNALED(status)) << "the writer stopped by itself: " << status;
      ++kills;
    }
    for (const auto& folder : books) {
      auto opened = open_book(folder);
      ASSERT_TRUE(opened.ok()) << "after kill " << kills << ": " << technical_text(opened.error());
      const std::string& title = opened->book.project.meta.title;
      ASSERT_TRUE(title == "Title A" || title == "Title B") << title;
      std::ifstream in(folder / "units/0001-chapter-1.json", std::ios::binary);
      std::string chapter((std::istreambuf_iterator<char>(in)), {});
      ASSERT_TRUE(chapter == chapters[0] || chapter == chapters[1])
          << "after kill " << kills << ", " << chapter.size() << " bytes";
      ASSERT_TRUE(opened->report.problems.empty());
      ASSERT_FALSE(any_temporary(folder)) << "after kill " << kills;
      drafts += static_cast<int>(opened->report.recovered_drafts.size());
    }
  }
  EXPECT_GE(kills, kKills);
  // Many kills land inside a write; those drafts were set aside.
  EXPECT_GT(drafts, 0);
  std::printf("%d kills, %d drafts set aside\n", kills, drafts);
}

}  // namespace
}  // namespace lw::store
