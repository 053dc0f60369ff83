/*
 * Checks who refers to whom in a book. Notes count through their wiki links and chapters through
 * plain mentions of a note's title or aliases, and the two follow different rules. The first two
 * tests build notes and chapter texts in memory; the later ones go through files on disk, for
 * relinking after a change of title and for the calls that take an open book.
 */
#include "lw-store/note_graph.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/chapter_files.h"
#include "lw-store/create_book.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

nlohmann::json doc_with(std::string_view text) {
  return {
      {"type", "doc"},
      {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
}

// Only these four members are set, and the rest keep their defaults.
Note note(std::string id, std::string title, std::string text,
          std::vector<std::string> aliases = {}) {
  Note n;
  n.id = std::move(id);
  n.title = std::move(title);
  n.aliases = std::move(aliases);
  n.content = doc_with(text);
  return n;
}

// Anna's link to herself is left out, and n4 is missing because bare words in a note are not
// links. Targets match after trimming, without regard to case, and through the alias Sis.
TEST(NoteGraph, BacklinksRowsAndOrder) {
  const std::vector<Note> notes = {
      note("n1", "Anna", "[[Anna]] links herself", {"Sis"}),
      note("n2", "zeta", "[[anna]] and [[SIS|her]] and [[Bob]]"),
      note("n3", "Beta", "[[ Anna |x]]"),
      note("n4", "alpha", "no links, Anna only named"),
  };
  const std::vector<UnitText> units = {{"u1", "One", "Anna met her sis. ANNA!"},
                                       {"u2", "Two", "Annabel"}};
  const Backlinks b = backlinks_of(notes[0], notes, units);
  ASSERT_EQ(b.notes.size(), 2u);
  EXPECT_EQ(b.notes[0].id, "n3");  // beta before zeta
  EXPECT_EQ(b.notes[0].count, 1u);
  EXPECT_EQ(b.notes[1].id, "n2");
  EXPECT_EQ(b.notes[1].count, 2u);
  // Annabel is a longer word and not a mention, so u2 gets no row.
  ASSERT_EQ(b.chapters.size(), 1u);
  EXPECT_EQ(b.chapters[0].id, "u1");
  EXPECT_EQ(b.chapters[0].count, 3u);  // two of the title, one of the alias
}

// Anna is both the title of n1 and an alias of n2. A link goes to the first note that matches, so
// [[Anna]] in n1 points to itself and makes no edge, where a later match would have given one to
// n2. [[Nobody]] matches nothing and is dropped.
TEST(NoteGraph, EdgesGoToTheFirstMatchingNote) {
  const std::vector<Note> notes = {
      note("n1", "Anna", "[[Bob|friend]] [[bob]] [[Bob|friend]] [[Bob|pal]] [[Anna]] [[Nobody]]"),
      note("n2", "Bob", "[[Robert]]", {"Anna"}),
      note("n3", "Robert", ""),
  };
  const std::vector<UnitText> units = {{"u1", "One", "nothing here"},
                                       {"u2", "Two", "Bob and Anna"}};
  const BookGraph g = graph_of(notes, units);
  // Three notes and one chapter: u1 mentions nobody and gets no node.
  ASSERT_EQ(g.nodes.size(), 4u);
  EXPECT_EQ(g.nodes[3].id, "u2");
  EXPECT_EQ(g.nodes[3].kind, "chapter");
  ASSERT_EQ(g.edges.size(), 4u);  // Robert is not mentioned: no edge
  EXPECT_EQ(g.edges[0].from, "n1");
  EXPECT_EQ(g.edges[0].to, "n2");
  EXPECT_EQ(g.edges[0].count, 4u);
  // Labels are gathered once each, in order of first use, though all four links are counted.
  EXPECT_EQ(g.edges[0].labels, (std::vector<std::string>{"friend", "pal"}));
  EXPECT_EQ(g.edges[1].from, "n2");
  EXPECT_EQ(g.edges[1].to, "n3");
  EXPECT_EQ(g.edges[2].to, "n1");  // u2 mentions Anna ...
  EXPECT_EQ(g.edges[2].count, 1u);
  EXPECT_EQ(g.edges[3].to, "n2");  // ... and Bob, whose alias Anna counts too
  EXPECT_EQ(g.edges[3].count, 2u);
}

TEST(NoteGraph, RelinkRewritesLinksWithoutTouchingModifiedTimes) {
  TempBook book;
  auto a = create_note_file(book.open(), "idea", "Anna");
  auto b = create_note_file(book.open(), "idea", "Other");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(save_note_doc(book.open(), b->id, doc_with("[[anna|her]] and [[ANNA]] [[Annabel]]")));
  const std::string modified = read_note(book.open(), b->id)->modified_at;
  auto count = relink_notes(book.open(), "Anna", "Anne");
  ASSERT_TRUE(count);
  // Counts links, not notes: both sit in the same note. [[Annabel]] is a different target.
  EXPECT_EQ(*count, 2u);
  const Note after = read_note(book.open(), b->id).value();
  EXPECT_EQ(after.content, doc_with("[[Anne|her]] and [[Anne]] [[Annabel]]"));
  EXPECT_EQ(after.modified_at, modified);

  // Equal after trimming and ASCII folding: nothing is read or written.
  ASSERT_TRUE(save_note_doc(book.open(), b->id, doc_with("[[anna]]")));
  EXPECT_EQ(*relink_notes(book.open(), "anna ", "Anna"), 0u);
  ASSERT_TRUE(save_note_doc(book.open(), b->id, doc_with("[[\u00C9LAN]]")));
  // The capital and small É differ under ASCII folding, so this is a real change of title, while
  // the search for links still matches them without regard to case.
  EXPECT_EQ(*relink_notes(book.open(), "\u00C9lan", "\u00E9lan"), 1u);
  EXPECT_EQ(read_note(book.open(), b->id)->content, doc_with("[[\u00E9lan]]"));
}

TEST(NoteGraph, OverTheOpenBook) {
  TempBook dir;
  auto opened = create_book(dir.path() / "b.lwstudio", "Salt", "Ann");
  ASSERT_TRUE(opened);
  // Refers into opened, which must live as long as book is used.
  OpenBook& book = *opened;
  const std::string unit = book.project.units.at(0).id;
  // The chapter is saved first because the backlinks and the graph take its text from the book.
  ASSERT_TRUE(save_chapter(book, unit, doc_with("Anna walks."), BackupPolicy{30, {}}));
  auto anna = create_note_file(book, "character", "Anna");
  ASSERT_TRUE(anna);
  auto links = note_backlinks(book, anna->id);
  ASSERT_TRUE(links);
  ASSERT_EQ(links->chapters.size(), 1u);
  EXPECT_EQ(links->chapters[0].title, book.project.units.at(0).title);
  auto graph = book_graph(book);
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->nodes.size(), 2u);
  // Keys come out in this fixed order, not sorted. A mention in a chapter carries no label, so the
  // list is empty but still written.
  EXPECT_EQ(book_graph_to_json(*graph).at("edges").at(0).dump(),
            "{\"from\":\"" + unit + "\",\"to\":\"" + anna->id + "\",\"count\":1,\"labels\":[]}");
}

}  // namespace
}  // namespace lw::store
