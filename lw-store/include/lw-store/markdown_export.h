// Rich-text documents written as Markdown, and the notes of a book written
// as Markdown files with a front-matter block.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"

#include "lw-store/notes.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct OpenBook;

struct MarkdownOutput {
  std::string text;             // no trailing white space; footnote definitions at the end
  std::uint64_t footnotes = 0;  // footnotes defined in `text`
};

// Footnotes are numbered from `start` + 1, so a book's numbers can run on
// from one chapter to the next. Never fails.
MarkdownOutput doc_to_markdown(const nlohmann::json& doc, std::uint64_t start);

// One line of plain text (a title) escaped so that it reads back as text.
std::string markdown_text(std::string_view text);

// `text` as a JSON string literal with the shortest escapes.
std::string json_quote(std::string_view text);

// What a Markdown export or import of notes did.
struct NoteFilesReport {
  std::uint64_t notes = 0;
  std::vector<std::string> skipped;
};

// The answer of the notes export and import: {"notes":n,"skipped":[...]}.
nlohmann::ordered_json note_files_report_to_json(const NoteFilesReport& report);

// Writes every note of the book, in the notes-list order, as <slug>.md (or
// <slug>-2.md, ... when taken) into `target`; never overwrites a file.
support::Result<NoteFilesReport, StoreError> export_notes_to_markdown(
    const OpenBook& book, const std::filesystem::path& target);

// The Markdown file of one note (front matter, blank line, body).
std::string note_markdown_file(const Note& note);

}  // namespace lw::store
