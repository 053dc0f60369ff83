/*
 * Brings the Markdown files of a folder into a book as notes. import_markdown lists the files,
 * reads each within a size limit, checks that it is UTF-8, splits off the front matter and turns
 * the rest into a document with markdown_to_doc. A folder that can't be opened is an error for the
 * whole call, while a file that fails adds a line to the report's skipped list and the next one is
 * tried.
 */
#include "lw-store/markdown_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lw-json/json.h"
#include "lw-store/markdown_reader.h"
#include "lw-store/notes.h"
#include "lw-store/open_book.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderUnreadable = "That folder couldn't be opened. Choose it again.";

// A name that is nothing but an extension, ".md", is refused by `dot == 0`. The case of the ending
// doesn't matter: "Notes.MD" passes, "notes.md.txt" doesn't.
bool has_md_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return text::ascii_lower(std::string_view(name).substr(dot + 1)) == "md";
}

// A file name may hold bytes that aren't UTF-8. Decoding and encoding it again gives text that can
// stand in a title or in the report.
std::string shown_name(const std::string& raw) {
  std::string out;
  for (std::size_t pos = 0; pos < raw.size();) text::append_utf8(out, text::next_scalar(raw, pos));
  return out;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t at = pos;
    // U+FFFD is what next_scalar gives for ill-formed input, but a text may also contain that
    // character itself, so the bytes it was read from decide.
    if (text::next_scalar(s, pos) == U'\uFFFD') {
      // A real U+FFFD is three bytes EF BF BD; anything else was ill-formed.
      if (s.substr(at, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

// At most `limit` + 1 bytes: a file that grew since it was listed is caught
// by its length instead of being read whole.
support::Result<std::string, int> read_bounded(const fs::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::err(errno);
  std::string bytes;
  char buf[65536];
  while (bytes.size() <= limit) {
    // The loop condition keeps this at 1 or more, so a read of 0 bytes can only mean the end of
    // the file. With a limit of 10 and 8 bytes held, 3 are asked for.
    const std::size_t want = std::min(sizeof buf, limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close(), which may set errno itself.
      const int e = errno;
      ::close(fd);
      return support::err(e);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// Takes a value written on the key's own line. Without a "[" it is one entry, commas included;
// with one, it is split at the commas and empty entries fall away: "[sea, , fog]" adds "sea" and
// "fog".
void add_list_value(std::string_view value, std::vector<std::string>& out) {
  if (!value.starts_with('[')) {
    out.push_back(clean_front_matter_value(value));
    return;
  }
  while (!value.empty() && (value.front() == '[' || value.front() == ']')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '[' || value.back() == ']')) value.remove_suffix(1);
  std::size_t pos = 0;
  while (true) {
    const std::size_t comma = value.find(',', pos);
    // With no comma left, npos - pos is still far larger than the rest, so substr runs to the end.
    std::string item = clean_front_matter_value(value.substr(pos, comma - pos));
    if (!item.empty()) out.push_back(std::move(item));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
}

// Leaves the start alone, because parse_front_matter tells a list item or field from a key by its
// indent.
std::string_view trim_end(std::string_view s) {
  const std::string_view t = text::trim_white_space(s);
  return t.empty() ? t : s.substr(0, static_cast<std::size_t>(t.data() - s.data()) + t.size());
}

// Works in a loop, so "harbor.md.md" also becomes "harbor".
std::string file_title(std::string name) {
  while (name.ends_with(".md")) name.resize(name.size() - 3);
  while (name.ends_with(".MD")) name.resize(name.size() - 3);
  return name;
}

}  // namespace

std::string clean_front_matter_value(std::string_view value) {
  const std::string_view t = text::trim_white_space(value);
  if (t.starts_with('"')) {
    // A value in double quotes is read as a JSON string, the reverse of json_quote. If that fails,
    // the text is kept with its double quotes, and just single quotes at its ends are dropped.
    auto parsed = json::parse(t);
    if (parsed && parsed->is_string()) return parsed->get<std::string>();
  }
  std::string_view v = t;
  while (!v.empty() && v.front() == '\'') v.remove_prefix(1);
  while (!v.empty() && v.back() == '\'') v.remove_suffix(1);
  return std::string(v);
}

FrontMatter parse_front_matter(std::string_view text) {
  FrontMatter fm;
  std::size_t open_len = 0;
  if (text.starts_with("---\n")) open_len = 4;
  if (text.starts_with("---\r\n")) open_len = 5;
  // The search starts behind the opening line, so `close` can't be less than `open_len` and the
  // length of `block` below can't wrap around. In "---\ntitle: A\n---\n\nHi", open_len is 4, close
  // is 12, the block is "title: A" and the body starts at 18.
  const std::size_t close = open_len ? text.find("\n---", open_len) : std::string_view::npos;
  // Without both fences the whole text is body, and the other members stay as they were made.
  if (close == std::string_view::npos) {
    fm.body = std::string(text);
    return fm;
  }
  std::size_t body = close + 4;
  while (body < text.size() && (text[body] == '\r' || text[body] == '\n')) ++body;
  fm.body = std::string(text.substr(body));

  // Remembers which key the indented lines below belong to. A key with an empty value opens its
  // list, the next line without an indent closes it, and blank lines leave it open.
  enum class Open { None, Tags, Aliases, Fields } open = Open::None;
  std::string_view block = text.substr(open_len, close - open_len);
  std::size_t pos = 0;
  // `<=` is safe for substr at the very end, and `pos = end + 1` then goes past the size and stops
  // the loop.
  while (pos <= block.size()) {
    std::size_t end = block.find('\n', pos);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(pos, end - pos);
    pos = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_end(line);
    if (line.empty()) continue;
    if (line.front() == ' ' || line.front() == '\t') {
      const std::string_view item = text::trim_white_space(line);
      if (item.starts_with("- ")) {
        if (open == Open::Tags) fm.tags.push_back(clean_front_matter_value(item.substr(2)));
        if (open == Open::Aliases) fm.aliases.push_back(clean_front_matter_value(item.substr(2)));
        continue;
      }
      if (open != Open::Fields) continue;
      // ": " is tried first, so a colon inside a name doesn't split it when no blank follows:
      // "a:b: c" gives "a:b" and "c". A bare ":" serves lines such as "age:", whose value is
      // empty. A name that comes twice keeps its last value.
      std::size_t split = item.find(": ");
      std::size_t skip = 2;
      if (split == std::string_view::npos) {
        split = item.find(':');
        skip = 1;
      }
      if (split == std::string_view::npos) continue;
      fm.fields[clean_front_matter_value(item.substr(0, split))] =
          clean_front_matter_value(item.substr(split + skip));
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::string key(text::trim_white_space(line.substr(0, colon)));
    const std::string_view value = colon == std::string_view::npos
                                       ? std::string_view()
                                       : text::trim_white_space(line.substr(colon + 1));
    open = Open::None;
    if (key == "title") {
      fm.title = clean_front_matter_value(value);
    } else if (key == "type" || key == "kind") {
      fm.type = text::to_lower(clean_front_matter_value(value));
      // "Story Arc" becomes "story-arc".
      std::replace(fm.type.begin(), fm.type.end(), ' ', '-');
    } else if (key == "tags" || key == "tag") {
      if (value.empty()) {
        open = Open::Tags;
      } else {
        add_list_value(value, fm.tags);
      }
    } else if (key == "aliases" || key == "alias") {
      if (value.empty()) {
        open = Open::Aliases;
      } else {
        add_list_value(value, fm.aliases);
      }
    } else if (key == "fields") {
      open = Open::Fields;
    }
  }
  return fm;
}

support::Result<std::vector<MarkdownFile>, StoreError> markdown_files_to_import(
    const fs::path& source) {
  std::vector<MarkdownFile> entries;
  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return support::err(invalid_input(kFolderUnreadable));
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!has_md_extension(name)) continue;
    std::error_code size_ec;
    // A size that can't be told doesn't drop the entry. It stays with size_known false, and the
    // read in import_markdown settles it.
    const std::uintmax_t size = it->file_size(size_ec);
    entries.push_back({std::move(name), it->path(), size_ec ? 0 : size, !size_ec});
  }
  // Sorted before the cut, since a directory is listed in no set order; the cap then keeps the
  // first names by byte order.
  std::sort(entries.begin(), entries.end(),
            [](const MarkdownFile& a, const MarkdownFile& b) { return a.name < b.name; });
  if (entries.size() > kMaxImportFiles) entries.resize(kMaxImportFiles);
  return entries;
}

support::Result<NoteFilesReport, StoreError> import_markdown(OpenBook& book,
                                                             const fs::path& source) {
  LW_TRY(std::vector<MarkdownFile> entries, markdown_files_to_import(source));
  NoteFilesReport report;
  for (const MarkdownFile& e : entries) {
    const std::string shown = shown_name(e.name);
    if (e.size_known && e.size > kMaxImportFileBytes) {
      report.skipped.push_back(shown + ": too large to bring in");
      continue;
    }
    auto bytes = read_bounded(e.path, kMaxImportFileBytes);
    if (!bytes) {
      report.skipped.push_back(shown + ": couldn't be read");
      continue;
    }
    if (bytes->size() > kMaxImportFileBytes) {
      report.skipped.push_back(shown + ": too large to bring in");
      continue;
    }
    if (!valid_utf8(*bytes)) {
      report.skipped.push_back(shown + ": isn't plain text");
      continue;
    }
    std::string_view textv = *bytes;
    while (textv.starts_with("\xEF\xBB\xBF")) textv.remove_prefix(3);
    FrontMatter fm = parse_front_matter(textv);

    // A blank title in the front matter gives way to the file's name without its ending.
    std::string title = text::trim_white_space(fm.title).empty() ? file_title(shown) : fm.title;
    std::string type = fm.type.empty() ? std::string("idea") : fm.type;
    auto made = create_note_file(book, type, title);
    if (!made) {
      // A type that create_note_file refuses is replaced by "idea" for a second try. `type` itself
      // is changed so that update_note_details below stores the one that worked.
      type = "idea";
      made = create_note_file(book, type, title);
    }
    if (!made) {
      report.skipped.push_back(shown + ": couldn't be made into a note");
      continue;
    }
    const bool details_ok =
        update_note_details(book, made->id,
                            NoteDetails{title, type, fm.aliases, fm.tags, fm.fields})
            .ok();
    const bool doc_ok = save_note_doc(book, made->id, markdown_to_doc(fm.body)).ok();
    // The note already exists here, so it is deleted if either its details or its text failed to
    // save. The result of the delete is ignored, and the file is reported as skipped either way.
    if (!details_ok || !doc_ok) {
      (void)delete_note_file(book, made->id);
      report.skipped.push_back(shown + ": couldn't be saved");
      continue;
    }
    ++report.notes;
  }
  return report;
}

}  // namespace lw::store
