// The real program over its pipes, as an author's walk and some misuse
// found it: mentions counted once, Markdown that keeps text as text, titles
// of one line, folders given by their full path, a chapter restored twice,
// requests with both args and body, blank lines, the document's shape and
// the file opener's sentence.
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

json paragraphs_doc(const std::vector<std::string>& texts) {
  json content = json::array();
  for (const auto& t : texts) {
    content.push_back({{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", t}}}}});
  }
  return {{"type", "doc"}, {"content", std::move(content)}};
}

using test_files::read_file;

class Misuse : public ::testing::Test {
 protected:
  // Starts the program with its folders in the test folder and makes a book;
  // `path` replaces PATH when given.
  void start(const std::string& path = "") {
    std::map<std::string, std::string> env = {
        {"LARKWELL_BOOKS_DIR", (dir.path() / "books").string()},
        {"LARKWELL_CONFIG_DIR", (dir.path() / "config").string()},
        {"LARKWELL_TRASH_DIR", (dir.path() / "trash").string()}};
    if (!path.empty()) env["PATH"] = path;
    app = std::make_unique<BridgeClient>(support::named_test_path("larkwell-studio"), env,
                                         (dir.path() / "stderr.log").string());
    const json created = app->call("create_project", {{"title", "Salt"}});
    ASSERT_TRUE(created.contains("ok")) << app->last_line();
    chapter = created["ok"]["project"]["units"][0]["id"];
    book = dir.path() / "books" / "salt.lwstudio";
  }
  json ok(const std::string& cmd, const json& args = json::object()) {
    json r = app->call(cmd, args);
    EXPECT_TRUE(r.contains("ok")) << cmd << ": " << app->last_line();
    return r.contains("ok") ? r["ok"] : json();
  }
  std::string err(const std::string& cmd, const json& args = json::object()) {
    json r = app->call(cmd, args);
    EXPECT_TRUE(r.contains("err")) << cmd << ": " << app->last_line();
    return r.contains("err") ? r["err"].get<std::string>() : "";
  }

  support::TempFolder dir;
  std::unique_ptr<BridgeClient> app;
  std::string chapter;
  fs::path book;
};

// A note "Captain Morrow" with the alias "Morrow": overlapping names in a
// chapter are one mention, in the backlinks and in the graph.
TEST_F(Misuse, MentionsOfATitleAndItsAliasCountOnce) {
  start();
  const std::string note =
      ok("create_note", {{"kind", "character"}, {"title", "Captain Morrow"}})["id"];
  ok("update_note",
     {{"id", note},
      {"details", {{"title", "Captain Morrow"}, {"type", "character"}, {"aliases", {"Morrow"}}}}});
  struct Case {
    std::string text;
    int count;
  } cases[] = {
      {"Captain Morrow waved.", 1},
      {"Morrow waved at Captain Morrow.", 2},
      {"captain morrow, MORROW and Captain Morrowind", 2},
  };
  for (const auto& c : cases) {
    ok("save_unit", {{"id", chapter}, {"doc", paragraphs_doc({c.text})}});
    const json back = ok("note_backlinks", {{"id", note}});
    ASSERT_EQ(back["chapters"].size(), 1u) << c.text;
    EXPECT_EQ(back["chapters"][0]["count"], c.count) << c.text;
    const json graph = ok("book_graph");
    ASSERT_EQ(graph["edges"].size(), 1u) << c.text;
    EXPECT_EQ(graph["edges"][0]["count"], c.count) << c.text;
  }
}

// Paragraphs that look like Markdown come back from the notes export and
// import as the same text, and the book export writes them escaped.
TEST_F(Misuse, MarkdownExportKeepsTextAsText) {
  start();
  const std::vector<std::string> tricky = {
      "# Not a heading",
      "2*3*4",
      "- not a list",
      "+ nor this",
      "1999. A year",
      "> not a quote",
      "---",
      "***",
      "___",
      "~~not struck~~",
      "snake_case and _x_",
      "[not a link](https://x.org)",
      "[[Anna]] stays",
      "C:\\path \\* \\",
      "**not bold**",
      "a ~ b and x~~",
  };
  const std::string note = ok("create_note", {{"kind", "idea"}, {"title", "Tricky"}})["id"];
  const json doc = paragraphs_doc(tricky);
  ok("save_note_content", {{"id", note}, {"doc", doc}});
  ok("export_notes_markdown", {{"dir", (dir.path() / "md").string()}});
  ok("delete_note", {{"id", note}});
  EXPECT_EQ(ok("import_notes_markdown", {{"dir", (dir.path() / "md").string()}})["notes"], 1);
  const json notes = ok("list_notes");
  ASSERT_EQ(notes.size(), 1u);
  const json back = ok("get_note", {{"id", notes[0]["id"]}});
  ASSERT_EQ(back["content"]["content"].size(), tricky.size()) << back.dump();
  for (std::size_t i = 0; i < tricky.size(); ++i) {
    EXPECT_EQ(back["content"]["content"][i], doc["content"][i]) << tricky[i];
  }

  ok("save_unit", {{"id", chapter}, {"doc", paragraphs_doc({"# Not a heading", "2*3*4"})}});
  const json exported = ok("export_book_markdown");
  EXPECT_EQ(read_file(fs::path(exported["folder"].get<std::string>()) /
                      exported["fileName"].get<std::string>()),
            "# Chapter 1\n\n\\# Not a heading\n\n2\\*3\\*4\n");
}

// Titles are one line of text; an empty one is refused for units as for books.
TEST_F(Misuse, TitlesAreOneLineOfText) {
  start();
  struct Case {
    std::string given, stored;
  } cases[] = {
      {"Two\nLines", "Two Lines"},
      {" Tab\tand\r\nbreak ", "Tab and break"},
      {std::string("Nul\0here", 8), "Nul here"},
      {"\x7f\xc2\x85Wide\xc2\xa0\xc2\xa0space", "Wide space"},
  };
  for (const auto& c : cases) {
    json r = ok("rename_unit", {{"id", chapter}, {"title", c.given}});
    EXPECT_EQ(r["project"]["units"][0]["title"], c.stored) << c.given;
    r = ok("add_unit", {{"title", c.given}});
    EXPECT_EQ(r["project"]["units"].back()["title"], c.stored) << c.given;
    r = ok("rename_book", {{"title", c.given}});
    EXPECT_EQ(r["project"]["title"], c.stored) << c.given;
  }
  for (const std::string& empty : {std::string(), std::string(" \n\t "), std::string("\0\r", 2)}) {
    EXPECT_EQ(err("rename_unit", {{"id", chapter}, {"title", empty}}),
              "Give the chapter a title first.");
    EXPECT_EQ(err("add_unit", {{"title", empty}}), "Give the chapter a title first.");
    EXPECT_EQ(err("rename_book", {{"title", empty}}), "Give your book a title first.");
  }
  ok("rename_unit", {{"id", chapter}, {"title", "One\n# Two"}});
  const json exported = ok("export_book_markdown");
  const std::string md = read_file(fs::path(exported["folder"].get<std::string>()) /
                                   exported["fileName"].get<std::string>());
  EXPECT_EQ(md.substr(0, md.find("\n\n")), "# One # Two");
}

// Folders for the notes' Markdown are taken only by their full path.
TEST_F(Misuse, RelativeFoldersAreRefused) {
  start();
  ok("create_note", {{"kind", "idea"}, {"title", "Idea"}});
  const std::string probe = "lw-relative-folder-probe";
  for (const std::string& d : {probe, "../../" + probe, "./" + probe, std::string()}) {
    for (const char* cmd : {"export_notes_markdown", "import_notes_markdown"}) {
      EXPECT_EQ(err(cmd, {{"dir", d}}),
                "Choose the folder by its full path, one that starts with \"/\".")
          << cmd << " " << d;
    }
  }
  EXPECT_FALSE(fs::exists(fs::current_path() / probe));
  EXPECT_FALSE(fs::exists(fs::current_path().parent_path().parent_path() / probe));
}

TEST_F(Misuse, RestoringAChapterTwiceSaysItIsBack) {
  start();
  const std::string second = ok("add_unit", {{"title", "Second"}})["id"];
  const std::string trashed = ok("remove_unit", {{"id", second}})["trashed"];
  EXPECT_EQ(ok("restore_unit", {{"trashed", trashed}})["project"]["units"].size(), 2u);
  EXPECT_EQ(err("restore_unit", {{"trashed", trashed}}),
            "That chapter is already back in the book.");
  EXPECT_EQ(ok("word_counts")["units"].size(), 2u);
}

// A request that carries both args and body keeps both.
TEST_F(Misuse, ArgsAndBodyTogetherAreBothRead) {
  start();
  ok("save_unit", {{"id", chapter}, {"doc", paragraphs_doc({"Kept."})}});
  const std::string png = base64_encode(std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
  struct Case {
    std::string cmd;
    json args;
    std::string want_ok;
  } cases[] = {
      {"load_unit", {{"id", chapter}}, compact_json(paragraphs_doc({"Kept."}))},
      {"add_picture", {{"unused", 1}}, ""},
  };
  for (const auto& c : cases) {
    app->send_line(R"({"id":7,"cmd":")" + c.cmd + R"(","args":)" + compact_json(c.args) +
                   R"(,"body":")" + png + "\"}");
    const auto line = app->read_line();
    ASSERT_TRUE(line) << c.cmd;
    const json reply = json::parse(*line);
    ASSERT_TRUE(reply.contains("ok")) << *line;
    if (!c.want_ok.empty()) {
      EXPECT_EQ(compact_json(reply["ok"]), c.want_ok);
    }
  }
}

// A blank line gets a reply like any line that is not JSON; the request
// nesting limit is 512 levels.
TEST_F(Misuse, BlankLinesAndDeepNestingAreAnswered) {
  start();
  for (const std::string line : {"", "   ", "\t\r"}) {
    app->send_line(line);
    EXPECT_EQ(app->read_line().value_or("(none)"),
              R"({"id":null,"err":"The request isn't valid JSON: the line is blank."})");
  }
  const auto nested = [](int depth) {
    return R"({"id":1,"cmd":"word_counts","args":{"x":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
  };
  app->send_line(nested(510));  // with the request object and args: 512
  EXPECT_EQ(app->read_line().value_or("").rfind(R"({"id":1,"ok":)", 0), 0u);
  app->send_line(nested(511));
  const std::string refused = app->read_line().value_or("");
  EXPECT_EQ(refused.rfind(R"({"id":null,"err":"The request isn't valid JSON: )", 0), 0u) << refused;
  EXPECT_NE(refused.find("nesting deeper than 512 levels"), std::string::npos) << refused;
  EXPECT_EQ(ok("word_counts")["total"], 0);
}

// save_unit refuses what could not be exported and keeps what it does not know.
TEST_F(Misuse, SaveUnitChecksTheDocumentsShape) {
  start();
  const json para = {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", "x"}}}}};
  const json refused[] = {
      {{"type", "doc"}, {"content", "text"}},
      {{"type", "doc"}, {"content", {{"type", "paragraph"}}}},  // an object, not a list
      {{"type", "doc"}, {"content", {5}}},
      {{"type", "doc"}, {"content", {para, {{"type", "paragraph"}, {"content", {"x"}}}}}},
      {{"type", "doc"}, {"content", {{{"type", "paragraph"}, {"content", {{"k", 1}}}}}}},
      {{"type", "doc"},
       {"content",
        {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"marks", "bold"}}}}}}}},
      {{"type", "doc"},
       {"content", {{{"type", "paragraph"}, {"content", {{{"type", "text"}, {"marks", {1}}}}}}}}},
  };
  for (const json& doc : refused) {
    EXPECT_EQ(err("save_unit", {{"id", chapter}, {"doc", doc}}),
              "That doesn't look like a chapter, so it was not saved.")
        << doc.dump();
  }
  const json unknown = {
      {"type", "doc"},
      {"content",
       {para,
        {{"type", "mystery"},
         {"attrs", {{"glow", true}}},
         {"content", {{{"type", "text"}, {"text", "y"}, {"marks", {{{"type", "glitter"}}}}}}}}}}};
  ok("save_unit", {{"id", chapter}, {"doc", unknown}});
  EXPECT_EQ(ok("load_unit", {{"id", chapter}}), unknown);
  ok("export_book_markdown");
}

// With no file opener to start, show_export says so in this system's words.
TEST_F(Misuse, AnOpenerThatCannotStartIsNamedAsThisSystems) {
  fs::create_directories(dir.path() / "empty-path");
  start((dir.path() / "empty-path").string());
  ok("export_book_markdown");
  EXPECT_EQ(err("show_export", {{"open", true}}),
            "The desktop's file opener wouldn't open it. The file is in your book's exports "
            "folder.");
}

}  // namespace
}  // namespace lw::app

#endif  // LW_HAS_STUDIO_PROGRAM
