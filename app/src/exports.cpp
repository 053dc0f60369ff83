/*
 * Saves finished export bytes in the "exports" folder of the open book and describes the result as
 * JSON. write_export_file takes the folder and title from the book, writes the file and then notes
 * its path in the shared state as the last export. export_reply turns that result, or its failure,
 * into a command's reply. Two small helpers work out the current year from a timestamp.
 */
#include "app/exports.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "app/json_text.h"
#include "lw-store/clock.h"
#include "lw-store/slugify.h"
#include "lw-store/write_atomic.h"

namespace lw::app {
namespace fs = std::filesystem;

// The two texts go through json_string so that quotes and backslashes in a path can't break the
// JSON.
std::string export_result_json(const ExportResult& r) {
  return "{\"fileName\":" + json_string(r.file_name) + ",\"folder\":" + json_string(r.folder) +
         ",\"bytes\":" + std::to_string(r.bytes) + ",\"pages\":" + std::to_string(r.pages) + "}";
}

Reply export_reply(support::Result<ExportResult, Failure> result) {
  if (!result.ok()) return support::err(std::move(result).error());
  return export_result_json(result.value());
}

support::Result<ExportResult, Failure> write_export_file(AppState& state, std::string_view bytes,
                                                         std::string_view label,
                                                         std::string_view file_name) {
  struct Book {
    fs::path folder;
    std::string title;
  };
  // Only the folder and title are taken under the book's hold; the slower disk work below runs
  // without it.
  LW_TRY(Book book, with_open_book(state, [](store::OpenBook& b) -> support::Result<Book, Failure> {
           return Book{b.folder, b.project.meta.title};
         }));
  fs::path exports = book.folder / "exports";
  std::error_code ec;
  // A folder that is already there is no error.
  fs::create_directories(exports, ec);
  if (ec)
    return support::err(store_failure(store::store_io_error("creating the exports folder", ec)));
  // With the slug "my-book" and "markdown.md" the name is "my-book-markdown.md", so a repeat
  // export goes to the same path.
  std::string name = store::slugify(book.title) + "-" + std::string(file_name);
  fs::path target = exports / name;
  if (auto w = store::write_atomic(target, bytes); !w.ok())
    return support::err(
        store_failure(store::store_io_error("saving the " + std::string(label), w.error())));
  {
    // Recorded only after the write succeeded, so a failed export leaves the earlier path in
    // place.
    auto last = state.last_export.lock();
    if (last.broken()) return support::err(Failure(std::string(kPleaseRestart)));
    *last = target;
  }
  return ExportResult{name, exports.string(), bytes.size(), 0};
}

// Reads the year from the first four characters: "2024-05-01" gives 2024, while "20a4" or an empty
// text gives none.
std::optional<std::int32_t> year_of_timestamp(std::string_view ts) {
  std::string_view head = ts.substr(0, 4);
  bool negative = false;
  if (!head.empty() && (head[0] == '+' || head[0] == '-')) {
    negative = head[0] == '-';
    head.remove_prefix(1);
  }
  if (head.empty()) return std::nullopt;
  std::int32_t v = 0;
  auto [end, err] = std::from_chars(head.data(), head.data() + head.size(), v);
  // The second test refuses digits followed by something else, which from_chars alone would
  // accept.
  if (err != std::errc() || end != head.data() + head.size()) return std::nullopt;
  return negative ? -v : v;
}

// The fixed year is used only if the timestamp can't be read.
std::int32_t current_year() {
  return year_of_timestamp(store::utc_timestamp(store::now_ms())).value_or(2026);
}

}  // namespace lw::app
