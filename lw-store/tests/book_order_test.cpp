/*
 * Checks how the units of a binder become the ordered units of a finished book, and how text
 * marked as deleted leaves a document. The binder tests write a small book with lay_out, may then
 * change project.units in memory or overwrite unit files, and pass the book to flatten_binder.
 * Order, flags and whole documents are compared. The last test calls strip_deleted directly.
 */
#include "lw-store/book_order.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/store_error.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using lw::store::testing::BookTest;
using lw::store::testing::Entry;
using lw::store::testing::paragraphs_doc;
using nlohmann::json;

// Goes between a chapter's text and each scene joined to it, as an ordinary node in content.
const json kBreak = {{"type", "sceneBreak"}};
// The complete flags of a part after flattening. They replace the part's own flags and are not
// merged with them, so a recto set on the part is gone.
const json kPartFlags = {{"header", false}, {"number", false}, {"numbered", false}};

// Has to equal, key for key, the node lay_out writes for a plain paragraph, since whole content
// arrays are compared.
json para(const std::string& t) {
  return {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", t}}}}};
}

using FlattenBinder = BookTest;

// The number after the kind decides the role: 0 is a part, 1 or -1 a chapter, and 2 or more a
// scene that joins the chapter before it. Here A1 (2) and A2 (7) join A, so seven units become
// five.
TEST_F(FlattenBinder, ChaptersTakeTheirScenesAndPartsLoseHeadAndNumbers) {
  lay_out({{"F", "front", -1, "Front", std::vector<std::string>{"f"}},
           {"P", "chapter", 0, "Part One", std::vector<std::string>{"p"}},
           {"A", "chapter", -1, "A", std::vector<std::string>{"a"}},
           {"A1", "chapter", 2, "A1", std::vector<std::string>{"a1", "a1b"}},
           {"A2", "chapter", 7, "A2", std::vector<std::string>{"a2"}},
           {"B", "chapter", 1, "B", std::vector<std::string>{"b"}},
           {"Z", "back", 2, "Z", std::vector<std::string>{"z"}}});
  book().project.units[1].flags = json{{"header", true}, {"recto", true}};
  book().project.units[2].flags = json{{"recto", true}};
  // A joined scene gives only its text; these flags must not reach A.
  book().project.units[3].flags = json{{"ignored", true}};

  auto flat = flatten_binder(book());
  ASSERT_TRUE(flat.ok());
  ASSERT_EQ(flat->size(), 5u);
  std::vector<std::string> ids;
  for (const auto& u : *flat) ids.push_back(u.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"F", "P", "A", "B", "Z"}));
  const FlatUnit& p = (*flat)[1];
  EXPECT_EQ(p.kind, "chapter");
  EXPECT_EQ(p.title, "Part One");
  EXPECT_EQ(*p.flags, kPartFlags);
  const FlatUnit& a = (*flat)[2];
  EXPECT_EQ(*a.flags, (json{{"recto", true}}));
  // One break comes before each joined scene, not before each paragraph: a1 and a1b stay together.
  EXPECT_EQ(a.doc->at("content"),
            json::array({para("a"), kBreak, para("a1"), para("a1b"), kBreak, para("a2")}));
  EXPECT_TRUE((*flat)[0].flags->is_null());
  EXPECT_EQ((*flat)[4].kind, "back");
  EXPECT_EQ(*(*flat)[4].doc, paragraphs_doc({"z"}));  // back matter is never a scene
}

// A scene joins neither a part nor another lone scene, so S0, S1, S2 and S3 stay separate. Only S4
// has a chapter to join, C, which turns seven units into six.
TEST_F(FlattenBinder, ScenesWithoutAChapterStandAlone) {
  lay_out({{"S0", "chapter", 2},
           {"S1", "chapter", 2},
           {"P", "chapter", 0},
           {"S2", "chapter", 2},
           {"S3", "chapter", 3},
           {"C", "chapter"},
           {"S4", "chapter", 2}});
  book().project.units[3].flags = json{{"recto", false}};
  auto flat = flatten_binder(book());
  ASSERT_TRUE(flat.ok());
  std::vector<std::string> ids;
  for (const auto& u : *flat) ids.push_back(u.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"S0", "S1", "P", "S2", "S3", "C"}));
  EXPECT_EQ(*(*flat)[3].flags, (json{{"recto", false}}));  // a lone scene keeps its own flags
  // Neither C nor S4 has text, yet the join still adds the break.
  EXPECT_EQ((*flat)[5].doc->at("content"), json::array({kBreak}));
}

TEST_F(FlattenBinder, FrontMatterTakesTheSceneAfterIt) {
  lay_out({{"F", "front", -1, "", std::vector<std::string>{"f"}},
           {"S", "chapter", 2, "", std::vector<std::string>{"s"}}});
  auto flat = flatten_binder(book());
  ASSERT_TRUE(flat.ok());
  ASSERT_EQ(flat->size(), 1u);
  EXPECT_EQ((*flat)[0].doc->at("content"), json::array({para("f"), kBreak, para("s")}));
}

TEST_F(FlattenBinder, OddDocumentsPassThrough) {
  // A will have no content array and B will not even be an object, so there is nothing to append a
  // scene to: both come out unchanged, without a break and without an error.
  lay_out({{"A"}, {"A1", "chapter", 2}, {"B"}, {"B1", "chapter", 2}});
  lw::store::testing::write_text(dir() / "units" / book().project.units[0].file,
                                 R"({"type":"doc"})");
  lw::store::testing::write_text(dir() / "units" / book().project.units[2].file, "[1,2]");
  lw::store::testing::write_text(dir() / "units" / book().project.units[3].file,
                                 R"({"type":"doc","content":"not nodes"})");
  auto flat = flatten_binder(book());
  ASSERT_TRUE(flat.ok());
  ASSERT_EQ(flat->size(), 2u);
  EXPECT_EQ(*(*flat)[0].doc, (json{{"type", "doc"}}));  // the scene adds nothing
  EXPECT_EQ(*(*flat)[1].doc, json::array({1, 2}));
}

TEST_F(FlattenBinder, DeletedTextIsRemoved) {
  lay_out({{"A"}, {"A1", "chapter", 2}});
  const json del = {{{"type", "deletion"}}};
  const json chapter = {{"type", "doc"},
                        {"content",
                         {{{"type", "paragraph"},
                           {"content",
                            {{{"type", "text"}, {"text", "kept"}},
                             {{"type", "text"}, {"text", " cut"}, {"marks", del}}}}}}}};
  // The mark can sit on a paragraph too, which then goes whole.
  const json scene = {{"type", "doc"},
                      {"content", {{{"type", "paragraph"}, {"marks", del}}, para("s")}}};
  lw::store::testing::write_text(dir() / "units" / book().project.units[0].file, chapter.dump());
  lw::store::testing::write_text(dir() / "units" / book().project.units[1].file, scene.dump());
  auto flat = flatten_binder(book());
  ASSERT_TRUE(flat.ok());
  EXPECT_EQ((*flat)[0].doc->at("content"), json::array({para("kept"), kBreak, para("s")}));
}

TEST_F(FlattenBinder, AnUnreadableUnitStopsTheWholeBook) {
  // std::nullopt leaves C without a file. That alone fails the whole call, although the other
  // units can be read.
  lay_out({{"A"}, {"B"}, {"C", "chapter", -1, "The Storm", std::nullopt}, {"D"}});
  auto flat = flatten_binder(book());
  ASSERT_FALSE(flat.ok());
  EXPECT_EQ(user_message(flat.error()),
            "A file your book needs is missing (reading \"The Storm\"). If you moved or renamed "
            "the book's folder, open it from its new place.");

  lw::store::testing::write_text(dir() / "units" / book().project.units[2].file, "{oops");
  flat = flatten_binder(book());
  ASSERT_FALSE(flat.ok());
  EXPECT_EQ(flat.error().kind, StoreErrorKind::Corrupt);
}

// A mark counts even when it stands second, after bold. Comment and insertion marks remove
// nothing, and neither do malformed entries such as a bare string or a type that is a number.
TEST(StripDeleted, RemovesDeletionMarkedNodesAtEveryDepth) {
  const json del = {{{"type", "deletion"}}};
  json d = {{"type", "doc"},
            {"content",
             {{{"type", "paragraph"},
               {"content",
                {{{"type", "text"}, {"text", "kept"}},
                 {{"type", "text"}, {"text", "gone"}, {"marks", del}}}}},
              {{"type", "paragraph"}, {"marks", del}, {"content", {para("whole")}}},
              {{"type", "blockquote"},
               {"content",
                {{{"type", "paragraph"},
                  {"content",
                   {{{"type", "text"}, {"text", "deep"}, {"marks", {{{"type", "bold"}}, del[0]}}},
                    {{"type", "text"},
                     {"text", "commented"},
                     {"marks", {{{"type", "comment"}}, {{"type", "insertion"}}}}}}}}}}},
              {{"type", "text"}, {"text", "odd"}, {"marks", {"deletion", {{"type", 1}}}}}}}};
  // Works in place. A container that loses a child stays, and the other children keep their order.
  strip_deleted(d);
  const json want = {
      {"type", "doc"},
      {"content",
       {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "kept"}}}}},
        {{"type", "blockquote"},
         {"content",
          {{{"type", "paragraph"},
            {"content",
             {{{"type", "text"},
               {"text", "commented"},
               {"marks", {{{"type", "comment"}}, {{"type", "insertion"}}}}}}}}}}},
        {{"type", "text"}, {"text", "odd"}, {"marks", {"deletion", {{"type", 1}}}}}}}};
  EXPECT_EQ(d, want);

  json root = {{"type", "doc"}, {"marks", del}};  // the root always stays
  strip_deleted(root);
  EXPECT_EQ(root, (json{{"type", "doc"}, {"marks", del}}));
}

}  // namespace
