// The real program driven over its pipes: every reply line is compared with
// the exact JSON the front end gets (keys in order, compact).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base64.h"
#include "app/json_text.h"
#include "bridge_client.h"
#include "lw-json/json.h"
#include "read_file.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

#ifdef LW_HAS_STUDIO_PROGRAM

namespace lw::app {
namespace {
namespace fs = std::filesystem;
using devtools::BridgeClient;
using nlohmann::json;

// Drives the built studio program as a separate process and checks its reply lines as text. The
// main test keeps its own list of these units and changes it beside the commands. summary_json
// turns that list into the expected JSON, and the two macros compare whole lines with the client's
// last line. The list has to be changed before a reply is compared, because the expected text is
// built from it at that moment. The defaults here are those of a newly added chapter, and flags
// and meta hold ready-made JSON text.
struct U {
  std::string id, title, kind = "chapter", flags = "null", meta = "null";
  int level = 1;
};

// Returns the project member without the outer braces, so callers can put a report or an id next
// to it. The flags and meta texts go in as they are and must already be compact JSON with their
// keys in the expected order.
std::string summary_json(const fs::path& root, const std::string& title, const std::string& author,
                         const std::vector<U>& units) {
  std::string s = "\"project\":{\"root\":" + json_string(root.string()) +
                  ",\"title\":" + json_string(title) + ",\"author\":" + json_string(author) +
                  ",\"units\":[";
  for (std::size_t i = 0; i < units.size(); ++i) {
    const U& u = units[i];
    if (i) s += ',';
    s += "{\"id\":" + json_string(u.id) + ",\"title\":" + json_string(u.title) +
         ",\"kind\":" + json_string(u.kind) + ",\"flags\":" + u.flags + ",\"meta\":" + u.meta +
         ",\"level\":" + std::to_string(u.level) + "}";
  }
  return s + "]}";
}

constexpr const char* kEmptyReport =
    R"({"migratedFrom":null,"restoredProjectFileFrom":null,"recoveredDrafts":[],"problems":[],"orphanFiles":[]})";

using test_files::read_file;

// "YYYY-MM-DDTHH:MM:SSZ" or, with `stamp`, "YYYYMMDDTHHMMSSmmmZ".
bool time_shaped(const std::string& s, bool stamp) {
  // A d stands for any digit and other characters for themselves. The stamp shape is 19 characters
  // long, the length the substr calls below cut out. Only the form is checked, so month 99 would
  // pass.
  const std::string shape = stamp ? "ddddddddTdddddddddZ" : "dddd-dd-ddTdd:dd:ddZ";
  if (s.size() != shape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i])
      return false;
  return true;
}

bool lower_hex(const std::string& s) {
  // An empty string needs its own test because find_first_not_of finds nothing wrong in it either.
  return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The additional braces around the paragraph and the text node turn each into a one-element array,
// as a document's content is a list.
json paragraph_doc(const std::string& text) {
  return {
      {"type", "doc"},
      {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
}

class EndToEnd : public ::testing::Test {
 protected:
  std::map<std::string, std::string> env() const {
    return {{"LARKWELL_BOOKS_DIR", (dir.path() / "books").string()},
            {"LARKWELL_CONFIG_DIR", (dir.path() / "config").string()},
            {"LARKWELL_TRASH_DIR", (dir.path() / "trash").string()}};
  }
  std::string log_path() const { return (dir.path() / "stderr.log").string(); }
  support::TempFolder dir;
};

// Sends a request and checks the whole reply line.
#define EXPECT_REPLY(client, call, expected_ok)                                 \
  do {                                                                          \
    auto r_ = (call);                                                           \
    EXPECT_EQ((client).last_line(),                                             \
              "{\"id\":" + r_["id"].dump() + ",\"ok\":" + (expected_ok) + "}"); \
  } while (0)
// The id is taken from the parsed reply, so this checks the line's layout and sentence, not which
// id came back. `call` is evaluated once, before last_line() is read.
#define EXPECT_ERR(client, call, sentence)                                               \
  do {                                                                                   \
    auto r_ = (call);                                                                    \
    EXPECT_EQ((client).last_line(),                                                      \
              "{\"id\":" + r_["id"].dump() + ",\"err\":" + json_string(sentence) + "}"); \
  } while (0)

TEST_F(EndToEnd, AWholeBookSessionAnswersWithTheExactSummaries) {
  BridgeClient app(support::named_test_path("larkwell-studio"), env(), log_path());

  // Before any book is open, and argument errors.
  EXPECT_ERR(app, app.call("word_counts"), "No book is open. Create or open a book first.");
  EXPECT_ERR(app, app.call("set_unit_flags", {{"id", "u1"}, {"flags", nullptr}}),
             "No book is open. Create or open a book first.");
  // Arguments are read before the book is looked for: no book is open here either, yet the
  // argument error is the answer.
  EXPECT_ERR(app, app.call("create_project", {{"author", "A"}}),
             "invalid args `title` for command `create_project`: missing required key title");
  EXPECT_ERR(
      app, app.call("set_unit_level", {{"id", "u1"}, {"level", "two"}}),
      "invalid args `level` for command `set_unit_level`: invalid type: a string, expected u8");

  // A title with a quotation mark and accented letters keeps them.
  const std::string title = "El \"Camino\" de Sal";
  const std::string author = "Inés Marlow";
  // The spaces around the title are trimmed. The folder name is the title in lower case, without
  // its quotation marks and with hyphens for spaces.
  auto created = app.call("create_project", {{"title", "  " + title + " "}, {"author", author}});
  ASSERT_TRUE(created.contains("ok")) << app.last_line();
  const fs::path root = dir.path() / "books" / "el-camino-de-sal.lwstudio";
  std::vector<U> units = {{created["ok"]["project"]["units"][0]["id"], "Chapter 1"}};
  EXPECT_EQ(app.last_line(), "{\"id\":" + created["id"].dump() + ",\"ok\":{" +
                                 summary_json(root, title, author, units) +
                                 ",\"report\":" + kEmptyReport + "}}");
  // Captures by reference, so each call describes `units` as they are at that moment. Both
  // parameters are JSON text, which is why ids are passed through json_string while the default is
  // a bare null.
  auto reply = [&](const std::string& id = "null", const std::string& trashed = "null") {
    return "{" + summary_json(root, title, author, units) + ",\"id\":" + id +
           ",\"trashed\":" + trashed + "}";
  };

  // A part first, then the chapter, a scene under it and a second chapter.
  auto part = app.call("add_unit", {{"title", "Part One"}});
  ASSERT_TRUE(part.contains("ok")) << app.last_line();
  std::string part_id = part["ok"]["id"];
  units.push_back({part_id, "Part One"});
  EXPECT_EQ(app.last_line(),
            "{\"id\":" + part["id"].dump() + ",\"ok\":" + reply(json_string(part_id)) + "}");
  std::rotate(units.begin(), units.begin() + 1, units.end());
  EXPECT_REPLY(app, app.call("move_unit", {{"id", part_id}, {"target", 0}}), reply());
  units[0].level = 0;
  EXPECT_REPLY(app, app.call("set_unit_level", {{"id", part_id}, {"level", 0}}), reply());
  units[1].title = "The Ferry";
  EXPECT_REPLY(app, app.call("rename_unit", {{"id", units[1].id}, {"title", " The Ferry "}}),
               reply());
  auto ledger = app.call("add_unit", {{"title", "The Ledger"}, {"after", units[1].id}});
  std::string ledger_id = ledger["ok"]["id"];
  units.push_back({ledger_id, "The Ledger"});
  EXPECT_EQ(app.last_line(),
            "{\"id\":" + ledger["id"].dump() + ",\"ok\":" + reply(json_string(ledger_id)) + "}");
  // Also placed after The Ferry at index 1, so it comes in at index 2 and pushes The Ledger to 3.
  auto scene = app.call("add_unit", {{"title", "Night"}, {"after", units[1].id}});
  std::string scene_id = scene["ok"]["id"];
  units.insert(units.begin() + 2, U{scene_id, "Night"});
  EXPECT_EQ(app.last_line(),
            "{\"id\":" + scene["id"].dump() + ",\"ok\":" + reply(json_string(scene_id)) + "}");
  units[2].level = 2;
  EXPECT_REPLY(app, app.call("set_unit_level", {{"id", scene_id}, {"level", 2}}), reply());
  // The part is the first unit, so there is no chapter above it that it could belong to.
  EXPECT_ERR(
      app, app.call("set_unit_level", {{"id", part_id}, {"level", 2}}),
      "A scene has to come after a chapter. Make the page a chapter first, or move it below one.");

  // Text into each unit.
  // A save result, rebuilt from its values: keys in order, compact.
  auto expect_save_result = [&](const json& r) {
    // These values come from the reply itself, so only the layout and the form of savedAt are
    // tested. Whether backedUp is right has to be checked separately.
    const json& ok = r["ok"];
    EXPECT_EQ(app.last_line(), "{\"id\":" + r["id"].dump() + ",\"ok\":{\"bytes\":" +
                                   ok["bytes"].dump() + ",\"backedUp\":" + ok["backedUp"].dump() +
                                   ",\"savedAt\":" + ok["savedAt"].dump() + "}}");
    EXPECT_TRUE(time_shaped(ok["savedAt"], false)) << app.last_line();
  };
  for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
           {part_id, "Three days to the sea."},
           {units[1].id, "The ferry left at four."},
           {scene_id, "At midnight she saw the light."},
           {ledger_id, "Hesper met the ferry at the foot of the stair."}}) {
    auto r = app.call("save_unit", {{"id", id}, {"doc", paragraph_doc(text)}});
    ASSERT_TRUE(r.contains("ok")) << app.last_line();
    expect_save_result(r);
  }
  // A refused save leaves the earlier text alone: the word count further down still finds this
  // chapter's 10 words.
  EXPECT_ERR(app, app.call("save_unit", {{"id", ledger_id}, {"doc", {{"type", "paragraph"}}}}),
             "That doesn't look like a chapter, so it was not saved.");
  EXPECT_REPLY(app, app.call("load_unit", {{"id", scene_id}}),
               compact_json(paragraph_doc("At midnight she saw the light.")));

  // Page options and page notes, written back with their keys in order.
  units[3].flags = R"({"numbered":false,"recto":false})";
  EXPECT_REPLY(app,
               app.call("set_unit_flags",
                        {{"id", ledger_id}, {"flags", {{"recto", false}, {"numbered", false}}}}),
               reply());
  EXPECT_ERR(app, app.call("set_unit_flags", {{"id", ledger_id}, {"flags", json::array()}}),
             "Those page options couldn't be saved.");
  EXPECT_ERR(app, app.call("set_unit_flags", {{"id", "0a1b2c3d"}, {"flags", nullptr}}),
             "The chapter \"0a1b2c3d\" couldn't be found in this book.");
  // A missing flags key is an argument error, whereas null counts as a value and gets past this
  // check, as in the call before.
  EXPECT_ERR(app, app.call("set_unit_flags", {{"id", ledger_id}}),
             "invalid args `flags` for command `set_unit_flags`: missing required key flags");
  // Spaces at the ends are dropped, and the run of space, line break and space inside becomes one
  // space.
  units[1].meta = R"({"colour":"red","pov":"Maren Quill"})";
  EXPECT_REPLY(
      app,
      app.call("set_unit_meta",
               {{"id", units[1].id}, {"meta", {{"pov", "  Maren \n Quill "}, {"colour", "red"}}}}),
      reply());

  // Removing a chapter into the book's trash and putting it back.
  U removed = units[3];
  units.pop_back();
  auto rm = app.call("remove_unit", {{"id", ledger_id}});
  ASSERT_TRUE(rm.contains("ok")) << app.last_line();
  std::string trashed = rm["ok"]["trashed"];
  // The length is 7 for ".trash/", 19 for the time stamp and 21 for the rest, so the last part
  // starts at 7 + 19 = 26. The test stops here on a mismatch because the substr calls below rely
  // on it.
  ASSERT_EQ(trashed.size(), 7u + 19u + 21u) << trashed;
  EXPECT_EQ(trashed.substr(0, 7), ".trash/");
  EXPECT_TRUE(time_shaped(trashed.substr(7, 19), true)) << trashed;
  EXPECT_EQ(trashed.substr(26), "-0003-the-ledger.json");
  EXPECT_EQ(app.last_line(),
            "{\"id\":" + rm["id"].dump() + ",\"ok\":" + reply("null", json_string(trashed)) + "}");
  // The copy still has its flags, so the restored chapter must bring them back as well as its old
  // place at the end.
  units.push_back(removed);
  EXPECT_REPLY(app, app.call("restore_unit", {{"trashed", trashed}}), reply());
  // This path leads out of .trash to the book's own project.json, which must not be taken for a
  // deleted chapter.
  EXPECT_ERR(app, app.call("restore_unit", {{"trashed", ".trash/../project.json"}}),
             "That deleted chapter can't be restored.");

  // A picture from raw bytes, and read back.
  const std::string png =
      read_file(fs::path(support::source_dir("/examples")) / "the-salt-road" / "lighthouse.png");
  auto pic = app.call_raw("add_picture", png);
  ASSERT_TRUE(pic.contains("ok")) << app.last_line();
  std::string name = pic["ok"];
  ASSERT_EQ(name.size(), 4u + 16u + 4u) << name;
  EXPECT_TRUE(name.substr(0, 4) == "img-" && lower_hex(name.substr(4, 16)) &&
              name.substr(20) == ".png")
      << name;
  EXPECT_EQ(read_file(root / "assets" / name), png);
  EXPECT_REPLY(app, app.call("read_picture", {{"name", name}}), json_string(base64_encode(png)));
  // The three letters alone are not enough, as a GIF signature goes on with 87a or 89a.
  EXPECT_ERR(
      app, app.call_raw("add_picture", "GIF"),
      "Larkwell Studio can use PNG, JPEG, GIF and WebP pictures. That file is none of those.");
  EXPECT_ERR(app, app.call("add_picture", {{"bytes", "x"}}), "That picture couldn't be read.");

  // Backups: the first save copied the starting chapter, a checkpoint always copies.
  expect_save_result(
      app.call("save_unit_checkpoint",
               {{"id", units[1].id}, {"doc", paragraph_doc("The ferry left at five.")}}));
  // expect_save_result takes either value of backedUp, so the copy a checkpoint has to make is
  // checked here.
  EXPECT_NE(app.last_line().find("\"backedUp\":true"), std::string::npos) << app.last_line();
  auto backups = app.call("list_backups", {{"id", units[1].id}});
  ASSERT_TRUE(backups.contains("ok")) << app.last_line();
  // The first save backed up the blank starting chapter and the checkpoint backed up "left at
  // four". The list is newest first, so index 1 is the starting chapter.
  ASSERT_EQ(backups["ok"].size(), 2u) << app.last_line();
  std::string listed;
  for (const auto& b : backups["ok"]) {
    EXPECT_TRUE(time_shaped(b["name"].get<std::string>().substr(0, 19), true)) << b;
    listed += std::string(listed.empty() ? "" : ",") + "{\"name\":" + b["name"].dump() +
              ",\"bytes\":" + b["bytes"].dump() + ",\"modifiedMs\":" + b["modifiedMs"].dump() + "}";
  }
  EXPECT_EQ(app.last_line(), "{\"id\":" + backups["id"].dump() + ",\"ok\":[" + listed + "]}");
  std::string oldest = backups["ok"][1]["name"];
  EXPECT_REPLY(app, app.call("restore_backup", {{"id", units[1].id}, {"name", oldest}}), "null");
  EXPECT_REPLY(app, app.call("load_unit", {{"id", units[1].id}}),
               R"({"content":[{"type":"paragraph"}],"type":"doc"})");
  EXPECT_ERR(app, app.call("restore_backup", {{"id", units[1].id}, {"name", "../x.bak"}}),
             "That backup name isn't valid.");

  // 5 + 0 + 6 + 10 = 21. The second unit counts 0 because its blank starting text has just been
  // restored.
  EXPECT_REPLY(app, app.call("word_counts"),
               "{\"units\":[{\"id\":" + json_string(part_id) + ",\"words\":5},{\"id\":" +
                   json_string(units[1].id) + ",\"words\":0},{\"id\":" + json_string(scene_id) +
                   ",\"words\":6},{\"id\":" + json_string(ledger_id) +
                   ",\"words\":10}],\"total\":21}");
  EXPECT_REPLY(app, app.call("set_ui_language", {{"language", "ES-mx"}}), "null");

  // A second program cannot open the book while this one holds it.
  {
    // Uses the same folders while the first program still has the book open. Being refused is an
    // ordinary answer, so this program still ends with exit code 0.
    BridgeClient other(support::named_test_path("larkwell-studio"), env(), log_path());
    EXPECT_ERR(
        other, other.call("open_project", {{"path", root.string()}}),
        "This book is already open in another window. Close it there first, then open it here.");
    EXPECT_EQ(other.finish(), 0);
  }

  // Closing and opening again gives the same book.
  EXPECT_REPLY(app, app.call("close_project"), "null");
  EXPECT_FALSE(fs::exists(root / ".lock-info"));
  EXPECT_ERR(app, app.call("rename_book", {{"title", "X"}}),
             "No book is open. Create or open a book first.");
  auto opened = app.call("open_project", {{"path", root.string()}});
  // Titles, order, levels, flags and meta must survive closing, and a book that was closed
  // properly has nothing to report.
  EXPECT_EQ(app.last_line(), "{\"id\":" + opened["id"].dump() + ",\"ok\":{" +
                                 summary_json(root, title, author, units) +
                                 ",\"report\":" + kEmptyReport + "}}");
  EXPECT_ERR(
      app, app.call("open_project", {{"path", (dir.path() / "nowhere").string()}}),
      "\"" + (dir.path() / "nowhere").string() +
          "\" doesn't look like a Larkwell Studio book. Choose the folder that ends in .lwstudio.");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_FALSE(fs::exists(root / ".lock-info"));
}

TEST_F(EndToEnd, BadLinesGetErrorsAndClosingInputMidwayEndsCleanly) {
  BridgeClient app(support::named_test_path("larkwell-studio"), env(), log_path());
  auto created = app.call("create_project", {{"title", "Brief"}, {"author", ""}});
  ASSERT_TRUE(created.contains("ok")) << app.last_line();
  const fs::path root = dir.path() / "books" / "brief.lwstudio";
  // Kept to compare at the end: neither the bad lines nor the half request may change this file.
  const std::string project = read_file(root / "project.json");

  app.send_line("{not json");
  // The id is null because it could not be read from the broken line. Only the start is compared,
  // as the rest is the parser's own wording.
  EXPECT_EQ(app.read_line().value().rfind(R"({"id":null,"err":"The request isn't valid JSON: )", 0),
            0u);
  app.send_line(R"({"id":7,"cmd":"launch_rockets"})");
  EXPECT_EQ(app.read_line().value(), R"({"id":7,"err":"Unknown command `launch_rockets`."})");
  app.send_line(R"({"id":8,"cmd":"add_picture","body":"***"})");
  EXPECT_EQ(app.read_line().value(), R"({"id":8,"err":"The request body isn't valid Base64."})");
  EXPECT_REPLY(app, app.call("close_project"), "null");
  EXPECT_TRUE(app.call("open_project", {{"path", root.string()}}).contains("ok"));

  // Half a request, then the input closes.
  app.send_line(R"({"id":9,"cmd":"rename_book","args":{"ti)");
  // The text shows an id of 9, but the cut-off JSON can't be parsed, so the reply has null.
  EXPECT_EQ(app.read_line().value().rfind(R"({"id":null,"err":)", 0), 0u);
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(read_file(root / "project.json"), project);
  EXPECT_FALSE(fs::exists(root / ".lock-info"));
  for (const auto& e : fs::recursive_directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find(".lwtmp-"), std::string::npos) << e.path();
}

TEST_F(EndToEnd, StartUpWithoutAnyFoldersEndsWithExitCode101) {
  // Both the program's own folder variables and the general ones they could be derived from are
  // emptied, which leaves start-up without a books folder.
  BridgeClient app(support::named_test_path("larkwell-studio"),
                   {{"HOME", ""},
                    {"XDG_CONFIG_HOME", ""},
                    {"XDG_DATA_HOME", ""},
                    {"LARKWELL_BOOKS_DIR", ""},
                    {"LARKWELL_CONFIG_DIR", ""},
                    {"LARKWELL_TRASH_DIR", ""}},
                   log_path());
  // No reply line arrives because the output ends first. The reason goes to the error log, which
  // is read only after finish() has returned the exit code.
  EXPECT_FALSE(app.read_line().has_value());
  EXPECT_EQ(app.finish(), 101);
  EXPECT_NE(read_file(log_path()).find("larkwell: start-up failed: no books folder"),
            std::string::npos);
}

}  // namespace
}  // namespace lw::app

#endif
