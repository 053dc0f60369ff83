/*
 * Creates a new book on disk in a free folder and returns it open, with its project lock. The
 * title and the target folder are checked before anything is made. After that come the folders,
 * the lock, the styles and first chapter, and last the project data that refers to the chapter.
 */
#include "lw-store/create_book.h"

#include "lw-store/clock.h"
#include "lw-store/ids.h"
#include "lw-store/title_text.h"
#include "lw-store/write_atomic.h"
#include "lw-text/unicode.h"

namespace lw::store {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStyles = "{\"formatVersion\":1,\"styles\":{}}\n";
constexpr std::string_view kFirstChapter = R"({"content":[{"type":"paragraph"}],"type":"doc"})";
constexpr const char* kFirstChapterFile = "0001-chapter-1.json";

// Missing or empty; anything else (including a folder that cannot be
// listed, or a file) is taken.
bool folder_is_free(const fs::path& folder) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link counts as taken: it exists here,
  // and listing it then fails.
  if (!fs::exists(fs::symlink_status(folder, ec))) return true;
  fs::directory_iterator it(folder, ec);
  return !ec && it == fs::directory_iterator();
}

}  // namespace

StoreResult<OpenBook> create_book(const fs::path& folder, std::string_view title,
                                  std::string_view author) {
  const std::string trimmed = clean_title(title);
  if (trimmed.empty()) return support::err(invalid_input("Give your book a title first."));
  if (!folder_is_free(folder)) return support::err(already_exists(folder.string()));

  std::error_code ec;
  fs::create_directories(folder, ec);
  // The first failure stops the remaining folders from being made, so ec still holds that error
  // when it is reported.
  for (const char* sub : {"units", "assets", "profiles", "snapshots"})
    if (!ec) fs::create_directory(folder / sub, ec);
  if (ec) return support::err(store_io_error("creating the book folder", ec));

  LW_TRY(ProjectLock lock, lock_project(folder));

  UnitRef first;
  first.id = "u" + random_id(8);
  first.file = kFirstChapterFile;
  first.kind = "chapter";
  first.title = "Chapter 1";

  ProjectFile project;
  project.format_version = kProjectFormatVersion;
  project.id = random_id(16);
  // One clock reading serves both fields, so a new book has equal creation and change times.
  project.created_at = project.modified_at = utc_timestamp(now_ms());
  project.meta.title = trimmed;
  project.meta.author = clean_title(author);
  project.units.push_back(std::move(first));

  OpenBook book{folder, std::move(lock), std::move(project), kDefaultBackupPolicy};

  auto styles = write_atomic(folder / "styles.json", kStyles);
  if (!styles.ok()) return support::err(store_io_error("writing styles.json", styles.error()));
  auto chapter = write_atomic(folder / "units" / kFirstChapterFile, kFirstChapter);
  if (!chapter.ok())
    return support::err(store_io_error("writing the first chapter", chapter.error()));
  // Comes last, so that the chapter file named in the project is already in place.
  LW_TRY_VOID(write_project_json(book));
  return book;
}

}  // namespace lw::store
