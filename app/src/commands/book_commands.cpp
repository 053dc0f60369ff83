// Books as a whole: creating, opening and closing one, and the interface
// language.
#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/json_text.h"
#include "app/platform.h"
#include "app/project_summary.h"
#include "lw-json/json.h"
#include "lw-layout/interface_language.h"
#include "lw-store/create_book.h"
#include "lw-store/open_book.h"
#include "lw-store/slugify.h"

namespace lw::app {
namespace {
namespace fs = std::filesystem;

// {"project":{...},"report":{...}}: what opening or creating a book answers.
std::string opened_json(const store::OpenBook& book, const store::OpenReport& report) {
  json::Ordered out = json::Ordered::object();
  out["project"] = project_summary_json(project_summary(book));
  out["report"] = store::open_report_json(report);
  return json::write_compact(out);
}

// Puts a newly made or opened book in place of the current one; the pages
// laid out for the one before are forgotten.
Reply install_book(AppState& state, store::OpenBook book, const store::OpenReport& report) {
  std::string answer;
  {
    auto guard = state.book.lock();
    if (guard.broken()) return reply_error(Failure(std::string(kInternalFailure)));
    answer = opened_json(book, report);
    book_replaced(state);
    *guard = std::move(book);
  }
  forget_layout(state);
  return answer;
}

// Closes the open book, if any, and forgets its pages.
support::Result<void, Failure> close_book(AppState& state) {
  {
    auto guard = state.book.lock();
    if (guard.broken()) return support::err(Failure(std::string(kInternalFailure)));
    book_replaced(state);
    guard->reset();
  }
  forget_layout(state);
  return {};
}

// A folder for a new book in the books folder: the slug of the title and
// ".lwstudio", or the slug, "-", a number and ".lwstudio" when that is taken.
fs::path new_book_folder(const fs::path& books, std::string_view title) {
  std::string slug = store::slugify(title);
  std::error_code ec;
  fs::path candidate = books / (slug + ".lwstudio");
  for (int n = 2; fs::exists(fs::symlink_status(candidate, ec)); ++n)
    candidate = books / (slug + "-" + std::to_string(n) + ".lwstudio");
  return candidate;
}

Reply create_project(CommandContext& c) {
  LW_TRY(auto title, c.args.text("title"));
  LW_TRY(auto author, c.args.optional_text("author"));
  std::error_code ec;
  fs::create_directories(c.folders.books, ec);
  if (ec) return reply_error(store_failure(store::store_io_error("creating the books folder", ec)));
  // The summary's root is the book folder's full path.
  fs::path folder = fs::absolute(new_book_folder(c.folders.books, title), ec);
  if (ec) return reply_error(store_failure(store::store_io_error("creating the book folder", ec)));
  LW_TRY(auto made, from_store(store::create_book(folder, title, author.value_or(""))));
  return install_book(c.state, std::move(made), store::OpenReport{});
}

Reply open_project(CommandContext& c) {
  LW_TRY(auto path, c.args.text("path"));
  // The current book goes first, so reopening it in this window works.
  LW_TRY_VOID(close_book(c.state));
  std::error_code ec;
  fs::path folder = fs::absolute(fs::path(path), ec);
  if (ec) folder = path;
  LW_TRY(auto opened, from_store(store::open_book(folder)));
  auto& o = opened;
  return install_book(c.state, std::move(o.book), o.report);
}

Reply close_project(CommandContext& c) {
  LW_TRY_VOID(close_book(c.state));
  return std::string("null");
}

Reply set_ui_language_command(CommandContext& c) {
  LW_TRY(auto language, c.args.text("language"));
  lw::layout::set_ui_language(language);
  return std::string("null");
}

}  // namespace

void register_book_commands(Dispatcher& d) {
  d.add("create_project", create_project);
  d.add("open_project", open_project);
  d.add("close_project", close_project);
  d.add("set_ui_language", set_ui_language_command);
}

}  // namespace lw::app
