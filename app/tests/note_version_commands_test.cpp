// The note, graveyard and version commands through the dispatcher, with a
// real book in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-store/create_book.h"
#include "support/temp_folder.h"

namespace lw::app {
namespace {

// Sends requests by command name through one dispatcher and compares the replies with the expected
// JSON or error sentence. The fixture declares the state, folders and job pool before the
// dispatcher, which is built from them, so they exist first and are destroyed after it. Commands
// share the book held in the state: a test calls open_book before any command that needs one, and
// the unit id kept there feeds the graveyard and version requests. run gives the reply as text,
// while run_ok parses a successful one so that its ids can go into later requests.
struct StoreCommands : ::testing::Test {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  JobPool jobs{1};
  Dispatcher dispatcher{state, folders, jobs};
  std::string unit;

  StoreCommands() {
    register_note_commands(dispatcher);
    register_graveyard_commands(dispatcher);
    register_version_commands(dispatcher);
    register_markdown_commands(dispatcher);
  }
  // Returns void because ASSERT_TRUE can only be used in such a function. A failure there ends
  // this function alone, and the calling test carries on without a book.
  void open_book() {
    auto made = store::create_book(dir.path() / "b.lwstudio", "The Salt Road", "Ana Ruiz");
    ASSERT_TRUE(made.ok());
    // Read before the next line moves the project out of made.
    unit = made->project.units.at(0).id;
    // The holder that lock returns lives until the end of this statement, so the book is unlocked
    // again before the next command is dispatched.
    state.book.lock()->emplace(std::move(made).value());
  }
  // "ok: <json>" or "err: <sentence>".
  std::string run(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    std::string out;
    // The callback writes to a local variable, so these tests rely on the reply coming before
    // dispatch returns. With no reply the result stays empty and matches neither prefix.
    dispatcher.dispatch(
        Request{cmd, json::Held(std::move(args)), std::nullopt},
        [&](const Reply& r) { out = r.ok() ? "ok: " + r.value() : "err: " + r.error().sentence; });
    return out;
  }
  nlohmann::json run_ok(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    const std::string out = run(cmd, std::move(args));
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(out.rfind("ok: ", 0), 0u) << cmd << ": " << out;
    // A failed EXPECT does not leave the function, so this second check keeps an error sentence
    // away from the parser. The caller then gets a JSON null.
    if (out.rfind("ok: ", 0) != 0) return nullptr;
    return nlohmann::json::parse(out.substr(4));
  }
};

// The JSON library turns a brace list of pairs that start with a string into an object, and other
// lists into arrays. The extra braces around each node therefore make content an array with one
// element, which is the shape the note commands are sent.
nlohmann::json doc_with(const std::string& text) {
  return {
      {"type", "doc"},
      {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}}}}};
}

TEST_F(StoreCommands, NotesRenameRelinksAndUndoDelete) {
  EXPECT_EQ(run("list_notes"), "err: No book is open. Create or open a book first.");
  open_book();
  const auto anna = run_ok("create_note", {{"kind", "character"}, {"title", "Anna"}});
  const auto other = run_ok("create_note", {{"kind", "idea"}, {"title", "Other"}});
  // The link says anna in lower case while the note is titled Anna, so the relinking below has to
  // match titles without regard to case.
  EXPECT_EQ(run("save_note_content", {{"id", other["id"]}, {"doc", doc_with("[[anna|her]]")}}),
            "ok: null");
  const auto updated = run_ok(
      "update_note", {{"id", anna["id"]}, {"details", {{"title", "Anne"}, {"type", "character"}}}});
  EXPECT_EQ(updated["relinked"], 1);
  EXPECT_EQ(updated["note"]["title"], "Anne");
  // Only the target before the bar follows the rename. The shown text, her, stays as it was.
  EXPECT_EQ(run_ok("get_note", {{"id", other["id"]}})["content"], doc_with("[[Anne|her]]"));
  const auto back = run_ok("note_backlinks", {{"id", anna["id"]}});
  EXPECT_EQ(back["notes"].size(), 1u);
  EXPECT_EQ(run_ok("book_graph")["edges"].size(), 1u);

  // The reply to a delete is the note itself, and it is handed back whole to undo the delete.
  const auto deleted = run_ok("delete_note", {{"id", other["id"]}});
  EXPECT_EQ(run_ok("list_notes").size(), 1u);
  EXPECT_EQ(run("restore_deleted_note", {{"note", deleted}}), "ok: null");
  EXPECT_EQ(run_ok("list_notes").size(), 2u);
  // The name has the form of a picture name, but no picture was added to this book, so the map is
  // refused. A null map is accepted.
  EXPECT_EQ(
      run("set_note_map", {{"id", anna["id"]}, {"map", {{"image", "img-0123456789abcdef.png"}}}}),
      "err: That picture isn't kept with this book.");
  EXPECT_EQ(run("set_note_map", {{"id", anna["id"]}, {"map", nullptr}}), "ok: null");
  // Only the start of the message is compared, so the wording after the argument's name is left
  // open.
  EXPECT_EQ(run("update_note", {{"id", anna["id"]}, {"details", {{"title", 5}}}})
                .rfind("err: invalid args `details`", 0),
            0u);
}

TEST_F(StoreCommands, GraveyardListsLatestFirstAndPutsBack) {
  open_book();
  const nlohmann::json piece = nlohmann::json::array({{{"type", "paragraph"}}});
  run_ok("bury_text",
         {{"fromId", unit}, {"fromTitle", "One"}, {"text", "first"}, {"content", piece}});
  const auto second =
      run_ok("bury_text",
             {{"fromId", unit}, {"fromTitle", "One"}, {"text", "second"}, {"content", piece}});
  // Leaving out content gives the sentence about an empty selection, not the one for a missing
  // argument.
  EXPECT_EQ(run("bury_text", {{"fromId", unit}, {"fromTitle", "One"}, {"text", "x"}}),
            "err: There was nothing selected to put in the graveyard.");
  EXPECT_EQ(run_ok("list_graveyard")[0]["text"], "second");
  const auto removed = run_ok("remove_grave_entry", {{"id", second["id"]}});
  EXPECT_EQ(run("get_grave_entry", {{"id", second["id"]}}),
            "err: That piece is no longer in the graveyard.");
  EXPECT_EQ(run("restore_grave_entry", {{"entry", removed}}), "ok: null");
  EXPECT_EQ(run_ok("get_grave_entry", {{"id", second["id"]}})["seq"], 2);
}

TEST_F(StoreCommands, VersionsSaveRestoreAndUndoDelete) {
  open_book();
  const auto v = run_ok("save_snapshot", {{"unit", unit}, {"name", "Draft"}});
  EXPECT_EQ(v["name"], "Draft");
  // Going back first saves the present text as a version of its own, named after the one being
  // restored. That is why the list below holds two entries, with the newer one, seq 2, in front.
  const auto restored = run_ok("restore_snapshot", {{"id", v["id"]}});
  EXPECT_EQ(restored["snapshot"]["name"], "Before going back to \u201CDraft\u201D");
  EXPECT_TRUE(restored["saved"].contains("savedAt"));
  const auto list = run_ok("list_snapshots", {{"unit", unit}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["seq"], 2);
  // An unknown unit gives an empty list and no error, while a null unit lists the versions of the
  // whole book.
  EXPECT_EQ(run_ok("list_snapshots", {{"unit", "uother"}}).size(), 0u);
  EXPECT_EQ(run_ok("list_snapshots", {{"unit", nullptr}}).size(), 2u);
  // The spaces around the new name are trimmed, and the trimmed name must survive the delete and
  // restore that follow.
  EXPECT_EQ(run_ok("rename_snapshot", {{"id", v["id"]}, {"name", " New "}})["name"], "New");
  const auto gone = run_ok("delete_snapshot", {{"id", v["id"]}});
  EXPECT_EQ(run("get_snapshot", {{"id", v["id"]}}), "err: That version is no longer saved.");
  EXPECT_EQ(run("restore_deleted_snapshot", {{"snapshot", gone}}), "ok: null");
  EXPECT_EQ(run_ok("get_snapshot", {{"id", v["id"]}})["name"], "New");
}

TEST_F(StoreCommands, MarkdownExportAndImport) {
  open_book();
  run_ok("create_note", {{"kind", "place"}, {"title", "Harbour"}});
  const auto out = run_ok("export_notes_markdown", {{"dir", (dir.path() / "md").string()}});
  // The JSON library writes object keys in alphabetical order and without spaces, so the whole
  // text can be compared.
  EXPECT_EQ(out.dump(), "{\"notes\":1,\"skipped\":[]}");
  const auto in = run_ok("import_notes_markdown", {{"dir", (dir.path() / "md").string()}});
  EXPECT_EQ(in["notes"], 1);
  // Importing adds a note even though one with the same title is already there, so one note
  // becomes two.
  EXPECT_EQ(run_ok("list_notes").size(), 2u);
  EXPECT_EQ(run("import_notes_markdown", {{"dir", (dir.path() / "none").string()}}),
            "err: That folder couldn't be opened. Choose it again.");
  const auto book = run_ok("export_book_markdown");
  EXPECT_EQ(book["fileName"], "the-salt-road-markdown.md");
  EXPECT_EQ(book["pages"], 0);
}

}  // namespace
}  // namespace lw::app
