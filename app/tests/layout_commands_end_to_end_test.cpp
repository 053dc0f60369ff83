// The format, profile, export, cover geometry and cover design commands driven through the
// real program's bridge, replies compared as the front end gets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

using test_files::read_file;

// Starts the studio program on its own temporary folder and checks the commands for format, cover
// and export through it. Each test keeps one Session, so later steps build on the book, settings
// and files left by earlier ones. ask() and ask_raw() send a request and hand the parsed reply to
// text_of, which returns the raw text of the result. It reads the client's last line, so it has to
// run before the next request.
struct Session {
  support::TempFolder dir;
  // Declared after dir because its folders come from dir, and so that it is destroyed before the
  // temporary folder goes.
  BridgeClient app{support::named_test_path("larkwell-studio"),
                   {{"LARKWELL_BOOKS_DIR", (dir.path() / "books").string()},
                    {"LARKWELL_CONFIG_DIR", (dir.path() / "config").string()},
                    {"LARKWELL_TRASH_DIR", (dir.path() / "trash").string()}},
                   (dir.path() / "stderr.log").string()};

  // The reply's "ok" text, or "err: " and the sentence.
  std::string ask(const std::string& cmd, const json& args = json::object()) {
    return text_of(app.call(cmd, args));
  }
  std::string ask_raw(const std::string& cmd, const std::string& body) {
    return text_of(app.call_raw(cmd, body));
  }
  std::string text_of(const json& reply) {
    // The result is cut from the line as sent, because dumping the parsed value would sort its
    // keys and hide their real order.
    const std::string& line = app.last_line();
    // The offsets below rely on this head. For {"id":3,"ok":null} it is 8 of 18 characters;
    // skipping 5 more for "ok": and leaving out the last brace gives 18 - 8 - 6 = 4 characters,
    // null.
    std::string head = "{\"id\":" + reply["id"].dump() + ",";
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    if (reply.contains("err")) return "err: " + reply["err"].get<std::string>();
    // The text between "ok": and the closing brace, exactly as sent.
    return line.substr(head.size() + 5, line.size() - head.size() - 6);
  }
};

TEST(LayoutCommandsEndToEnd, FormatProfilesCoverGeometryAndExports) {
  Session s;
  const std::string no_book = "err: No book is open. Create or open a book first.";
  EXPECT_EQ(s.ask("get_format"), no_book);
  // A bad argument is reported even with no book open, so reading the arguments comes first.
  EXPECT_EQ(s.ask("set_format", {{"settings", {{"profile", nullptr}}}})
                .rfind("err: invalid args `settings` for command `set_format`: ", 0),
            0u);
  EXPECT_EQ(s.ask_raw("save_word", "PK word"), no_book);
  EXPECT_EQ(s.ask("show_export", {{"open", true}}), "err: There is no exported file to show yet.");

  // The catalogue needs no book.
  auto profiles = json::parse(s.ask("format_profiles"));
  EXPECT_EQ(profiles.size(), 5u);
  std::string printers = s.ask("cover_printers");
  EXPECT_EQ(
      printers.rfind(
          R"([{"id":"kdp-paperback","name":"Amazon KDP paperback","needsSpineFromPrinter":false,"papers":[{"id":"bw-white",)",
          0),
      0u)
      << printers;
  EXPECT_NE(printers.find(R"({"id":"ingramspark-paperback",)"), std::string::npos);

  // Cover geometry, with its notes following the interface language.
  json question = {{"profile", "kdp-paperback"}, {"trimW", 6}, {"trimH", 9}, {"pages", 200}};
  std::string english = s.ask("cover_geometry", {{"input", question}});
  // 200 × 0.0025 gives a spine of 0.5, and two covers of 6, the spine and two bleeds of 0.125 add
  // up to 12.75.
  EXPECT_NE(
      english.find(
          R"x("spineBasis":"200 pages × 0.0025 in a page (Black and white, cream paper)","bleedIn":0.125,"trimW":6.0,"trimH":9.0,"fullW":12.75,)x"),
      std::string::npos)
      << english;
  // The back cover ends at 0.125 + 6 = 6.125 across and 0.125 + 9 = 9.125 down. The box ends at
  // 5.875 and 8.875, so it keeps 0.25 from the spine and from the bottom edge.
  EXPECT_NE(english.find(R"("barcode":{"x":3.875,"y":7.675,"w":2.0,"h":1.2},)"), std::string::npos);
  EXPECT_EQ(s.ask("set_ui_language", {{"language", "ES-mx"}}), "null");
  std::string spanish = s.ask("cover_geometry", {{"input", question}});
  auto notes_of = [](const std::string& text) { return json::parse(text)["notes"]; };
  EXPECT_NE(notes_of(spanish), notes_of(english)) << spanish;
  EXPECT_EQ(json::parse(spanish)["profileName"], "Amazon KDP paperback");
  EXPECT_EQ(s.ask("set_ui_language", {{"language", "en"}}), "null");
  EXPECT_EQ(s.ask("cover_geometry", {{"input", question}}), english);
  // Half a page is refused while the arguments are read, but 0 is a whole number and gets as far
  // as the geometry's own sentence.
  question["pages"] = 200.5;
  EXPECT_EQ(s.ask("cover_geometry", {{"input", question}})
                .rfind("err: invalid args `input` for command `cover_geometry`: ", 0),
            0u);
  question["pages"] = 0;
  EXPECT_EQ(s.ask("cover_geometry", {{"input", question}}),
            "err: Type the number of pages in your book first.");

  // A book: format settings stored once.
  auto created = s.app.call("create_project", {{"title", "The Salt Road"}, {"author", "Ana"}});
  ASSERT_TRUE(created.contains("ok")) << s.app.last_line();
  fs::path root = created["ok"]["project"]["root"].get<std::string>();
  fs::path project_json = root / "project.json";
  std::string defaults = s.ask("get_format");
  EXPECT_EQ(defaults.rfind(
                R"({"profile":"kdp-paperback","trim":"6x9","customTrim":{"w":6.0,"h":9.0},)", 0),
            0u)
      << defaults;
  json settings = json::parse(defaults);
  settings["fontSize"] = 12;
  // An unknown opener is not refused but stored as classic, the value put into the expected
  // settings below.
  settings["chapterOpener"] = "fancy";
  std::string stored = s.ask("set_format", {{"settings", settings}});
  settings["fontSize"] = 12.0;
  settings["chapterOpener"] = "classic";
  EXPECT_EQ(json::parse(stored), settings);
  std::string bytes = read_file(project_json);
  // Storing equal settings again must not rewrite the file, so both its bytes and its modification
  // time are kept for comparison.
  auto mtime = fs::last_write_time(project_json);
  EXPECT_EQ(json::parse(bytes)["settings"]["format"]["fontSize"], 12.0);
  EXPECT_EQ(s.ask("set_format", {{"settings", settings}}), stored);
  EXPECT_EQ(read_file(project_json), bytes);
  EXPECT_EQ(fs::last_write_time(project_json), mtime);
  EXPECT_EQ(s.ask("get_format"), stored);

  // The book's text as data, then the files the front end built.
  std::string data = s.ask("export_data");
  // Stops before the year's value, which depends on the day the test runs.
  EXPECT_EQ(data.rfind(R"({"title":"The Salt Road","author":"Ana","year":)", 0), 0u) << data;
  EXPECT_NE(
      data.find(
          R"(,"chapters":[{"title":"Chapter 1","numbered":true,"kind":"chapter","flags":null,"doc":{)"),
      std::string::npos)
      << data;
  fs::path exports = root / "exports";
  EXPECT_EQ(s.ask_raw("save_word", "P"), "err: The Word file couldn't be saved.");
  EXPECT_EQ(s.ask_raw("save_word", "PK a word file"),
            R"({"fileName":"the-salt-road-word.docx","folder":)" + json_string(exports.string()) +
                R"(,"bytes":14,"pages":0})");
  // A ZIP entry header takes 30 bytes, here 4 of signature and 26 zeros, followed by the entry's
  // name. The zeros come from a counted string because a literal would end at the first one.
  std::string epub =
      "PK\x03\x04" + std::string(26, '\0') + "mimetypeapplication/epub+zip" + "PK rest";
  // Also starts like a ZIP file and is longer than the good one, 72 bytes against 65, so what gets
  // it refused is the first entry's name.
  EXPECT_EQ(s.ask_raw("save_epub",
                      "PK\x03\x04" + std::string(26, '\0') + "word/doc.xml" + std::string(30, 'x')),
            "err: The ebook couldn't be saved.");
  EXPECT_EQ(s.ask_raw("save_epub", epub), R"({"fileName":"the-salt-road-ebook.epub","folder":)" +
                                              json_string(exports.string()) + R"(,"bytes":)" +
                                              std::to_string(epub.size()) + R"(,"pages":0})");
  EXPECT_EQ(read_file(exports / "the-salt-road-ebook.epub"), epub);
  fs::remove(exports / "the-salt-road-ebook.epub");
  // The ebook was the latest export and is gone. The Word file still in the folder is not offered
  // in its place.
  EXPECT_EQ(s.ask("show_export", {{"open", false}}), "err: There is no exported file to show yet.");
  EXPECT_EQ(s.app.finish(), 0);
}

TEST(LayoutCommandsEndToEnd, CoverDesignSavedCleanedAndItsPictureExported) {
  Session s;
  EXPECT_EQ(s.ask("get_cover_design"), "err: No book is open. Create or open a book first.");
  auto created = s.app.call("create_project", {{"title", "The Salt Road"}, {"author", "Ana"}});
  ASSERT_TRUE(created.contains("ok")) << s.app.last_line();
  fs::path root = created["ok"]["project"]["root"].get<std::string>();
  EXPECT_EQ(s.ask("get_cover_design"), "null");
  // Needs tidying in several places: 12000 pages become 5000, the colour turns lower case, t-1
  // becomes t1, the missing trim sizes become 0.0, and the piece of type image is dropped, leaving
  // one.
  json design = {
      {"settings", {{"profile", "kdp-paperback"}, {"pages", 12000}}},
      {"background", "#ABCDEF"},
      {"layers",
       json::array({{{"id", "t-1"},
                     {"type", "text"},
                     {"x", 0},
                     {"y", 0},
                     {"w", 50},
                     {"h", 10},
                     {"text", "The Salt Road"}},
                    {{"id", "i"}, {"type", "image"}, {"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}}})}};
  EXPECT_EQ(s.ask("save_cover_design", {{"design", design}}), "null");
  std::string stored = s.ask("get_cover_design");
  EXPECT_EQ(stored.rfind(R"({"formatVersion":1,"settings":{"profile":"kdp-paperback","trimW":0.0,)"
                         R"("trimH":0.0,"pages":5000,"paper":null,"spineIn":null},)"
                         R"("background":"#abcdef","layers":[{"id":"t1","type":"text",)",
                         0),
            0u)
      << stored;
  EXPECT_EQ(json::parse(stored)["layers"].size(), 1u);
  EXPECT_EQ(read_file(root / "cover.json"), stored);

  EXPECT_EQ(s.ask_raw("save_cover_image", "\x89PNG\r\n"),
            "err: That doesn't look like a cover picture, so it was not saved.");
  // FF D8 FF opens a JPEG file. The space ends the last hex escape, which would take in a
  // following hex digit.
  std::string jpeg = "\xFF\xD8\xFF\xE0 picture";
  fs::path exports = root / "exports";
  EXPECT_EQ(s.ask_raw("save_cover_image", jpeg),
            R"({"fileName":"the-salt-road-front-cover.jpg","folder":)" +
                json_string(exports.string()) + R"(,"bytes":)" + std::to_string(jpeg.size()) +
                R"(,"pages":0})");
  EXPECT_EQ(read_file(exports / "the-salt-road-front-cover.jpg"), jpeg);
  EXPECT_EQ(s.app.finish(), 0);
}

}  // namespace
}  // namespace lw::app

#endif  // LW_HAS_STUDIO_PROGRAM
