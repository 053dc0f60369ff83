// Saving when the disk is full or the folder may not be changed: the author
// gets the right sentence and the file on disk keeps its previous contents.
#include <sys/mount.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/create_book.h"
#include "lw-store/open_book.h"
#include "lw-store/write_atomic.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using testing::any_temporary;
using testing::HooksGuard;
using testing::PinnedClock;
using testing::TestFolder;

const std::string kDiskFull =
    "Your disk is full, so the book couldn't be saved. Free up some space and try again; your "
    "last saved version is safe.";
const std::string kNotAllowed =
    "Larkwell Studio isn't allowed to change files here (saving the book's contents list). Try "
    "saving your book in your Documents folder.";

// Injected failures: they behave as the system's would, also for root, who
// may write into read-only folders.
TEST(Faults, InjectedFailuresKeepTheProjectFile) {
  struct Case {
    WriteStep step;
    int error;
    std::string sentence;
  } cases[] = {
      {WriteStep::Write, ENOSPC, kDiskFull},   {WriteStep::Write, EDQUOT, kDiskFull},
      {WriteStep::Flush, ENOSPC, kDiskFull},   {WriteStep::Create, EACCES, kNotAllowed},
      {WriteStep::Create, EROFS, kNotAllowed}, {WriteStep::Rename, EPERM, kNotAllowed},
  };
  for (const auto& c : cases) {
    TestFolder parent;
    PinnedClock clock(1741338301042);
    auto book = create_book(parent / "b", "T", "");
    ASSERT_TRUE(book.ok());
    const std::string before = parent.read("b/project.json");
    book->project.meta.title = "Changed";
    {
      HooksGuard hooks({[&](WriteStep step, const std::filesystem::path& target) {
                          return step == c.step && target.filename() == "project.json" ? c.error
                                                                                       : 0;
                        },
                        [](std::chrono::milliseconds) {}});
      auto r = write_project_json(*book);
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().subject, "saving the book's contents list");
      EXPECT_EQ(user_message(r.error()), c.sentence);
    }
    EXPECT_EQ(parent.read("b/project.json"), before);
    EXPECT_FALSE(any_temporary(parent.path()));
  }
}

TEST(Faults, FailedBackupStopsTheWrite) {
  TestFolder parent;
  PinnedClock clock(1741338301042);
  auto book = create_book(parent / "b", "T", "");
  ASSERT_TRUE(book.ok());
  const std::string before = parent.read("b/project.json");
  HooksGuard hooks({[](WriteStep step, const std::filesystem::path& target) {
                      return step == WriteStep::Write && target.extension() == ".bak" ? ENOSPC : 0;
                    },
                    nullptr});
  auto r = write_project_json(*book);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().subject, "writing a backup");
  EXPECT_EQ(user_message(r.error()), kDiskFull);
  EXPECT_EQ(parent.read("b/project.json"), before);
}

TEST(Faults, CreateBookSteps) {
  struct Case {
    std::string file;
    std::string context;
  } cases[] = {
      {"styles.json", "writing styles.json"},
      {"0001-chapter-1.json", "writing the first chapter"},
      {"project.json", "saving the book's contents list"},
  };
  for (const auto& c : cases) {
    TestFolder parent;
    HooksGuard hooks({[&](WriteStep step, const std::filesystem::path& target) {
                        return step == WriteStep::Write && target.filename() == c.file ? ENOSPC : 0;
                      },
                      nullptr});
    auto r = create_book(parent / "b", "T", "");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().subject, c.context);
    EXPECT_FALSE(parent.exists("b/.lock-info"));  // the half-made book is not left locked
    EXPECT_TRUE(lock_project(parent / "b").ok());
  }
}

// A real small file system, when the tests may mount one (root on Linux).
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::filesystem::path& where, const char* size) : where_(where) {
    std::filesystem::create_directories(where_);
    std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (!view_.empty()) ::umount2(view_.c_str(), MNT_DETACH);
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // The same files seen through a read-only mount at `view` (the disk itself
  // cannot turn read-only while the book's lock file is open for writing).
  bool read_only_view(const std::filesystem::path& view) {
    std::filesystem::create_directories(view);
    if (::mount(where_.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    view_ = view;
    return ::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }

 private:
  std::filesystem::path where_;
  std::filesystem::path view_;
  bool mounted_ = false;
};

TEST(Faults, RealFullDiskAndReadOnlyFolder) {
  TestFolder parent;
  SmallTmpfs disk(parent / "disk", "256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  PinnedClock clock(1741338301042);
  auto book = create_book(parent / "disk/b", "T", "");
  ASSERT_TRUE(book.ok()) << technical_text(book.error());
  const std::string before = parent.read("disk/b/project.json");

  // Far more than the disk holds.
  book->project.settings = lw::json::Value{{"notes", std::string(400 * 1024, 'x')}};
  auto full = write_project_json(*book);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(user_message(full.error()), kDiskFull) << technical_text(full.error());
  EXPECT_EQ(parent.read("disk/b/project.json"), before);
  EXPECT_FALSE(any_temporary(parent / "disk"));

  ASSERT_TRUE(disk.read_only_view(parent / "view"));
  OpenBook seen_read_only{parent / "view/b", ProjectLock(), book->project, kDefaultBackupPolicy};
  *seen_read_only.project.settings = nullptr;
  seen_read_only.policy.min_interval = std::chrono::seconds(0);
  auto read_only = write_project_json(seen_read_only);
  ASSERT_FALSE(read_only.ok());
  // The backup comes first, and is refused first.
  EXPECT_EQ(read_only.error().subject, "writing a backup");
  EXPECT_EQ(read_only.error().io, std::errc::read_only_file_system);
  seen_read_only.policy = kDefaultBackupPolicy;
  // The full-disk attempt made a copy a moment ago, so none is due now.
  read_only = write_project_json(seen_read_only);
  ASSERT_FALSE(read_only.ok());
  EXPECT_EQ(user_message(read_only.error()), kNotAllowed) << technical_text(read_only.error());
  EXPECT_EQ(parent.read("disk/b/project.json"), before);
  book = support::err(StoreError{});  // drop the lock before the disk goes
}

}  // namespace
}  // namespace lw::store
