/*
 * Works out how the notes and chapters of a book refer to each other, as the backlinks of one note
 * or as a graph of the whole book, and turns both into JSON. Notes refer to notes through [[...]]
 * links, while chapters refer to notes by plain mentions of a name, so the two are counted by
 * different helpers. note_backlinks and book_graph load the data and pass plain vectors to
 * backlinks_of and graph_of, which touch no files. relink_notes is the one function here that
 * writes, carrying a changed title into the links of the notes.
 */
#include "lw-store/note_graph.h"

#include <algorithm>
#include <map>
#include <utility>

#include "lw-json/json.h"
#include "lw-store/chapter_files.h"
#include "lw-store/doc_text.h"
#include "lw-store/open_book.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::store {

namespace {

// A note's names (title, then aliases), lower-cased.
std::vector<std::string> lowered_names(const Note& n) {
  std::vector<std::string> out;
  out.reserve(1 + n.aliases.size());
  out.push_back(text::to_lower(n.title));
  for (const auto& a : n.aliases) out.push_back(text::to_lower(a));
  return out;
}

std::vector<std::u32string> lowered_name_scalars(const Note& n) {
  std::vector<std::u32string> out;
  out.push_back(lowered_scalars(n.title));
  for (const auto& a : n.aliases) out.push_back(lowered_scalars(a));
  return out;
}

std::string plain_text_of(const nlohmann::json& doc) {
  std::string out;
  doc_plain_text(doc, out);
  return out;
}

// Reads the chapters in project order. The first one that can't be read ends the call with its
// error, so callers never get counts that silently lack a chapter.
support::Result<std::vector<UnitText>, StoreError> unit_texts(const OpenBook& book) {
  std::vector<UnitText> out;
  for (const auto& unit : book.project.units) {
    LW_TRY(nlohmann::json doc, read_unit_doc(book, unit.id));
    out.push_back(UnitText{unit.id, unit.title, plain_text_of(doc)});
  }
  return out;
}

nlohmann::ordered_json rows_to_json(const std::vector<LinkRow>& rows) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& r : rows) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = r.id;
    j["title"] = r.title;
    j["count"] = r.count;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

// Saves note by note and stops at the first failed write; notes saved before it keep their new
// links. Chapters are left alone, since they mention names without link brackets.
support::Result<std::uint64_t, StoreError> relink_notes(OpenBook& book, std::string_view old_title,
                                                        std::string_view new_title) {
  // Links are matched without regard to case, so a title that changes only in ASCII case or outer
  // spaces still fits its links and no file needs writing.
  if (text::ascii_iequal(text::trim_white_space(old_title), text::trim_white_space(new_title))) {
    return std::uint64_t{0};
  }
  const BackupPolicy policy{30, std::chrono::seconds(0)};
  std::uint64_t total = 0;
  for (Note& n : load_all_notes(book)) {
    const std::uint64_t count = rewrite_links(*n.content, old_title, new_title);
    if (count == 0) continue;
    LW_TRY_VOID(write_note(book, n, policy));
    total += count;
  }
  return total;
}

// A link counts if its target equals the title or an alias; a name in another note's text without
// brackets doesn't. Note rows are ordered by lower-cased title, chapter rows keep the order of
// `units`.
Backlinks backlinks_of(const Note& note, const std::vector<Note>& notes,
                       const std::vector<UnitText>& units) {
  const std::vector<std::string> names = lowered_names(note);
  Backlinks out;
  // The lower-cased title travels with its row, so that it is worked out once and not at each
  // comparison.
  std::vector<std::pair<std::string, LinkRow>> keyed;
  for (const Note& other : notes) {
    if (other.id == note.id) continue;
    std::uint64_t count = 0;
    for (const WikiLink& link : find_wiki_links(plain_text_of(*other.content))) {
      const std::string target = text::to_lower(link.target);
      if (std::find(names.begin(), names.end(), target) != names.end()) ++count;
    }
    if (count > 0)
      keyed.emplace_back(text::to_lower(other.title), LinkRow{other.id, other.title, count});
  }
  // Stable, so notes with equal titles keep their order in `notes`.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& k : keyed) out.notes.push_back(std::move(k.second));

  const std::vector<std::u32string> name_scalars = lowered_name_scalars(note);
  for (const UnitText& unit : units) {
    const std::u32string text = lowered_scalars(unit.text);
    const std::uint64_t count = count_name_mentions(text, name_scalars);
    if (count > 0) out.chapters.push_back(LinkRow{unit.id, unit.title, count});
  }
  return out;
}

// Every note becomes a node, even one without edges; a chapter becomes one only if it mentions a
// note.
BookGraph graph_of(const std::vector<Note>& notes, const std::vector<UnitText>& units) {
  BookGraph g;
  std::vector<std::vector<std::string>> names;
  names.reserve(notes.size());
  for (const Note& n : notes) {
    g.nodes.push_back(GraphNode{n.id, "note", n.title, n.type});
    names.push_back(lowered_names(n));
  }
  // Maps a pair of note ids to the index of its edge in g.edges. An index stays right while the
  // vector grows; a pointer or reference could dangle.
  std::map<std::pair<std::string, std::string>, std::size_t> edge_of;
  for (std::size_t from = 0; from < notes.size(); ++from) {
    for (const WikiLink& link : find_wiki_links(plain_text_of(*notes[from].content))) {
      const std::string target = text::to_lower(link.target);
      std::size_t to = 0;
      // The first note that has the name takes the link, so when two notes share an alias the
      // order of `notes` decides.
      while (to < notes.size() &&
             std::find(names[to].begin(), names[to].end(), target) == names[to].end()) {
        ++to;
      }
      // Drops links to a name that no note has, and links from a note to itself.
      if (to == notes.size() || to == from) continue;
      auto key = std::make_pair(notes[from].id, notes[to].id);
      // The size before the push is the index the new edge will get. `key` is copied into the map,
      // not moved, because its two ids are used again below. With [[B|x]], [[B]] and [[B|x]] in
      // one note, the first link adds the edge, the others raise its count to 3, and labels ends
      // as just "x".
      auto [it, added] = edge_of.emplace(key, g.edges.size());
      if (added) {
        g.edges.push_back(GraphEdge{key.first, key.second, 1, {}});
      } else {
        ++g.edges[it->second].count;
      }
      auto& labels = g.edges[it->second].labels;
      if (link.label && std::find(labels.begin(), labels.end(), *link.label) == labels.end()) {
        labels.push_back(*link.label);
      }
    }
  }
  // Prepared once for all chapters, since each chapter is searched for the names of each note.
  std::vector<std::vector<std::u32string>> name_scalars;
  name_scalars.reserve(notes.size());
  for (const Note& n : notes) name_scalars.push_back(lowered_name_scalars(n));
  for (const UnitText& unit : units) {
    const std::u32string text = lowered_scalars(unit.text);
    bool linked = false;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const std::uint64_t count = count_name_mentions(text, name_scalars[i]);
      if (count == 0) continue;
      g.edges.push_back(GraphEdge{unit.id, notes[i].id, count, {}});
      linked = true;
    }
    // Added after the inner loop, so a chapter that mentions several notes still gets one node.
    if (linked) g.nodes.push_back(GraphNode{unit.id, "chapter", unit.title, ""});
  }
  return g;
}

// The note is read first, so an unknown id fails before the whole book is loaded.
support::Result<Backlinks, StoreError> note_backlinks(const OpenBook& book, std::string_view id) {
  LW_TRY(Note note, read_note(book, id));
  const std::vector<Note> notes = load_all_notes(book);
  LW_TRY(std::vector<UnitText> units, unit_texts(book));
  return backlinks_of(note, notes, units);
}

support::Result<BookGraph, StoreError> book_graph(const OpenBook& book) {
  const std::vector<Note> notes = load_all_notes(book);
  LW_TRY(std::vector<UnitText> units, unit_texts(book));
  return graph_of(notes, units);
}

nlohmann::ordered_json backlinks_to_json(const Backlinks& b) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["notes"] = rows_to_json(b.notes);
  j["chapters"] = rows_to_json(b.chapters);
  return j;
}

// Nodes and edges keep the order of graph_of: notes before chapters, and edges between notes
// before those from chapters.
nlohmann::ordered_json book_graph_to_json(const BookGraph& g) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["nodes"] = nlohmann::ordered_json::array();
  for (const auto& n : g.nodes) {
    nlohmann::ordered_json node = nlohmann::ordered_json::object();
    node["id"] = n.id;
    node["kind"] = n.kind;
    node["title"] = n.title;
    node["type"] = n.type;
    j["nodes"].push_back(std::move(node));
  }
  j["edges"] = nlohmann::ordered_json::array();
  for (const auto& e : g.edges) {
    nlohmann::ordered_json edge = nlohmann::ordered_json::object();
    edge["from"] = e.from;
    edge["to"] = e.to;
    edge["count"] = e.count;
    edge["labels"] = e.labels;
    j["edges"].push_back(std::move(edge));
  }
  return j;
}

}  // namespace lw::store
