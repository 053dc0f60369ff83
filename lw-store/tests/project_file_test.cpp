/*
 * Pins how project.json is read, migrated and written. Most tests give text to read_project_json
 * and check the record or the error; project_json_text turns a record back into text, and
 * write_project_json puts it on disk with a new time and, now and then, a backup. The version is
 * judged first, then older data is migrated, and only then are the fields checked. Keys the
 * program doesn't know are carried along, so that a read followed by a write doesn't lose them.
 */
#include <string>

#include <gtest/gtest.h>

#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/create_book.h"
#include "lw-store/project_file.h"
#include "store_test_folder.h"

namespace lw::store {
namespace {

using testing::PinnedClock;
using testing::TestFolder;

// The spacing matters: the cases below find pieces of this text by exact match, including the
// space after each colon.
const char* kVersion1 = R"({
  "formatVersion": 1,
  "id": "0123456789abcdef",
  "createdAt": "2025-03-07T09:05:01Z",
  "modifiedAt": "2025-03-07T09:05:01Z",
  "meta": {"title": "T", "author": "A"},
  "units": [{"id": "u1", "file": "0001-a.json", "kind": "chapter", "title": "A"}]
})";

std::string with(const std::string& base, const std::string& from, const std::string& to) {
  std::string s = base;
  // Replaces the first match only. If the piece isn't found, replace throws std::out_of_range, so
  // a case that no longer fits the base text fails instead of testing the unchanged one.
  s.replace(s.find(from), from.size(), to);
  return s;
}

TEST(ProjectFile, MigratesFilesWithoutVersion) {
  PinnedClock clock(1741338301042);
  auto r = read_project_json(R"({"title":"Old","chapters":[{"file":"0001-a.json","title":"A"}]})");
  ASSERT_TRUE(r.ok()) << technical_text(r.error());
  const ProjectFile& p = r->project;
  EXPECT_EQ(r->migrated_from, 0u);
  EXPECT_EQ(p.format_version, 1u);
  EXPECT_EQ(p.meta.title, "Old");
  EXPECT_EQ(p.meta.author, "");
  ASSERT_EQ(p.units.size(), 1u);
  // Chapters in the old form have no id, so one is made from the position: the first becomes
  // u0001.
  EXPECT_EQ(p.units[0].id, "u0001");
  EXPECT_EQ(p.units[0].kind, "chapter");
  EXPECT_EQ(p.units[0].file, "0001-a.json");
  // The old file has no book id or times either. The id is newly made, 16 lowercase hex digits,
  // and both times are that of the migration.
  EXPECT_EQ(p.id.size(), 16u);
  EXPECT_EQ(p.id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(p.created_at, "2025-03-07T09:05:01Z");
  EXPECT_EQ(p.modified_at, p.created_at);
  EXPECT_TRUE(p.settings->is_null());
  EXPECT_TRUE(p.extra.empty());
}

TEST(ProjectFile, VersionRule) {
  struct Case {
    std::string text;
    bool ok;
    std::optional<std::uint32_t> migrated;
    StoreErrorKind kind = StoreErrorKind::Corrupt;
  } cases[] = {
      {kVersion1, true, std::nullopt},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": 2"), false, std::nullopt,
       StoreErrorKind::FormatTooNew},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": \"1\""), true, 0},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": 0"), true, 0},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": -3"), true, 0},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": 1.5"), true, 0},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": null"), true, 0},
      {with(kVersion1, "\"formatVersion\": 1", "\"formatVersion\": 99999999999"), false,
       std::nullopt, StoreErrorKind::FormatTooNew},
      {"[1,2]", false, std::nullopt},
      {"\"x\"", false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = read_project_json(c.text);
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (r.ok()) {
      EXPECT_EQ(r->migrated_from, c.migrated) << c.text;
      EXPECT_EQ(r->project.format_version, 1u);
    } else {
      EXPECT_EQ(r.error().kind, c.kind) << c.text;
    }
  }
  // The other required fields are absent, yet the error is about the version. It has to be judged
  // first, because a newer format may have different fields.
  auto too_new = read_project_json(R"({"formatVersion":2})");
  EXPECT_EQ(too_new.error().found, 2u);
  EXPECT_EQ(too_new.error().supported, 1u);
  auto huge = read_project_json(R"({"formatVersion":99999999999})");
  // The found version is held in 32 bits, so 99999999999 is capped at 4294967295. Letting it wrap
  // could turn a huge number into one that looks supported.
  EXPECT_EQ(huge.error().found, 4294967295u);
  EXPECT_EQ(read_project_json("[]").error().detail, "not a JSON object");
}

TEST(ProjectFile, MigrationKeepsUnitsOverChaptersAndExistingMeta) {
  auto r = read_project_json(
      R"({"formatVersion":0,"title":"Top","meta":{"title":"M"},"units":[{"id":"x","file":"f.json","kind":"part","title":"P"},7],)"
      R"("chapters":[{"file":"c.json","title":"C"}]})");
  // The 7 in units stays a 7 and is refused when read as a unit.
  ASSERT_FALSE(r.ok());
  // Migration doesn't quietly drop an entry it can't use. The error names it by its index, counted
  // from 0.
  EXPECT_NE(r.error().detail.find("units[1]"), std::string::npos) << r.error().detail;

  r = read_project_json(
      R"({"formatVersion":0,"title":"Top","author":"Au","meta":{"title":"M"},"units":[{"file":"f.json","title":"P"}],)"
      R"("chapters":[{"file":"c.json","title":"C"}]})");
  ASSERT_TRUE(r.ok()) << technical_text(r.error());
  EXPECT_EQ(r->project.meta.title, "M");
  // With both lists present, units wins and chapters is dropped. The unit has no id or kind, and
  // reading it still succeeds because migration fills them in.
  ASSERT_EQ(r->project.units.size(), 1u);
  EXPECT_EQ(r->project.units[0].file, "f.json");
  // Since meta already exists, the top-level title and author aren't merged into it: the title
  // stays "M", and both are kept as other keys.
  EXPECT_EQ(r->project.extra.count("title"), 1u);  // top-level title stays as an other key
  EXPECT_EQ(r->project.extra.count("author"), 1u);
  EXPECT_EQ(r->project.extra.count("chapters"), 0u);

  // Without meta, the top-level author moves into a new one, and the absent title becomes
  // "Untitled".
  r = read_project_json(R"({"author":"Au"})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->project.meta.title, "Untitled");
  EXPECT_EQ(r->project.meta.author, "Au");
  EXPECT_TRUE(r->project.units.empty());
}

TEST(ProjectFile, FieldsRequiredDefaultedAndChecked) {
  struct Case {
    std::string text;
    bool ok;
    std::string detail_part;
  } cases[] = {
      {with(kVersion1, "{\"title\": \"T\", \"author\": \"A\"}", "{\"author\": \"A\"}"), false,
       "missing field `title`"},
      {with(kVersion1, "{\"title\": \"T\", \"author\": \"A\"}", "{\"title\": \"T\"}"), true, ""},
      {with(kVersion1, "\"title\": \"A\"}", "\"title\": \"A\", \"level\": 300}"), false,
       "units[0]: invalid value for `level`"},
      {with(kVersion1, "\"title\": \"A\"}", "\"title\": \"A\", \"level\": -1}"), false, "`level`"},
      {with(kVersion1, "\"title\": \"A\"}", "\"title\": \"A\", \"level\": 255}"), true, ""},
      {with(kVersion1, "\"title\": \"A\"}", "\"title\": 5}"), false,
       "units[0]: invalid type for `title`"},
      {with(kVersion1, "\"id\": \"0123456789abcdef\",", ""), false, "missing field `id`"},
      {with(kVersion1, "\"units\": [", "\"activeProfile\": 3, \"units\": ["), false,
       "`activeProfile`"},
      {with(kVersion1, "\"units\": [", "\"units\": {}, \"x\": ["), false, "`units`"},
      {with(kVersion1, "\"meta\": {", "\"meta\": 1, \"m\": {"), false, "`meta`"},
  };
  for (const auto& c : cases) {
    auto r = read_project_json(c.text);
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind, StoreErrorKind::Corrupt);
      EXPECT_EQ(r.error().subject, "project.json");
      EXPECT_NE(r.error().detail.find(c.detail_part), std::string::npos) << r.error().detail;
    }
  }
  // The second case, with the author left out: an absent author reads as empty, whereas an absent
  // title is an error.
  auto no_author = read_project_json(cases[1].text);
  EXPECT_EQ(no_author->project.meta.author, "");
}

TEST(ProjectFile, UnitsOrderedBySection) {
  auto r = read_project_json(
      R"({"formatVersion":1,"id":"i","createdAt":"c","modifiedAt":"m","meta":{"title":"T"},"units":[
    {"id":"b","file":"b.json","kind":"back","title":"B"},
    {"id":"c1","file":"c1.json","kind":"chapter","title":"C1"},
    {"id":"f","file":"f.json","kind":"front","title":"F"},
    {"id":"c2","file":"c2.json","kind":"part","title":"C2"}]})");
  ASSERT_TRUE(r.ok());
  std::string order;
  for (const auto& u : r->project.units) order += u.id + " ";
  // Front matter goes first and back matter last. Chapters and parts share the middle section and
  // keep their order from the file, so c1 stays before c2.
  EXPECT_EQ(order, "f c1 c2 b ");
}

TEST(ProjectFile, WritesExactTextKeepingOtherKeys) {
  auto r = read_project_json(
      R"({"zzTop":{"b":1,"a":[true]},"x":1,"formatVersion":1,"id":"0123456789abcdef",
    "createdAt":"2025-03-07T09:05:01Z","modifiedAt":"2025-03-07T09:05:01Z",
    "meta":{"subtitle":"S","title":"T \"q\""},"settings":{"goals":{"daily":500},"format":{"trim":6.0}},
    "activeProfile":null,
    "units":[{"zzz":2,"level":null,"meta":null,"flags":{"z":false,"a":true},"title":"A","kind":"chapter","file":"0001-a.json","id":"u1"},
             {"id":"u2","file":"0002-b.json","kind":"part","title":"B","level":1,"meta":{"pageNotes":[]}}]})");
  ASSERT_TRUE(r.ok()) << technical_text(r.error());
  // Known keys come in a fixed order whatever the input order, and the others follow sorted by
  // name, "x" before "zzTop". Objects inside are sorted as well. A null level, unit meta or
  // activeProfile is left out, while absent flags are written as null. 6.0 must not turn into 6.
  EXPECT_EQ(project_json_text(r->project),
            R"({
  "formatVersion": 1,
  "id": "0123456789abcdef",
  "createdAt": "2025-03-07T09:05:01Z",
  "modifiedAt": "2025-03-07T09:05:01Z",
  "meta": {
    "title": "T \"q\"",
    "author": "",
    "subtitle": "S"
  },
  "units": [
    {
      "id": "u1",
      "file": "0001-a.json",
      "kind": "chapter",
      "title": "A",
      "flags": {
        "a": true,
        "z": false
      },
      "zzz": 2
    },
    {
      "id": "u2",
      "file": "0002-b.json",
      "kind": "part",
      "title": "B",
      "flags": null,
      "meta": {
        "pageNotes": []
      },
      "level": 1
    }
  ],
  "settings": {
    "format": {
      "trim": 6.0
    },
    "goals": {
      "daily": 500
    }
  },
  "x": 1,
  "zzTop": {
    "a": [
      true
    ],
    "b": 1
  }
}
)");
  // What is written reads back to the same record.
  auto again = read_project_json(project_json_text(r->project));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(project_json_text(again->project), project_json_text(r->project));
  ProjectFile with_profile = r->project;
  with_profile.active_profile = "kdp";
  // When set, the profile is written after the known keys and before the first other key.
  EXPECT_NE(project_json_text(with_profile).find("  \"activeProfile\": \"kdp\",\n  \"x\": 1"),
            std::string::npos);
}

TEST(ProjectFile, WriteSetsTimeAndBacksUpAtMostEveryFiveMinutes) {
  TestFolder parent;
  PinnedClock clock(1741338301042);
  auto book = create_book(parent / "b.lwstudio", "T", "A");
  ASSERT_TRUE(book.ok());
  const auto folder = book->folder;
  EXPECT_TRUE(list_file_backups(folder, "project.json").empty());  // nothing to copy yet
  clock.advance(60'000);
  // The first write after creation, at 09:06:01, copies the file it replaces, as there is no
  // earlier copy to wait for.
  ASSERT_TRUE(write_project_json(*book).ok());
  clock.advance(60'000);
  ASSERT_TRUE(write_project_json(*book).ok());
  // The second write came only 60 seconds after that copy, so it made none. The file itself was
  // still written, as the new modifiedAt of 09:07:01 shows; createdAt stays.
  EXPECT_EQ(list_file_backups(folder, "project.json").size(), 1u);
  std::string text = parent.read("b.lwstudio/project.json");
  EXPECT_TRUE(text.ends_with("}\n"));
  EXPECT_NE(text.find("\"modifiedAt\": \"2025-03-07T09:07:01Z\""), std::string::npos);
  EXPECT_NE(text.find("\"createdAt\": \"2025-03-07T09:05:01Z\""), std::string::npos);
  // Now 361 seconds have passed since the copy at 09:06:01, more than the five minutes, so this
  // write makes a second one.
  clock.advance(301'000);
  ASSERT_TRUE(write_project_json(*book).ok());
  EXPECT_EQ(list_file_backups(folder, "project.json").size(), 2u);
}

}  // namespace
}  // namespace lw::store
