// export_data, save_word, save_epub and show_export: the book's text as data
// for the front end's Word and EPUB writers, the finished files stored in the
// book's exports folder, and the last export shown in the file manager.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/exports.h"
#include "app/json_text.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-store/book_order.h"
#include "lw-store/export_files.h"

namespace lw::app {

namespace {

// Gives the front end the book's text as JSON and takes back finished Word and EPUB files to store
// as exports. Files arrive as the request body and are checked by the store before anything is
// written. Showing an export relies on the path kept in the shared state's last_export, so it has
// something to open only once that has been set.
constexpr std::string_view kWordRefused = "The Word file couldn't be saved.";
constexpr std::string_view kEbookRefused = "The ebook couldn't be saved.";
constexpr std::string_view kNothingToShow = "There is no exported file to show yet.";
constexpr std::string_view kCouldNotOpen =
    "The desktop's file opener wouldn't open it. The file is in your book's exports folder.";

// What export_data carries out of the open book, so that the JSON can be built after
// with_open_book has returned.
struct ExportBook {
  std::string title;
  std::string author;
  std::vector<store::FlatUnit> units;
};

Reply export_data(CommandContext& c) {
  LW_TRY(ExportBook book,
         with_open_book(c.state, [](store::OpenBook& b) -> support::Result<ExportBook, Failure> {
           LW_TRY(auto units, from_store(store::flatten_binder(b)));
           return ExportBook{b.project.meta.title, b.project.meta.author, std::move(units)};
         }));
  // Made an array explicitly: a default JSON value is null, and a book without units must answer
  // "chapters":[].
  json::Ordered chapters = json::Ordered::array();
  for (const auto& unit : book.units) {
    json::Ordered chapter = json::Ordered::object();
    chapter["title"] = unit.title;
    chapter["numbered"] = store::numbered_in_export(unit.kind, *unit.flags);
    chapter["kind"] = unit.kind;
    chapter["flags"] = *unit.flags;
    chapter["doc"] = *unit.doc;
    chapters.push_back(std::move(chapter));
  }
  json::Ordered out = json::Ordered::object();
  out["title"] = book.title;
  out["author"] = book.author;
  out["year"] = current_year();
  out["chapters"] = std::move(chapters);
  return json::write_compact(out);
}

Reply save_word(CommandContext& c) {
  // The null test comes first because the body is dereferenced right after it; a missing body and
  // refused bytes get the same sentence.
  if (!c.request.body || !store::word_bytes_acceptable(*c.request.body))
    return reply_error(Failure(std::string(kWordRefused)));
  return export_reply(write_export_file(c.state, *c.request.body, "Word file", "word.docx"));
}

Reply save_epub(CommandContext& c) {
  if (!c.request.body || !store::epub_bytes_acceptable(*c.request.body))
    return reply_error(Failure(std::string(kEbookRefused)));
  return export_reply(write_export_file(c.state, *c.request.body, "ebook", "ebook.epub"));
}

Reply show_export(CommandContext& c, const std::string& opener) {
  LW_TRY(bool open, c.args.boolean("open"));
  std::filesystem::path path;
  {
    // The inner block limits the lock to reading the path, which is copied out, so the lock is not
    // held while the opener is started.
    auto last = c.state.last_export.lock();
    if (last.broken()) return reply_error(Failure(std::string(kPleaseRestart)));
    std::error_code ec;
    // The error_code form doesn't throw. An export deleted since then counts as not there, just
    // like having none.
    if (!last->has_value() || !std::filesystem::is_regular_file(**last, ec))
      return reply_error(Failure(std::string(kNothingToShow)));
    path = **last;
  }
  // The desktop's opener takes one path: the file itself opens it in its
  // default program; its folder stands in for showing it selected.
  auto started = open_folder(open ? path : path.parent_path(), opener);
  if (!started.ok()) return reply_error(Failure(std::string(kCouldNotOpen), started.error()));
  return std::string("null");
}

}  // namespace

void register_export_commands(Dispatcher& dispatcher, std::string opener) {
  dispatcher.add("export_data", export_data);
  dispatcher.add("save_word", save_word);
  dispatcher.add("save_epub", save_epub);
  // The lambda owns the opener's name, since the parameter is gone when a command runs. Taking it
  // as a parameter lets a caller register another program than the default below.
  dispatcher.add("show_export", [opener = std::move(opener)](CommandContext& c) {
    return show_export(c, opener);
  });
}

void register_export_commands(Dispatcher& dispatcher) {
  register_export_commands(dispatcher, "xdg-open");
}

}  // namespace lw::app
