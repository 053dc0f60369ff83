// cover_svg and cover_make_pdf through the dispatcher, on a real book with a
// saved cover design in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-layout/cover_geometry.h"
#include "read_file.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace lw::app {
namespace {

namespace fs = std::filesystem;

using test_files::read_file;

// Runs the two cover output commands on an in-process dispatcher and compares their answers as
// plain text. The constructor points the books folder into a temporary folder and registers the
// commands on one shared state. add_picture and save_design work on the open book, so open_book
// comes before them. run() turns the reply callback into a string starting with "ok: " or "err: ",
// and the tests check that string and the file written under exports.
struct CoverOutput : ::testing::Test {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  std::unique_ptr<JobPool> jobs = std::make_unique<JobPool>(2);
  std::unique_ptr<Dispatcher> dispatcher;
  fs::path book;

  CoverOutput() {
    folders.books = dir.path() / "books";
    dispatcher = std::make_unique<Dispatcher>(state, folders, *jobs);
    register_book_commands(*dispatcher);
    register_picture_commands(*dispatcher);
    register_cover_design_commands(*dispatcher);
    register_cover_output_commands(*dispatcher);
  }
  // The pool goes first, while the dispatcher, the state and the temporary folder still exist.
  // Left to member order, the dispatcher would be destroyed before it, because it is declared
  // later.
  ~CoverOutput() override { jobs.reset(); }

  // Waits on a future until the reply callback has run, so the promise may live on this stack
  // frame. A handler that never replies would hang the test here, and a second reply would make
  // set_value throw.
  std::string run(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                  std::optional<std::string> body = std::nullopt) {
    std::promise<std::string> promise;
    auto future = promise.get_future();
    dispatcher->dispatch(
        Request{cmd, json::Held(std::move(args)), std::move(body)}, [&](const Reply& r) {
          promise.set_value(r.ok() ? "ok: " + r.value() : "err: " + r.error().sentence);
        });
    return future.get();
  }
  // Drops the four characters of "ok: " and parses the rest. On an error reply it records a
  // failure and returns null without stopping the test, so open_book would then throw when it asks
  // that null for a string.
  nlohmann::json run_ok(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                        std::optional<std::string> body = std::nullopt) {
    std::string out = run(cmd, std::move(args), std::move(body));
    EXPECT_EQ(out.rfind("ok: ", 0), 0u) << cmd << ": " << out;
    if (out.rfind("ok: ", 0) != 0) return nullptr;
    return nlohmann::json::parse(out.substr(4));
  }

  void open_book() {
    book = run_ok("create_project", {{"title", "My Book"}})["project"]["root"].get<std::string>();
  }
  std::string add_picture() {
    return run_ok(
        "add_picture", nlohmann::json::object(),
        read_file(fs::path(support::source_dir("/examples")) / "the-salt-road" / "lighthouse.png"));
  }
  static nlohmann::json settings(const std::string& profile = "kdp-paperback") {
    return {{"profile", profile}, {"trimW", 6.0}, {"trimH", 9.0}, {"pages", 120}};
  }
  // The id doubles as the name, which is why error sentences that quote a piece show its id.
  // Entries in `more` replace the defaults, so {"y", 4.0} moves the piece down from 1.0.
  static nlohmann::json layer(const std::string& id, const std::string& type,
                              nlohmann::json more = nlohmann::json::object()) {
    nlohmann::json l = {{"id", id}, {"type", type}, {"name", id}, {"x", 7.0},
                        {"y", 1.0}, {"w", 4.0},     {"h", 2.0}};
    for (auto& [k, v] : more.items()) l[k] = v;
    return l;
  }
  void save_design(nlohmann::json layers, nlohmann::json s = settings()) {
    run_ok("save_cover_design",
           {{"design",
             {{"formatVersion", 1}, {"settings", s}, {"background", "#203040"}, {"layers", layers}}}});
  }
  // Both commands' answers, for checks that hold for each.
  std::vector<std::string> both(const nlohmann::json& args) {
    return {run("cover_svg", args), run("cover_make_pdf", args)};
  }
};

const nlohmann::json kNoLines = {{"lines", nlohmann::json::object()}};

TEST_F(CoverOutput, ReadsTheLinesArgumentStrictly) {
  open_book();
  save_design(nlohmann::json::array({layer("t", "text", {{"text", "Salt"}})}));
  // In nlohmann's brace lists, a list of pairs that each start with a string becomes an object,
  // and other lists become arrays. So {"t", {"Salt", 3}} is the entry t with a two-element array,
  // and the fault lies in its second element.
  struct Case {
    nlohmann::json args;
    std::string message;
  } cases[] = {
      {nlohmann::json::object(), "missing required key lines"},
      {{{"lines", nlohmann::json::array()}}, "invalid type: an array, expected a map of lists of lines"},
      {{{"lines", {{"t", "Salt"}}}}, "`t`: invalid type: a string, expected a list of lines"},
      {{{"lines", {{"t", {"Salt", 3}}}}}, "`t`: invalid type: integer `3`, expected a string"},
  };
  for (const Case& c : cases)
    for (const char* cmd : {"cover_svg", "cover_make_pdf"})
      EXPECT_EQ(run(cmd, c.args),
                "err: invalid args `lines` for command `" + std::string(cmd) + "`: " + c.message);
}

TEST_F(CoverOutput, AnswersWhyNoCoverCanBeMade) {
  EXPECT_EQ(both(kNoLines), std::vector<std::string>(
                                2, "err: No book is open. Create or open a book first."));
  open_book();
  EXPECT_EQ(both(kNoLines),
            std::vector<std::string>(
                2, "err: There is no cover design yet. Choose File > Design the cover first."));

  // A printer without printed covers: the geometry's own sentence.
  save_design(nlohmann::json::array(), settings("ebook-epub3"));
  // The same profile, trim and page count as in settings() give the same failure, so its sentence
  // is not repeated here. Changing those defaults means changing these numbers too.
  const std::string no_cover =
      layout::cover_geometry_core({"ebook-epub3", 6.0, 9.0, 120, std::nullopt, std::nullopt})
          .error();
  EXPECT_EQ(both(kNoLines), std::vector<std::string>(2, "err: " + no_cover));

  // A picture piece without a picture; a hidden one needs none.
  save_design(nlohmann::json::array({layer("Back photo", "picture")}));
  EXPECT_EQ(both(kNoLines),
            std::vector<std::string>(2, "err: The picture piece \u201c" "Back photo"
                                        "\u201d has no picture. Choose another picture or "
                                        "delete the piece."));

  // A picture removed from the book after the design was saved.
  const std::string picture = add_picture();
  save_design(nlohmann::json::array({layer("Back photo", "picture", {{"image", picture}}),
                                     layer("Hidden", "picture", {{"hidden", true}})}));
  // The saved design still names the picture after its file is gone, which leads to this answer
  // and not to the one for a piece without a picture.
  fs::remove(book / "assets" / picture);
  EXPECT_EQ(both(kNoLines),
            std::vector<std::string>(
                2, "err: The picture for \u201c" "Back photo" "\u201d is missing from your book."));
}

TEST_F(CoverOutput, DrawsTheCoverAndSavesItsPdf) {
  open_book();
  const std::string picture = add_picture();
  // Boxes 2.0 high at y 1.0, 4.0 and 7.0 keep the visible pieces apart. The hidden picture has no
  // image and must not stop either command.
  save_design(nlohmann::json::array(
      {layer("t", "text", {{"text", "First\nSecond"}, {"font", "garamond"}, {"color", "#ffffff"}}),
       layer("p", "picture", {{"image", picture}, {"y", 4.0}}),
       layer("Hidden", "picture", {{"hidden", true}}),
       layer("s", "shape", {{"shape", "rect"}, {"fill", "#aa0000"}, {"y", 7.0}})}));

  // Stored lines, the designer's lines, an unknown id and an empty list.
  for (const nlohmann::json& lines :
       {nlohmann::json::object(), nlohmann::json{{"t", {"Only", "the designer's"}}},
        nlohmann::json{{"nobody", {"x"}}}, nlohmann::json{{"t", nlohmann::json::array()}}}) {
    const std::string svg = run("cover_svg", {{"lines", lines}});
    ASSERT_EQ(svg.rfind("ok: \"<svg", 0), 0u) << lines.dump() << ": " << svg.substr(0, 300);
    EXPECT_EQ(svg.back(), '"');
  }

  const std::string made = run("cover_make_pdf", kNoLines);
  const fs::path pdf = book / "exports" / "my-book-cover.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << made;
  const std::string bytes = read_file(pdf);
  // Compared as text so that key order and spacing count too. The folder goes in unescaped, which
  // holds as long as the path has no quotation marks or backslashes.
  EXPECT_EQ(made, "ok: {\"fileName\":\"my-book-cover.pdf\",\"folder\":\"" +
                      (book / "exports").string() + "\",\"bytes\":" + std::to_string(bytes.size()) +
                      ",\"pages\":0}");
  EXPECT_EQ(*state.last_export.lock(), std::optional<fs::path>(pdf));
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace lw::app
