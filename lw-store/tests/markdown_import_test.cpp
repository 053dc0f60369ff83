/*
 * Checks how front matter is taken apart and how a folder of .md files turns into notes. A table
 * pins the parser alone; the later tests write files into one temporary folder, import them into a
 * book in another and load the notes back. The last test joins both ends: a note is exported to a
 * folder, imported into a second book and compared with the first.
 */
#include "lw-store/markdown_import.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/notes.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using TempBook = testing::TestFolder;

TEST(FrontMatter, Table) {
  struct Case {
    const char* text;
    // Outer quotes are dropped and an escaped quote inside them becomes a plain one. A repeated
    // title takes the last value, and keys match by case, so Title sets nothing.
    const char* title;
    // Lower-cased, with the space turned into a hyphen. The key kind fills the same place as type.
    const char* type;
    // Brackets make a list and empty entries fall out; without brackets, "one, two" is a single
    // tag. In the dashed form the unindented "- three" ends the list, so the indented four after
    // it isn't taken either.
    std::vector<std::string> tags;
    std::vector<std::string> aliases;
    // The closing line is matched by its first three dashes and the rest of it opens the body, so
    // "----" leaves "-" behind. When the opening or closing line is missing, or nothing stands
    // between them, the whole text comes back as the body.
    const char* body;
  } cases[] = {
      {"---\ntitle: 'Anna'\ntype: Character Sketch\n---\n\nBody",
       "Anna",
       "character-sketch",
       {},
       {},
       "Body"},
      {"---\r\ntitle: \"A \\\"B\\\"\"\r\n---x\r\n\r\nBody", "A \"B\"", "", {}, {}, "x\r\n\r\nBody"},
      {"---\ntitle: A: B\ntags: [one, , two]\n----\nb", "A: B", "", {"one", "two"}, {}, "-\nb"},
      {"---\ntags: one, two\nalias: 'x'\n---\n", "", "", {"one, two"}, {"x"}, ""},
      {"---\ntags:\n  - one\n  - 'two'\n- three\n  - four\naliases:\n\t- a\n---\n",
       "",
       "",
       {"one", "two"},
       {"a"},
       ""},
      {"---\n---\nnot front matter", "", "", {}, {}, "---\n---\nnot front matter"},
      {"---\ntitle: x\nnever closed", "", "", {}, {}, "---\ntitle: x\nnever closed"},
      {"title: x\n---\n", "", "", {}, {}, "title: x\n---\n"},
      {"---\nTitle: no\nkind: Place\ntitle: first\ntitle: second\n---\n",
       "second",
       "place",
       {},
       {},
       ""},
  };
  for (const auto& c : cases) {
    const FrontMatter fm = parse_front_matter(c.text);
    EXPECT_EQ(fm.title, c.title) << c.text;
    EXPECT_EQ(fm.type, c.type) << c.text;
    EXPECT_EQ(fm.tags, c.tags) << c.text;
    EXPECT_EQ(fm.aliases, c.aliases) << c.text;
    EXPECT_EQ(fm.body, c.body) << c.text;
  }
  // Lines split at the first colon, so "time:12:30" gives 12:30. The dash line and the line
  // without a colon are passed over without ending the block; the unindented title does end it,
  // which keeps late out.
  const FrontMatter f = parse_front_matter(
      "---\nfields: ignored\n  age: 32\n  time:12:30\n  - dash\n  plain\n  age: 33\ntitle: t\n  "
      "late: no\n---\n");
  EXPECT_EQ(f.fields, (std::map<std::string, std::string>{{"age", "33"}, {"time", "12:30"}}));
}

TEST(MarkdownImport, FilesBecomeNotes) {
  TempBook book;
  TempBook src;
  src.write("diary.md", "");
  src.write("B.md",
            "\xEF\xBB\xBF---\ntitle: Bee\ntype: Some/Thing\ntags: [x]\n---\n# Head\n\nText");
  // A blank title falls back to the file name, here with both .md endings removed.
  src.write("a.md.md", "---\ntitle: '   '\n---\n");
  src.write("notes.txt", "x");
  src.write("x.markdown", "x");
  // Nothing but an extension: neither imported nor reported.
  src.write(".md", "x");
  src.write("bad.MD", "\xFF\xFE");
  src.write("big.md", std::string(kMaxImportFileBytes + 1, 'x'));
  // Exactly at the limit, so it is accepted, while big.md is one byte over. The ending matches in
  // any case here, yet .Md stays in the title.
  src.write("exact.Md", std::string(kMaxImportFileBytes, 'x'));
  std::filesystem::create_directories(src.path() / "folder.md");
  auto report = import_markdown(book.open(), src.path());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->notes, 4u);
  EXPECT_EQ(report->skipped,
            (std::vector<std::string>{"bad.MD: isn't plain text", "big.md: too large to bring in",
                                      "folder.md: couldn't be read"}));
  std::map<std::string, Note> by_title;
  for (auto& n : load_all_notes(book.open())) by_title[n.title] = n;
  ASSERT_EQ(by_title.size(), 4u);
  EXPECT_EQ(by_title.at("Bee").type, "idea");  // "some/thing" is no kind of note
  EXPECT_EQ(by_title.at("Bee").tags, std::vector<std::string>{"x"});
  EXPECT_EQ((*by_title.at("Bee").content)["content"][0]["type"], "heading");
  EXPECT_EQ(by_title.at("diary").content->dump(),
            "{\"content\":[{\"type\":\"paragraph\"}],\"type\":\"doc\"}");
  EXPECT_TRUE(by_title.count("a"));
  EXPECT_TRUE(by_title.count("exact.Md"));

  auto missing = import_markdown(book.open(), src.path() / "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(user_message(missing.error()), "That folder couldn't be opened. Choose it again.");
}

TEST(MarkdownImport, OnlyTheFirstTwoThousandInNameOrder) {
  TempBook src;
  for (int i = 0; i < 2001; ++i) {
    char name[16];
    // Zero padding makes name order equal number order.
    std::snprintf(name, sizeof name, "f%04d.md", i);
    src.write(name, "");
  }
  src.write("B.md", "");
  src.write("a.md", "");
  auto files = markdown_files_to_import(src.path());
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 2000u);
  EXPECT_EQ(files->at(0).name, "B.md");
  EXPECT_EQ(files->at(1).name, "a.md");
  // B.md and a.md take two of the 2000 places, leaving 1998 for f0000 to f1997. Capitals sort
  // before small letters.
  EXPECT_EQ(files->back().name, "f1997.md");
}

TEST(MarkdownImport, ExportedNotesReadBack) {
  TempBook book;
  auto s = create_note_file(book.open(), "character", "Anna \"the\" Bold");
  ASSERT_TRUE(s);
  // Quotes, a comma inside an alias and a colon inside a field value would each split or end the
  // value if export didn't protect them.
  ASSERT_TRUE(update_note_details(book.open(), s->id,
                                  NoteDetails{"Anna \"the\" Bold",
                                              "character",
                                              {"Sis", "A, B"},
                                              {"main"},
                                              {{"age", "32"}, {"eyes", "grey: light"}}}));
  ASSERT_TRUE(save_note_doc(
      book.open(), s->id,
      {{"type", "doc"},
       {"content",
        {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "Body"}}}}}}}}));
  TempBook out;
  ASSERT_TRUE(export_notes_to_markdown(book.open(), out.path()));
  TempBook other;
  auto report = import_markdown(other.open(), out.path());
  ASSERT_TRUE(report);
  ASSERT_EQ(report->notes, 1u);
  const Note back = load_all_notes(other.open()).at(0);
  const Note orig = read_note(book.open(), s->id).value();
  EXPECT_EQ(back.title, orig.title);
  EXPECT_EQ(back.type, orig.type);
  EXPECT_EQ(back.aliases, orig.aliases);
  EXPECT_EQ(back.tags, orig.tags);
  EXPECT_EQ(back.fields, orig.fields);
  EXPECT_EQ(back.content, orig.content);
}

}  // namespace
}  // namespace lw::store
