/*
 * Pins down the rules of the binder, the ordered list of front matter, body and back matter in
 * which parts, chapters and scenes are told apart by level. The BinderRules tests call the pure
 * functions on hand-built lists. The Binder tests lay out a book on disk, change it through the
 * public calls and compare the order of ids, the stored fields or the exact error sentence. Many
 * steps build on the state left by the step before, so their order within a test matters.
 */
#include "lw-store/binder.h"

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/store_error.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using lw::store::testing::BookTest;
using lw::store::testing::Entry;
using lw::store::testing::sentence;
using lw::store::testing::standard_binder;
using nlohmann::json;
using Ids = std::vector<std::string>;

// A negative level leaves the field unset, which is how an ordinary chapter is stored; tests pass
// 0 for a part and 2 for a scene.
UnitRef ref(std::string id, std::string kind = "chapter", int level = -1) {
  UnitRef u;
  u.id = std::move(id);
  u.file = u.id + ".json";
  u.kind = std::move(kind);
  if (level >= 0) u.level = static_cast<std::uint8_t>(level);
  return u;
}

TEST(BinderRules, EffectiveLevelsAndSections) {
  EXPECT_EQ(section_rank("front"), 0);
  EXPECT_EQ(section_rank("chapter"), 1);
  EXPECT_EQ(section_rank("Front"), 1);  // compared byte for byte
  EXPECT_EQ(section_rank("back"), 2);
  EXPECT_EQ(effective_level(ref("x")), 1);
  EXPECT_EQ(effective_level(ref("x", "chapter", 0)), 0);
  // Levels above 2 are lowered to 2. Front and back matter read as 1 whatever they store, while an
  // unknown kind such as "interlude" follows the body's rules.
  EXPECT_EQ(effective_level(ref("x", "chapter", 200)), 2);
  EXPECT_EQ(effective_level(ref("x", "front", 0)), 1);
  EXPECT_EQ(effective_level(ref("x", "back", 2)), 1);
  EXPECT_EQ(effective_level(ref("x", "interlude", 2)), 2);
}

TEST(BinderRules, RuleOfScenes) {
  struct Case {
    std::vector<UnitRef> units;
    bool valid;
  };
  // A scene is valid when the nearest earlier page that is no scene has effective level 1, front
  // and back matter included. A scene with nothing before it, or directly after a part, fails. The
  // stored level 3 reads as 2, so that page is simply a second scene.
  const std::vector<Case> cases = {
      {{}, true},
      {{ref("s", "chapter", 2)}, false},
      {{ref("f", "front"), ref("s", "chapter", 2)}, true},
      {{ref("c"), ref("s", "chapter", 2), ref("t", "chapter", 3)}, true},
      {{ref("p", "chapter", 0), ref("s", "chapter", 2)}, false},
      {{ref("p", "chapter", 0), ref("c"), ref("s", "chapter", 2)}, true},
      {{ref("b", "back"), ref("s", "chapter", 2)}, true},
      {{ref("f", "front", 2)}, true},  // front matter is never a scene
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(levels_valid(cases[i].units), cases[i].valid) << i;
}

TEST(BinderRules, ChildCountsAndSectionRanges) {
  std::vector<UnitRef> u = {ref("F", "front"),       ref("A"), ref("A1", "chapter", 2),
                            ref("A2", "chapter", 2), ref("B"), ref("Z", "back")};
  EXPECT_EQ(binder_child_count(u, 0), 0u);
  // The count runs forward while pages are deeper than the starting one: from A it takes A1 and A2
  // and stops at B, which has A's own level.
  EXPECT_EQ(binder_child_count(u, 1), 2u);
  EXPECT_EQ(binder_child_count(u, 2), 0u);
  EXPECT_EQ(binder_child_count(u, 5), 0u);
  u.insert(u.begin() + 1, ref("P", "chapter", 0));
  EXPECT_EQ(binder_child_count(u, 1), 5u);  // A, A1, A2, B and the back matter Z
  // Front matter has the scenes that follow it directly.
  std::vector<UnitRef> f = {ref("F", "front"), ref("S", "chapter", 2), ref("C")};
  EXPECT_EQ(binder_child_count(f, 0), 1u);
  // The list has three entries, so index 3 is the first one out of range; it throws instead of
  // returning zero.
  EXPECT_THROW((void)binder_child_count(f, 3), support::InvariantFailure);

  // Ranges are half-open. With P added the list is F P A A1 A2 B Z, so the front is [0, 1), the
  // body [1, 6) and the back [6, 7).
  EXPECT_EQ(section_range(u, 0), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_EQ(section_range(u, 1), (std::pair<std::size_t, std::size_t>{1, 6}));
  EXPECT_EQ(section_range(u, 2), (std::pair<std::size_t, std::size_t>{6, 7}));
  // An empty section still gives a usable position, here 0 and 0 for an empty list.
  EXPECT_EQ(section_range({}, 2), (std::pair<std::size_t, std::size_t>{0, 0}));
}

using Binder = BookTest;

TEST_F(Binder, MovesStayInsideTheSection) {
  struct Case {
    const char* what;
    std::vector<Entry> binder;
    std::string id;
    std::size_t target;
    Ids after;  // empty: refused with the move sentence
  };
  // Without F, A stands at position 0 and no page of level 1 can come before a scene moved there.
  auto no_front = standard_binder();
  no_front.erase(no_front.begin());
  // A target outside the page's section is pulled to the nearest position inside it instead of
  // being refused. A chapter takes its scenes along, so A sent to 99 lands after B with A1 and A2
  // behind it. Only an order that breaks the scene rule is refused.
  const std::vector<Case> cases = {
      {"to 0 is raised to the first body position",
       standard_binder(),
       "A",
       0,
       {"F", "A", "A1", "A2", "B", "Z"}},
      {"to 99 is lowered to the end of the body",
       standard_binder(),
       "A",
       99,
       {"F", "B", "A", "A1", "A2", "Z"}},
      {"a chapter between two scenes", standard_binder(), "B", 3, {"F", "A", "A1", "B", "A2", "Z"}},
      {"a scene right after front matter",
       standard_binder(),
       "A1",
       1,
       {"F", "A1", "A", "A2", "B", "Z"}},
      {"a scene first in a book without front matter", no_front, "A1", 0, {}},
      {"back matter stays back", standard_binder(), "Z", 0, {"F", "A", "A1", "A2", "B", "Z"}},
      {"front matter stays front", standard_binder(), "F", 5, {"F", "A", "A1", "A2", "B", "Z"}},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh layout, so an earlier move can't affect a later one.
    lay_out(c.binder);
    const Ids before = ids();
    auto r = binder_move_unit(book(), c.id, c.target);
    if (c.after.empty()) {
      EXPECT_EQ(sentence(r), "A scene has to come after a chapter, so it can't be moved there.")
          << c.what;
      // A refused move must leave the order exactly as it was.
      EXPECT_EQ(ids(), before) << c.what;
    } else {
      EXPECT_TRUE(r.ok()) << c.what;
      EXPECT_EQ(ids(), c.after) << c.what;
    }
  }
}

TEST_F(Binder, APartCarriesTheBackMatterCountedUnderIt) {
  auto b = standard_binder();
  b.insert(b.begin() + 1, Entry{"C"});
  b.insert(b.begin() + 2, Entry{"P", "chapter", 0});
  lay_out(b);  // F C P A A1 A2 B Z
  // P counts five pages under it: A, A1, A2, B and Z. The refusal leaves the book unchanged, so
  // the move below starts from the same layout.
  EXPECT_EQ(sentence(remove_unit(book(), "P")),
            "This page has scenes or chapters under it. Move or delete those first.");
  // The part moves with everything under it, Z included, which lands inside
  // the body until project.json is next read.
  ASSERT_TRUE(binder_move_unit(book(), "P", 1).ok());
  // C was before P and now follows the whole moved group, which is why it ends up behind the back
  // matter Z.
  EXPECT_EQ(ids(), (Ids{"F", "P", "A", "A1", "A2", "B", "Z", "C"}));
  EXPECT_EQ(sentence(binder_move_unit(book(), "nope", 0)),
            "The chapter \"nope\" couldn't be found in this book.");
}

TEST_F(Binder, Levels) {
  lay_out(standard_binder());
  const std::string level_rule =
      "A scene has to come after a chapter. Make the page a chapter first, or move it below one.";
  // A part before A1 would leave the scene after a part.
  EXPECT_EQ(sentence(binder_set_level(book(), "A", 0)), level_rule);
  // Scene level on the first body unit is fine after front matter.
  EXPECT_TRUE(binder_set_level(book(), "A", 2).ok());
  EXPECT_EQ(book().project.units[1].level, std::optional<std::uint8_t>(2));
  EXPECT_TRUE(binder_set_level(book(), "A", 1).ok());
  // Setting level 1 clears the field instead of storing 1, so the unit looks the same as one that
  // never had a level.
  EXPECT_FALSE(book().project.units[1].level.has_value());  // chapter level is stored as none
  EXPECT_EQ(sentence(binder_set_level(book(), "Z", 2)),
            "Only the chapters of the story can be parts or scenes, not front or back matter.");
  // Both the level and the id are wrong here; the level's sentence wins, so the level is checked
  // before the unit is looked up.
  EXPECT_EQ(sentence(binder_set_level(book(), "unknown", 3)), "That isn't a level of the book.");
  EXPECT_EQ(sentence(binder_set_level(book(), "unknown", 2)),
            "The chapter \"unknown\" couldn't be found in this book.");
  // Allowed because only Z follows B, and back matter is never a scene left behind a part.
  EXPECT_TRUE(binder_set_level(book(), "B", 0).ok());
  EXPECT_EQ(book().project.units[4].level, std::optional<std::uint8_t>(0));

  auto no_front = standard_binder();
  no_front.erase(no_front.begin());
  lay_out(no_front);
  // With no front matter A is the first page, and as a scene it would have nothing before it.
  EXPECT_EQ(sentence(binder_set_level(book(), "A", 2)), level_rule);
}

TEST_F(Binder, Kinds) {
  lay_out(standard_binder());
  // A page that enters the back matter goes to the start of that section, so B stays at index 4,
  // ahead of Z.
  ASSERT_TRUE(binder_set_kind(book(), "B", "back").ok());
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", "A2", "B", "Z"}));
  EXPECT_EQ(book().project.units[4].kind, "back");
  // F enters the body at its start, which is where it already stood, so only its kind changes.
  ASSERT_TRUE(binder_set_kind(book(), "F", "chapter").ok());
  EXPECT_EQ(ids(), (Ids{"F", "A", "A1", "A2", "B", "Z"}));
  EXPECT_EQ(book().project.units[0].kind, "chapter");
  // A page that becomes front matter goes to the end of that section. F has left it, so the
  // section is empty and A2 lands at index 0, losing its scene level.
  ASSERT_TRUE(binder_set_kind(book(), "A2", "front").ok());  // the last front matter page
  EXPECT_EQ(ids(), (Ids{"A2", "F", "A", "A1", "B", "Z"}));
  EXPECT_FALSE(book().project.units[0].level.has_value());
  ASSERT_TRUE(binder_set_kind(book(), "Z", "back").ok());  // same section: to its end
  EXPECT_EQ(ids(), (Ids{"A2", "F", "A", "A1", "B", "Z"}));
  // A exists, so the refusal is about the kind: a part is a level of a body page, not a kind.
  EXPECT_EQ(sentence(binder_set_kind(book(), "A", "part")), "That isn't a part of the book.");
  EXPECT_EQ(sentence(binder_set_kind(book(), "gone", "chapter")),
            "The chapter \"gone\" couldn't be found in this book.");
}

TEST_F(Binder, InsertRepairsLevels) {
  auto no_front = standard_binder();
  no_front.erase(no_front.begin());
  lay_out(no_front);
  // Inserting repairs where moving refuses: S would be a scene with nothing before it, so its
  // level is cleared and it becomes a chapter.
  ASSERT_TRUE(binder_insert_unit(book(), ref("S", "chapter", 2), 0).ok());
  EXPECT_EQ(ids(), (Ids{"S", "A", "A1", "A2", "B", "Z"}));
  EXPECT_FALSE(book().project.units[0].level.has_value());
  // With no position given the page goes to the end of the body, before Z. B stands ahead of it,
  // so E may remain a scene.
  ASSERT_TRUE(binder_insert_unit(book(), ref("E", "chapter", 2)).ok());
  EXPECT_EQ(ids(), (Ids{"S", "A", "A1", "A2", "B", "E", "Z"}));
  EXPECT_EQ(book().project.units[5].level, std::optional<std::uint8_t>(2));
  // A part inserted before a scene turns that scene into a chapter.
  ASSERT_TRUE(binder_insert_unit(book(), ref("P", "chapter", 0), 2).ok());
  EXPECT_EQ(ids(), (Ids{"S", "A", "P", "A1", "A2", "B", "E", "Z"}));
  EXPECT_FALSE(book().project.units[3].level.has_value());
  // A1 has become a chapter, so A2 after it is valid again and keeps its level; the repair changes
  // no more than it must.
  EXPECT_EQ(book().project.units[4].level, std::optional<std::uint8_t>(2));
  ASSERT_TRUE(binder_insert_unit(book(), ref("Y", "back"), 0).ok());
  EXPECT_EQ(ids().back(), "Z");
  // Position 0 is raised to the start of the back matter, index 7, so Y comes before Z.
  EXPECT_EQ(ids()[7], "Y");
}

TEST_F(Binder, FlagsTitlesMetaAndSettings) {
  lay_out(standard_binder());
  // Only an object or null is accepted as flags; null, used further down, clears them.
  for (const json& bad : {json(true), json(3), json("x"), json::array()}) {
    EXPECT_EQ(sentence(binder_set_flags(book(), "A", bad)),
              "Those page options couldn't be saved.");
  }
  ASSERT_TRUE(binder_set_flags(book(), "A", json{{"recto", true}}).ok());
  EXPECT_EQ(book().project.units[1].flags, (json{{"recto", true}}));
  ASSERT_TRUE(binder_set_flags(book(), "A", nullptr).ok());
  EXPECT_TRUE(book().project.units[1].flags->is_null());

  // Renaming changes the title alone. The file name is kept from before to show that it doesn't
  // follow.
  const std::string file = book().project.units[1].file;
  ASSERT_TRUE(binder_rename_unit(book(), "A", "  The\u00A0Storm \n").ok());
  EXPECT_EQ(book().project.units[1].title, "The Storm");
  EXPECT_EQ(book().project.units[1].file, file);
  // The literal is split because the "c" of "control" would otherwise be read as another hex digit
  // of \x01. Control characters act as white space: inside the title they become a space, at its
  // end they vanish.
  ASSERT_TRUE(binder_rename_unit(book(), "A", "Line\nbreak\tand\x01" "control\x7f").ok());
  EXPECT_EQ(book().project.units[1].title, "Line break and control");
  for (const char* empty : {"   ", "\n\t\r", "\x1f"}) {
    EXPECT_EQ(sentence(binder_rename_unit(book(), "A", empty)), "Give the chapter a title first.");
    EXPECT_EQ(sentence(new_unit(book(), "chapter", empty)), "Give the chapter a title first.");
  }
  EXPECT_EQ(book().project.units[1].title, "Line break and control");

  EXPECT_EQ(sentence(set_book_meta(book(), " \t ", "x")), "Give your book a title first.");
  // The explicit length 5 keeps the final zero byte in the string, so the test covers it too; a
  // plain literal would end before it. The \r\n pair gives one space, not two.
  ASSERT_TRUE(set_book_meta(book(), " New\r\nTitle ", std::string(" Me\t\0", 5)).ok());
  EXPECT_EQ(book().project.meta.title, "New Title");
  EXPECT_EQ(book().project.meta.author, "Me");

  *book().project.settings = nullptr;
  // Settings are null at this point, so the first key has to turn them into an object.
  ASSERT_TRUE(set_project_setting(book(), "goals", json{{"daily", 500}}).ok());
  EXPECT_EQ(book().project.settings, (json{{"goals", {{"daily", 500}}}}));
  ASSERT_TRUE(set_project_setting(book(), "format", json{{"trim", "6x9"}}).ok());
  // Setting a key again replaces its whole value, here an object by a number, and leaves "format"
  // alone.
  ASSERT_TRUE(set_project_setting(book(), "goals", 1).ok());
  EXPECT_EQ(book().project.settings, (json{{"format", {{"trim", "6x9"}}}, {"goals", 1}}));
  // What is held is what project.json says.
  auto on_disk = lw::json::parse(lw::store::testing::read_text(dir() / "project.json"));
  ASSERT_TRUE(on_disk.ok());
  EXPECT_EQ((*on_disk)["settings"], book().project.settings);
  EXPECT_EQ((*on_disk)["meta"]["title"], "New Title");
}

TEST_F(Binder, AFailedWriteKeepsThePreviousProject) {
  lay_out(standard_binder());
  // A folder in the way of project.json makes the final rename fail.
  std::filesystem::remove(dir() / "project.json");
  // The inner folder keeps project.json from being an empty folder and creates both levels in one
  // call.
  std::filesystem::create_directories(dir() / "project.json" / "in-the-way");
  const Ids before = ids();
  EXPECT_FALSE(binder_move_unit(book(), "B", 1).ok());
  EXPECT_FALSE(binder_set_flags(book(), "A", json{{"recto", true}}).ok());
  EXPECT_FALSE(set_project_setting(book(), "goals", 1).ok());
  // Each change has to reach the disk before it shows in memory, so after three failed writes the
  // order and flags are still the old ones.
  EXPECT_EQ(ids(), before);
  EXPECT_TRUE(book().project.units[1].flags->is_null());
}

}  // namespace
