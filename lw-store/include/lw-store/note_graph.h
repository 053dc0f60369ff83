// Links and mentions across a book: relinking notes when a title changes,
// the backlinks of one note and the graph of notes and chapters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/value.h"

#include "lw-store/note_links.h"
#include "lw-store/notes.h"
#include "lw-store/open_book.h"
#include "lw-store/store_error.h"
#include "support/result.h"

namespace lw::store {

// Rewrites the links to `old_title` in every note and saves each changed note
// (its modifiedAt kept); returns the number of links rewritten. Titles equal
// after trimming and ASCII case folding read nothing.
support::Result<std::uint64_t, StoreError> relink_notes(OpenBook& book, std::string_view old_title,
                                                        std::string_view new_title);

// One row of the backlinks answer: a note or a unit and how often it links to
// or mentions the note asked about.
struct LinkRow {
  std::string id;
  std::string title;
  std::uint64_t count = 0;
};

struct Backlinks {
  std::vector<LinkRow> notes;     // sorted by lower-cased title, stable
  std::vector<LinkRow> chapters;  // in binder order
};

struct GraphNode {
  std::string id;
  std::string kind;  // "note" or "chapter"
  std::string title;
  std::string type;  // the note's kind; empty for chapters
};

struct GraphEdge {
  std::string from;
  std::string to;
  std::uint64_t count = 0;
  std::vector<std::string> labels;
};

struct BookGraph {
  std::vector<GraphNode> nodes;
  std::vector<GraphEdge> edges;
};

// The plain text of one unit, in binder order.
struct UnitText {
  std::string id;
  std::string title;
  std::string text;
};

Backlinks backlinks_of(const Note& note, const std::vector<Note>& notes,
                       const std::vector<UnitText>& units);
BookGraph graph_of(const std::vector<Note>& notes, const std::vector<UnitText>& units);

// The same over the open book: every note and every unit document read once;
// a unit document that can't be read fails the whole answer.
support::Result<Backlinks, StoreError> note_backlinks(const OpenBook& book, std::string_view id);
support::Result<BookGraph, StoreError> book_graph(const OpenBook& book);

nlohmann::ordered_json backlinks_to_json(const Backlinks& backlinks);
nlohmann::ordered_json book_graph_to_json(const BookGraph& graph);

}  // namespace lw::store
