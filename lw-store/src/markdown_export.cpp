/*
 * Turns a document tree in JSON into Markdown text and saves the notes of a book as Markdown
 * files. A tree enters at doc_to_markdown, where a Writer walks its blocks, passes their text to
 * the inline side and gathers footnotes to be put at the end. note_markdown_file sets front matter
 * above that text, in the shape parse_front_matter reads back, and export_notes_to_markdown writes
 * the result under a free name.
 */
#include "lw-store/markdown_export.h"

#include <cstdio>
#include <system_error>

#include "lw-json/json.h"
#include "lw-store/notes.h"
#include "lw-store/open_book.h"
#include "lw-store/slugify.h"
#include "lw-store/write_atomic.h"
#include "lw-text/unicode.h"
#include "markdown_escape.h"

namespace lw::store {

namespace fs = std::filesystem;

namespace {

std::string type_of(const nlohmann::json& node) {
  if (!node.is_object()) return {};
  auto it = node.find("type");
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer leads into `node` itself, so it holds only while that node lives unchanged.
const nlohmann::json* children_of(const nlohmann::json& node) {
  if (!node.is_object()) return nullptr;
  auto it = node.find("content");
  return it != node.end() && it->is_array() ? &*it : nullptr;
}

std::string string_attr(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return {};
  if (auto attrs = node.find("attrs"); attrs != node.end() && attrs->is_object()) {
    auto it = attrs->find(key);
    if (it != attrs->end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

// The "x" shields white space at the start from the trim and is taken off again by the -1. For "a
// \n" the trimmed "xa" has 2 bytes, so `s` is cut to 1.
void trim_end(std::string& s) { s.resize(text::trim_white_space("x" + s).size() - 1); }

// Gives a level from 1 to 6. One that is missing, not a number, negative or fractional counts as
// 2; 0 becomes 1 and 9 becomes 6.
int heading_level(const nlohmann::json& node) {
  const nlohmann::json* level = nullptr;
  if (auto attrs = node.find("attrs"); attrs != node.end() && attrs->is_object()) {
    if (auto it = attrs->find("level"); it != attrs->end()) level = &*it;
  }
  if (!level || !level->is_number()) return 2;
  std::uint64_t n = 0;
  if (level->is_number_unsigned()) {
    n = level->get<std::uint64_t>();
  } else if (level->is_number_integer()) {
    if (level->get<std::int64_t>() < 0) return 2;
    n = static_cast<std::uint64_t>(level->get<std::int64_t>());
  } else {
    const double d = level->get<double>();
    // `!(d >= 0)` also catches NaN, for which `d < 0` would be false. The cast there and back
    // finds a fraction: 2.5 turns into 2 and no longer matches.
    if (!(d >= 0) || d != static_cast<double>(static_cast<std::uint64_t>(d))) return 2;
    n = static_cast<std::uint64_t>(d);
  }
  return n == 0 ? 1 : static_cast<int>(std::min<std::uint64_t>(n, 6));
}

// A link's address up to the ")" that ends it.
std::string escape_address(std::string_view href) {
  // The reader ends an address at the first unescaped ")", so "a(b)" is written as "a(b\)". A "\"
  // is doubled so that it isn't itself read as an escape.
  std::string out;
  for (char c : href) {
    if (c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// One conversion: the footnotes met so far belong to it alone.
class Writer {
 public:
  explicit Writer(std::uint64_t start) : start_(start) {}

  const std::vector<std::string>& footnotes() const { return footnotes_; }

  void blocks(const nlohmann::json& nodes, std::string& out) {
    if (!nodes.is_array()) return;
    for (const auto& node : nodes) block(node, out);
  }

  // A node without a rule of its own gives way to its children, which is how a paragraph handed in
  // by block() or list() yields its text. One without children adds nothing.
  void inline_node(const nlohmann::json& node, std::string& out) {
    const std::string type = type_of(node);
    if (type == "text") {
      text_node(node, out);
    } else if (type == "footnote") {
      footnote(node, out);
    } else if (type == "hardBreak") {
      out += "  \n";
    } else if (const auto* kids = children_of(node)) {
      for (const auto& kid : *kids) inline_node(kid, out);
    }
  }

 private:
  void block(const nlohmann::json& node, std::string& out) {
    const std::string type = type_of(node);
    const nlohmann::json* kids = children_of(node);
    const std::size_t start = out.size();
    if (type == "paragraph") {
      inline_node(node, out);
      // Runs once the whole text is in `out`, since a line start may be spread over several text
      // nodes: "1" and ". x" look like a list item only together.
      detail::escape_line_starts(out, start, true);
      out += "\n\n";
    } else if (type == "heading") {
      out.append(static_cast<std::size_t>(heading_level(node)), '#');
      out += ' ';
      inline_node(node, out);
      // The first line opens with the heading's own "#", which must stay a mark, hence false.
      // Lines begun by a hard break are still checked.
      detail::escape_line_starts(out, start, false);
      out += "\n\n";
    } else if (type == "blockquote" || type == "epigraph") {
      quote(kids, out);
    } else if (type == "bulletList" || type == "orderedList") {
      list(kids, type == "orderedList", out);
    } else if (type == "sceneBreak") {
      out += "***\n\n";
    } else if (type == "image") {
      out += "[picture]\n\n";
    } else if (kids) {
      blocks(*kids, out);
    }
  }

  // The children go to a string of their own first, because "> " has to stand before each line,
  // blank ones between paragraphs too. Paragraphs "a" and "b" come out as "> a", "> " and "> b".
  void quote(const nlohmann::json* kids, std::string& out) {
    std::string inner;
    if (kids) blocks(*kids, inner);
    trim_end(inner);
    std::size_t pos = 0;
    while (pos < inner.size()) {
      std::size_t end = inner.find('\n', pos);
      if (end == std::string::npos) end = inner.size();
      std::string_view line(inner.data() + pos, end - pos);
      if (line.ends_with('\r')) line.remove_suffix(1);
      out += "> ";
      out += line;
      out += '\n';
      pos = end + 1;
    }
    out += '\n';
  }

  void list(const nlohmann::json* items, bool ordered, std::string& out) {
    std::uint64_t n = 0;
    if (items) {
      for (const auto& item : *items) {
        ++n;
        std::string text;
        if (const auto* parts = children_of(item)) {
          for (const auto& part : *parts) {
            // The parts of an item are flattened into one text, so a nested list adds its words to
            // the item that holds it.
            inline_node(part, text);
            text += ' ';
          }
        }
        // The marker isn't in `text` yet, and the first line will follow it, so only lines after a
        // hard break need the check.
        detail::escape_line_starts(text, 0, false);
        out += ordered ? std::to_string(n) + "." : std::string("-");
        out += ' ';
        out += text::trim_white_space(text);
        out += '\n';
      }
    }
    out += '\n';
  }

  // White space at the ends of marked text is moved outside the marks, because a "*" followed by a
  // blank doesn't open italic when read back. Bold " sea " becomes " **sea** ". Text that is
  // blank, or has no mark known here, is written without marks.
  void text_node(const nlohmann::json& node, std::string& out) {
    std::string text;
    if (auto it = node.find("text"); it != node.end() && it->is_string())
      text = it->get<std::string>();
    bool bold = false, italic = false, strike = false;
    std::optional<std::string> href;
    bool seen_link = false;
    if (auto marks = node.find("marks"); marks != node.end() && marks->is_array()) {
      for (const auto& mark : *marks) {
        const std::string t = type_of(mark);
        bold |= t == "bold";
        italic |= t == "italic";
        strike |= t == "strike";
        if (t == "link" && !seen_link) {
          seen_link = true;
          if (auto attrs = mark.find("attrs"); attrs != mark.end() && attrs->is_object()) {
            if (auto h = attrs->find("href"); h != attrs->end() && h->is_string()) {
              href = h->get<std::string>();
            }
          }
        }
      }
    }
    std::string open, close;
    // `open` grows at its end and `close` at its front, so the marks close in reverse order: bold
    // with strike gives "**~~" and "~~**".
    if (bold) open += "**", close = "**" + close;
    if (italic) open += "*", close = "*" + close;
    if (strike) open += "~~", close = "~~" + close;
    const std::string_view core = text::trim_white_space(text);
    if (core.empty() || (!href && open.empty())) {
      out += detail::escape_markdown_text(text);
      return;
    }
    // `core` is a view into `text`, so the distance between the two pointers is the number of
    // leading white space bytes.
    const std::size_t lead = static_cast<std::size_t>(core.data() - text.data());
    out += detail::escape_markdown_text(std::string_view(text).substr(0, lead));
    if (href) {
      out += "[" + open + detail::escape_markdown_text(core, true) + close + "](" +
             escape_address(*href) + ")";
    } else {
      out += open + detail::escape_markdown_text(core) + close;
    }
    out += detail::escape_markdown_text(std::string_view(text).substr(lead + core.size()));
  }

  void footnote(const nlohmann::json& node, std::string& out) {
    std::string text(text::trim_white_space(string_attr(node, "text")));
    if (text.empty()) return;
    // Stored before it is numbered, so the size is the note's place counted from 1: with a start
    // of 4 the first reference is [^5]. doc_to_markdown rebuilds the number as start + i + 1, and
    // the two must change together. A blank footnote gets neither reference nor definition.
    footnotes_.push_back(detail::escape_markdown_text(text));
    out += "[^" + std::to_string(start_ + footnotes_.size()) + "]";
  }

  std::uint64_t start_;
  std::vector<std::string> footnotes_;
};

// The first name of <slug>.md, <slug>-2.md, ... with nothing at it.
fs::path free_markdown_name(const fs::path& folder, const std::string& slug) {
  std::error_code ec;
  fs::path p = folder / (slug + ".md");
  // symlink_status doesn't follow links, so a link whose target is gone still counts as taken. An
  // error ends the search too, and the name reached by then is returned.
  for (std::uint64_t n = 2; fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
       ++n) {
    p = folder / (slug + "-" + std::to_string(n) + ".md");
  }
  return p;
}

}  // namespace

// The blank lines left by the last block are trimmed before the definitions go in, one blank line
// below the text. The returned count lets a caller carry the numbering on into a next text.
MarkdownOutput doc_to_markdown(const nlohmann::json& doc, std::uint64_t start) {
  Writer w(start);
  std::string out;
  if (const auto* kids = children_of(doc)) w.blocks(*kids, out);
  trim_end(out);
  if (!w.footnotes().empty()) {
    out += '\n';
    for (std::size_t i = 0; i < w.footnotes().size(); ++i) {
      out += "\n[^" + std::to_string(start + i + 1) + "]: " + w.footnotes()[i];
    }
  }
  return MarkdownOutput{std::move(out), w.footnotes().size()};
}

std::string markdown_text(std::string_view text) { return detail::escape_markdown_text(text); }

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

nlohmann::ordered_json note_files_report_to_json(const NoteFilesReport& report) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["notes"] = report.notes;
  j["skipped"] = report.skipped;
  return j;
}

// Quoting keeps a line feed or quote mark in a title from breaking up the front matter;
// clean_front_matter_value undoes it. The type is written bare, and empty lists leave out their
// key.
std::string note_markdown_file(const Note& note) {
  std::string out = "---\ntitle: " + json_quote(note.title) + "\ntype: " + note.type + "\n";
  if (!note.aliases.empty()) {
    out += "aliases:\n";
    for (const auto& a : note.aliases) out += "  - " + json_quote(a) + "\n";
  }
  if (!note.tags.empty()) {
    out += "tags:\n";
    for (const auto& t : note.tags) out += "  - " + json_quote(t) + "\n";
  }
  if (!note.fields.empty()) {
    out += "fields:\n";
    for (const auto& [k, v] : note.fields)
      out += "  " + json_quote(k) + ": " + json_quote(v) + "\n";
  }
  out += "---\n\n" + doc_to_markdown(*note.content, 0).text + "\n";
  return out;
}

support::Result<NoteFilesReport, StoreError> export_notes_to_markdown(const OpenBook& book,
                                                                      const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return support::err(store_io_error("making the folder for the notes", ec));
  NoteFilesReport report;
  // The first note that can't be read or written ends the export, and files saved before it stay.
  // The free name is looked up after the previous write, so two notes with the slug "harbor"
  // become harbor.md and harbor-2.md.
  for (const NoteSummary& summary : list_note_summaries(book)) {
    LW_TRY(Note note, read_note(book, summary.id));
    const fs::path file = free_markdown_name(target, slugify(note.title));
    auto written = write_atomic(file, note_markdown_file(note));
    if (!written) {
      return support::err(store_io_error("saving a note as a Markdown file", written.error()));
    }
    ++report.notes;
  }
  return report;
}

}  // namespace lw::store
