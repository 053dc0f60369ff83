// export_book_markdown, export_notes_markdown, import_notes_markdown
#include <filesystem>

#include "app/commands.h"
#include "app/exports.h"
#include "command_helpers.h"
#include "lw-store/book_order.h"
#include "lw-store/markdown_export.h"
#include "lw-store/markdown_import.h"

namespace lw::app {

namespace {

using store::OpenBook;

// A relative folder would be taken from wherever the program happens to run.
constexpr std::string_view kNotAFullPath =
    "Choose the folder by its full path, one that starts with \"/\".";

// The test looks only at the text of the path, so "/srv/notes" passes even if no such folder
// exists, while "notes/out" gets the sentence above as its failure.
support::Result<std::filesystem::path, Failure> full_folder_path(const std::string& dir) {
  std::filesystem::path path(dir);
  if (!path.is_absolute()) return support::err(Failure(std::string(kNotAFullPath)));
  return path;
}

// The whole book as one Markdown text: each unit in book order under its
// title, footnote numbers running on from unit to unit.
support::Result<std::string, Failure> book_markdown(AppState& state) {
  // The lambda builds the text while the open book is held and returns it as a string, so callers
  // need no hold on the book to use it.
  return with_open_book(state, [](OpenBook& book) -> support::Result<std::string, Failure> {
    LW_TRY(auto units, from_store(store::flatten_binder(book)));
    std::string out;
    std::uint64_t footnotes = 0;
    for (const auto& unit : units) {
      const store::MarkdownOutput md = store::doc_to_markdown(*unit.doc, footnotes);
      // The running total is passed into the next call: if the first unit has 3 footnotes and the
      // second 2, the calls get 0, 3 and then 5.
      footnotes += md.footnotes;
      // The separator goes in before a unit rather than after it, so the text neither starts nor
      // ends with blank lines.
      if (!out.empty()) out += "\n\n";
      out += "# " + store::markdown_text(unit.title);
      // A unit without text leaves just its heading.
      if (!md.text.empty()) out += "\n\n" + md.text;
    }
    // A book without units stays an empty string, with no lone newline.
    if (!out.empty()) out += '\n';
    return out;
  });
}

// The book is taken twice, once to build the text and once inside write_export_file for the folder
// and title.
Reply export_book_markdown(CommandContext& ctx) {
  auto text = book_markdown(ctx.state);
  if (!text) return reply_error(std::move(text).error());
  return export_reply(write_export_file(ctx.state, *text, "Markdown file", "markdown.md"));
}

// Both checks on the folder come before on_book, so a bad argument is answered without taking the
// book.
Reply export_notes_markdown(CommandContext& ctx) {
  LW_TRY(std::string dir, ctx.args.text("dir"));
  LW_TRY(std::filesystem::path folder, full_folder_path(dir));
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    LW_TRY(auto report, from_store(store::export_notes_to_markdown(book, folder)));
    return json_reply(store::note_files_report_to_json(report));
  });
}

// Takes the same "dir" argument and gives the same form of report as export_notes_markdown, with
// the folder as the source.
Reply import_notes_markdown(CommandContext& ctx) {
  LW_TRY(std::string dir, ctx.args.text("dir"));
  LW_TRY(std::filesystem::path folder, full_folder_path(dir));
  return on_book(ctx, [&](OpenBook& book) -> Reply {
    LW_TRY(auto report, from_store(store::import_markdown(book, folder)));
    return json_reply(store::note_files_report_to_json(report));
  });
}

}  // namespace

void register_markdown_commands(Dispatcher& d) {
  d.add("export_book_markdown", export_book_markdown);
  d.add("export_notes_markdown", export_notes_markdown);
  d.add("import_notes_markdown", import_notes_markdown);
}

}  // namespace lw::app
