// Bringing a folder of Markdown files into the book as notes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lw-store/markdown_export.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

struct OpenBook;

inline constexpr std::size_t kMaxImportFiles = 2000;
inline constexpr std::uintmax_t kMaxImportFileBytes = 2'000'000;

struct FrontMatter {
  std::string title;
  std::string type;
  std::vector<std::string> aliases;
  std::vector<std::string> tags;
  std::map<std::string, std::string> fields;
  std::string body;
};

// Splits a file's text into its front-matter block (when it opens with a
// "---" line and a later line starts with "---") and the body.
FrontMatter parse_front_matter(std::string_view text);
// Trimmed; a whole JSON string literal decoded; otherwise single quotes
// removed from both ends.
std::string clean_front_matter_value(std::string_view value);

// One Markdown file of the folder, as the listing gave it.
struct MarkdownFile {
  std::string name;  // the entry's name (bytes)
  std::filesystem::path path;
  std::uintmax_t size = 0;
  bool size_known = false;
};

// The entries whose extension is "md" in any case, in byte order of their
// names, at most 2,000; an unlistable folder is refused.
support::Result<std::vector<MarkdownFile>, StoreError> markdown_files_to_import(
    const std::filesystem::path& source);

// Every ".md" file of `source` (the first 2,000 in byte order of the names)
// becomes a new note; a file that can't is reported in `skipped`. Only an
// unlistable folder fails the whole import.
support::Result<NoteFilesReport, StoreError> import_markdown(OpenBook& book,
                                                             const std::filesystem::path& source);

}  // namespace lw::store
