// get_cover_design, save_cover_design and save_cover_image through the
// dispatcher, with a real book in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/json_text.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-store/backups.h"
#include "lw-store/clock.h"
#include "lw-store/create_book.h"
#include "lw-store/write_atomic.h"
#include "support/temp_folder.h"
#include "read_file.h"

namespace lw::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Saves and reads cover designs and cover pictures through the dispatcher, and compares the
// replies with the exact bytes of `cover.json` and the exported file. The fixture puts a book
// straight into the app state with open_book, so tests that skip that call see how the commands
// act without one. Time comes from `clock_ms`, which stands still until a test moves it, and one
// test makes the store's writes fail through a hook. Both hooks outlast a single call, so they
// have to be cleared before the fixture goes.
constexpr const char* kNoBook = "err: No book is open. Create or open a book first.";
constexpr const char* kNotAPicture =
    "err: That doesn't look like a cover picture, so it was not saved.";

using test_files::read_file;

// Gives the keys that a layer needs to be accepted; one with only an id is refused as an argument
// error.
json layer(const std::string& id, const std::string& type = "text") {
  return {{"id", id}, {"type", type}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}};
}

struct CoverDesignCommands : ::testing::Test {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  JobPool jobs{1};
  Dispatcher dispatcher{state, folders, jobs};
  std::uint64_t clock_ms = 1'760'000'000'000;

  CoverDesignCommands() {
    register_cover_design_commands(dispatcher);
    // The hook reads `clock_ms` through `this`, so it must not outlive the fixture.
    store::set_clock_for_testing([this] { return clock_ms; });
  }
  ~CoverDesignCommands() override {
    // Without this the store would go on reading the clock of a fixture that is gone.
    store::set_clock_for_testing({});
    // Cleared here as well, so that a test which stops early doesn't leave failing writes to the
    // next one.
    store::set_write_atomic_hooks_for_testing({});
  }

  fs::path book() const { return dir.path() / "the-salt-road.lwstudio"; }
  fs::path cover_json() const { return book() / "cover.json"; }

  void open_book() {
    auto made = store::create_book(book(), "The Salt Road", "Ana Ruiz");
    ASSERT_TRUE(made.ok());
    // Fills the state directly, as the fixture registers only the cover commands and none that
    // opens a book.
    state.book.lock()->emplace(std::move(made).value());
  }

  // "ok: <json>" or "err: <sentence>".
  std::string run(const std::string& cmd, json args = json::object(),
                  std::optional<std::string> body = std::nullopt) {
    std::string out;
    // `out` is captured by reference and returned right away, so the reply has to come before
    // dispatch returns.
    dispatcher.dispatch(
        Request{cmd, lw::json::Held(std::move(args)), std::move(body)},
        [&](const Reply& r) { out = r.ok() ? "ok: " + r.value() : "err: " + r.error().sentence; });
    return out;
  }
  std::string save(const json& design) { return run("save_cover_design", {{"design", design}}); }
};

TEST_F(CoverDesignCommands, NoBookAndAMissingDesign) {
  EXPECT_EQ(run("get_cover_design"), kNoBook);
  EXPECT_EQ(save(json::object()), kNoBook);
  // The bytes would pass as a JPEG, which leaves the missing book as the only reason to refuse.
  EXPECT_EQ(run("save_cover_image", json::object(), std::string("\xFF\xD8\xFF")), kNoBook);
  open_book();
  // No design saved yet is an ok reply of null, not an error.
  EXPECT_EQ(run("get_cover_design"), "ok: null");
  // An empty design takes every default.
  EXPECT_EQ(save(json::object()), "ok: null");
  // Whole numbers in measured fields are written as `0.0`, while `pages` stays an integer; the
  // text is compared byte for byte.
  const std::string defaults =
      R"({"formatVersion":1,"settings":{"profile":"","trimW":0.0,"trimH":0.0,"pages":0,)"
      R"("paper":null,"spineIn":null},"background":"#ffffff","layers":[]})";
  EXPECT_EQ(read_file(cover_json()), defaults);
  EXPECT_EQ(run("get_cover_design"), "ok: " + defaults);
}

// No book is opened here, so a command that looked for the book first would answer with kNoBook
// instead.
TEST_F(CoverDesignCommands, ArgumentErrorsComeBeforeTheBook) {
  const std::string prefix = "err: invalid args `design` for command `save_cover_design`: ";
  EXPECT_EQ(run("save_cover_design").rfind(prefix, 0), 0u);
  // A wrong type at the top, a layer without its required keys, layers that aren't a list, and a
  // negative page count.
  for (const char* bad : {"[1]", "null", "\"x\"", R"({"layers":[{"id":"a"}]})", R"({"layers":{}})",
                          R"({"settings":{"pages":-1}})"}) {
    std::string got = save(json::parse(bad));
    EXPECT_EQ(got.rfind(prefix, 0), 0u) << bad << " -> " << got;
  }
}

TEST_F(CoverDesignCommands, SaveCleansAndGetGivesTheCleanedDesignBack) {
  open_book();
  // A folder named like a picture: the name has the right form, but it isn't a file and must not
  // be accepted as one.
  fs::create_directories(book() / "assets" / "img-fedcba9876543210.png");
  { std::ofstream(book() / "assets" / "img-0123456789abcdef.png") << "png"; }
  json layers = json::array();
  json t = layer("a-b");
  // Numbers outside their range move to the nearest limit: x 500 becomes 100, w 0 becomes 0.01,
  // rotation 720 becomes 360 and lineHeight 10 becomes 3. Unknown words fall back to defaults,
  // such as `justify` to `left` and `circle` to `rect`. The name is trimmed but the text keeps its
  // spaces, and the unknown key `guides` is kept.
  t.update({{"name", "  Title  "},
            {"text", "  keep  "},
            {"x", 500},
            {"w", 0},
            {"opacity", 2},
            {"rotation", 720},
            {"sizePt", 0},
            {"lineHeight", 10},
            {"strokeW", -1},
            {"color", "#ABCDEF"},
            {"fill", "#12345"},
            {"align", "justify"},
            {"fit", "fill"},
            {"shape", "circle"},
            {"image", "img-0123456789abcdef.png"},
            {"guides", true}});
  layers.push_back(t);
  layers.push_back(layer("x", "image"));  // left out
  // The same id as the first layer, so it has to get a new one: `l2`, from its place among the
  // kept layers.
  json dup = layer("a-b", "shape");
  // A colour that isn't in hex form becomes black, but an empty fill or shape is a valid value and
  // stays empty.
  dup.update({{"color", "red"}, {"fill", ""}, {"shape", ""}});
  layers.push_back(dup);
  // One picture that is there, then a path, a name of the wrong form, a
  // deleted picture and a folder: only the first keeps its image.
  for (const char* image : {"img-0123456789abcdef.png", "../x.png", "img-123.png",
                            "img-1111111111111111.png", "img-fedcba9876543210.png"}) {
    // An empty id is replaced as well, so these five become l3 onwards.
    json pic = layer("", "picture");
    pic["image"] = image;
    layers.push_back(pic);
  }
  // The version is written as 1 whatever was sent, a negative trim becomes 0, 12000 pages become
  // 5000 and a spine of 7 becomes 4.
  json design = {{"formatVersion", 7},
                 {"settings",
                  {{"profile", "kdp-paperback"},
                   {"trimW", -3},
                   {"trimH", 9},
                   {"pages", 12000},
                   {"spineIn", 7}}},
                 {"background", ""},
                 {"layers", layers},
                 {"zoom", 2},
                 {"guides", true}};
  ASSERT_EQ(save(design), "ok: null");

  // Covers the settings and the first two layers only; the picture layers are checked through the
  // parsed design below.
  const std::string expected =
      R"({"formatVersion":1,"settings":{"profile":"kdp-paperback","trimW":0.0,"trimH":9.0,)"
      R"("pages":5000,"paper":null,"spineIn":4.0},"background":"#ffffff","layers":[)"
      R"({"id":"ab","type":"text","name":"Title","x":100.0,"y":2.0,"w":0.01,"h":4.0,)"
      R"("rotation":360.0,"locked":false,"hidden":false,"opacity":1.0,"text":"  keep  ",)"
      R"("font":"","sizePt":1.0,"color":"#abcdef","bold":false,"italic":false,"align":"left",)"
      R"("lineHeight":3.0,"image":"","fit":"cover","pxW":0,"pxH":0,"shape":"rect","fill":"",)"
      R"("stroke":"","strokeW":0.0,"guides":true},)"
      R"({"id":"l2","type":"shape","name":"","x":1.0,"y":2.0,"w":3.0,"h":4.0,)"
      R"("rotation":0.0,"locked":false,"hidden":false,"opacity":1.0,"text":"",)"
      R"("font":"","sizePt":24.0,"color":"#000000","bold":false,"italic":false,"align":"left",)"
      R"("lineHeight":1.2,"image":"","fit":"cover","pxW":0,"pxH":0,"shape":"","fill":"",)"
      R"("stroke":"","strokeW":0.0},)";
  std::string got = run("get_cover_design");
  ASSERT_EQ(got.rfind("ok: ", 0), 0u) << got;
  EXPECT_EQ(got.substr(4, expected.size()), expected);
  // The reply is the stored file byte for byte.
  EXPECT_EQ(read_file(cover_json()), got.substr(4));
  auto back = json::parse(got.substr(4));
  // Eight layers were sent and the one of type `image` was left out: one text, one shape and five
  // pictures remain.
  ASSERT_EQ(back["layers"].size(), 7u);
  // The left-out layer isn't counted, so the first picture is the third kept layer.
  EXPECT_EQ(back["layers"][2]["id"], "l3");
  EXPECT_EQ(back["layers"][2]["image"], "img-0123456789abcdef.png");
  for (int i : {3, 4, 5, 6}) EXPECT_EQ(back["layers"][i]["image"], "") << i;
  // The design's other keys follow "layers" in byte order.
  EXPECT_TRUE(got.ends_with(R"(],"guides":true,"zoom":2})")) << got;
}

TEST_F(CoverDesignCommands, IdsAreMadeUniqueAgainstTheKeptLayers) {
  open_book();
  // Saves one layer for each given id and gives back the ids that were stored.
  auto ids = [&](const json& given) {
    json layers = json::array();
    for (const auto& id : given) layers.push_back(layer(id));
    EXPECT_EQ(save({{"layers", layers}}), "ok: null");
    std::vector<std::string> out;
    const json stored = json::parse(read_file(cover_json()));
    for (const auto& l : stored["layers"]) out.push_back(l["id"]);
    return out;
  };
  using V = std::vector<std::string>;
  // Both `a-b` are cleaned to `ab`. The second, in third place, would become `l3`, but that is
  // taken, so an `x` is added.
  EXPECT_EQ(ids({"l3", "a-b", "a-b"}), (V{"l3", "ab", "l3x"}));
  EXPECT_EQ(ids({"a-b", "a-b"}), (V{"ab", "l2"}));
  // Ids are cut to 40 characters, and one with no usable characters is named by its place.
  EXPECT_EQ(ids({std::string(50, 'k'), "--!"}), (V{std::string(40, 'k'), "l2"}));
}

TEST_F(CoverDesignCommands, ThreeHundredLayersAreSavedAndOneMoreIsRefused) {
  open_book();
  json layers = json::array();
  // Distinct ids, so that no renaming plays a part here.
  for (int i = 0; i < 300; ++i) layers.push_back(layer("a" + std::to_string(i)));
  ASSERT_EQ(save({{"layers", layers}}), "ok: null");
  const std::string stored = read_file(cover_json());
  // Counted before the layers of an unknown type are left out.
  layers.push_back(layer("z", "image"));
  // The 301st layer would have been left out, but the limit looks at what was sent. The refusal
  // comes before any write, so the stored file stays as it was.
  EXPECT_EQ(save({{"layers", layers}}), "err: A cover can have at most 300 pieces.");
  EXPECT_EQ(read_file(cover_json()), stored);
}

TEST_F(CoverDesignCommands, BackupPolicyKeepsThirtyAtLeastFiveMinutesApart) {
  open_book();
  auto backups = [&] { return store::list_file_backups(book(), "cover.json").size(); };
  ASSERT_EQ(save({{"background", "#000001"}}), "ok: null");
  EXPECT_EQ(backups(), 0u);  // nothing to keep before the first save
  clock_ms += 1000;
  // With no copy yet there is no age to compare, so one is taken after just a second.
  ASSERT_EQ(save({{"background", "#000002"}}), "ok: null");
  ASSERT_EQ(backups(), 1u);
  // The copy holds the design that the second save replaced, not the new one.
  EXPECT_NE(read_file(store::backup_dir(book(), "cover.json") /
                      store::list_file_backups(book(), "cover.json")[0].name)
                .find("#000001"),
            std::string::npos);
  clock_ms += 299'000;  // newest copy younger than 300 s: none taken
  ASSERT_EQ(save({{"background", "#000003"}}), "ok: null");
  EXPECT_EQ(backups(), 1u);
  // Each round is 300 s after the last, just enough for a new copy, even when the design is the
  // same. That makes 31 more copies after the first, 32 in all, and the oldest are dropped to keep
  // 30.
  for (int i = 0; i < 31; ++i) {
    clock_ms += 300'000;
    ASSERT_EQ(save({{"background", "#000004"}}), "ok: null");
  }
  EXPECT_EQ(backups(), 30u);
}

TEST_F(CoverDesignCommands, AFailedWriteKeepsTheStoredDesign) {
  open_book();
  ASSERT_EQ(save({{"background", "#123456"}}), "ok: null");
  const std::string stored = read_file(cover_json());
  // Every write step reports a full disk, so the save fails at the first step it asks about.
  store::set_write_atomic_hooks_for_testing(
      {[](store::WriteStep, const fs::path&) { return ENOSPC; }, nullptr});
  std::string got = save({{"background", "#654321"}});
  // Cleared before the checks, so that the failure is limited to the one save.
  store::set_write_atomic_hooks_for_testing({});
  EXPECT_EQ(got.rfind("err: Your disk is full", 0), 0u) << got;
  EXPECT_EQ(read_file(cover_json()), stored);
  // A damaged cover.json with no backup to fall back on is the store's error.
  { std::ofstream(cover_json(), std::ios::trunc) << "{not json"; }
  fs::remove_all(book() / ".backup");
  got = run("get_cover_design");
  EXPECT_EQ(got.rfind("err: ", 0), 0u) << got;
}

TEST_F(CoverDesignCommands, CoverImageChecksItsBytesAndIsWrittenAsAnExport) {
  // The bytes are sent as an argument and not as the raw body, so there is no picture to read.
  // This is answered before the book is looked for, as none is open yet.
  EXPECT_EQ(run("save_cover_image", {{"bytes", "\xFF\xD8\xFF"}}),
            "err: The picture couldn't be read.");
  open_book();
  EXPECT_EQ(run("save_cover_image"), "err: The picture couldn't be read.");
  const std::string jpeg_head = "\xFF\xD8\xFF";
  for (const std::string& bad :
       {std::string("\x89PNG\r\n\x1a\n"), std::string("\xFF\xD8"), std::string("\xFF\xD8\x00"),
        jpeg_head + std::string(26'214'401 - 3, 'j')}) {
    EXPECT_EQ(run("save_cover_image", json::object(), bad), kNotAPicture) << bad.size();
  }
  const fs::path exports = book() / "exports";
  // Refused pictures leave no trace, not even the folder.
  EXPECT_FALSE(fs::exists(exports));
  // Exactly at the limit: the 3 bytes of the start are taken off the filler.
  const std::string largest = jpeg_head + std::string(26'214'400 - 3, 'j');
  // The file name comes from the book's title. A picture has no pages, so that field is 0.
  EXPECT_EQ(run("save_cover_image", json::object(), largest),
            R"(ok: {"fileName":"the-salt-road-front-cover.jpg","folder":)" +
                json_string(exports.string()) + R"(,"bytes":26214400,"pages":0})");
  EXPECT_EQ(fs::file_size(exports / "the-salt-road-front-cover.jpg"), 26'214'400u);
  // A later picture replaces it and becomes the last export.
  EXPECT_EQ(run("save_cover_image", json::object(), jpeg_head).rfind("ok: ", 0), 0u);
  EXPECT_EQ(read_file(exports / "the-salt-road-front-cover.jpg"), jpeg_head);
  // One `*` goes through the lock's guard and the other through the optional, which has to hold a
  // path by now.
  EXPECT_EQ(**state.last_export.lock(), exports / "the-salt-road-front-cover.jpg");
}

}  // namespace
}  // namespace lw::app
