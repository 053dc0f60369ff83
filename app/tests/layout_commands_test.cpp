// The format settings, profile, export and cover geometry commands through
// the dispatcher, with a real book in a temporary folder.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/exports.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-layout/format_settings.h"
#include "lw-layout/format_settings_json.h"
#include "lw-layout/interface_language.h"
#include "lw-store/binder.h"
#include "lw-store/create_book.h"
#include "lw-store/export_files.h"
#include "lw-store/write_atomic.h"
#include "support/temp_folder.h"
#include "read_file.h"

namespace lw::app {
namespace {

namespace fs = std::filesystem;

// run() puts "err: " or "ok: " in front of each answer, so the prefix belongs to the expected text
// and these constants are compared with its whole result.
constexpr const char* kNoBook = "err: No book is open. Create or open a book first.";
constexpr const char* kInternal =
    "err: Something went wrong inside the app. Please restart it; your saved work is safe.";

// The default settings as every answer writes them.
constexpr const char* kDefaultAnswer =
    R"({"profile":"kdp-paperback","trim":"6x9","customTrim":{"w":6.0,"h":9.0},)"
    R"("customMargins":{"top":0.8,"bottom":0.8,"inside":0.875,"outside":0.6},)"
    R"("font":"garamond","fontSize":11.5,"chapterNumbers":false,"dropCaps":true,"justify":true,)"
    R"("hyphenate":true,"sceneBreak":"ornament","runningHead":"chapter","chapterOpener":"classic",)"
    R"("keepLines":true,"bleed":false,"marginSize":"comfortable","titlePage":true,)"
    R"("copyrightPage":true,"halfTitle":false,"printContents":false,"copyrightText":"",)"
    R"("contact":"","shortTitle":"","blind":false,"endMarker":true,"dedication":"",)"
    R"("language":"en","description":"","cover":"","contentsPage":true,"bookId":""})";

using test_files::read_file;

// Members are built in the order written. The dispatcher is made from state, folders and jobs, so
// it must stay below them, and dir comes first so that the folder outlives the book held in state.
struct Commands : ::testing::Test {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  JobPool jobs{1};
  Dispatcher dispatcher{state, folders, jobs};

  Commands() {
    register_format_commands(dispatcher);
    register_profile_commands(dispatcher);
    // The second argument is the program show_export starts. "true" is the standard command that
    // does nothing and succeeds, so no window opens while the tests run.
    register_export_commands(dispatcher, "true");
    register_cover_commands(dispatcher);
  }
  // The write hooks are set through a free function and outlive the fixture. Clearing them here
  // keeps a test that ends before its own reset from making later writes fail.
  ~Commands() override { store::set_write_atomic_hooks_for_testing({}); }

  fs::path book_folder() const { return dir.path() / "the-salt-road.lwstudio"; }
  fs::path project_json() const { return book_folder() / "project.json"; }

  // Puts a new book straight into the shared state the commands read. A failed ASSERT leaves only
  // this function, so the test itself would carry on with no book open.
  void open_book() {
    auto made = store::create_book(book_folder(), "The Salt Road", "Ana Ruiz");
    ASSERT_TRUE(made.ok());
    // The guard is a temporary that lets go of the lock at the end of this statement, so the next
    // command can take it.
    state.book.lock()->emplace(std::move(made).value());
  }
  // Runs f with the book's lock held. The commands lock the same book, so f must not call run().
  // Changes f makes directly to the book stay in memory; nothing here writes project.json.
  template <class F>
  void with_book(F&& f) {
    auto guard = state.book.lock();
    ASSERT_TRUE(guard->has_value());
    f(**guard);
  }
  // Lets an exception unwind through a live guard, which leaves the lock marked as broken.
  // Commands that need the book then answer kInternal instead of using state that may be half
  // changed.
  void break_book_lock() {
    try {
      auto guard = state.book.lock();
      throw std::runtime_error("a failure while holding the lock");
    } catch (const std::runtime_error&) {
    }
  }

  // "ok: <json>" or "err: <sentence>".
  std::string run(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                  std::optional<std::string> body = std::nullopt) {
    // The callback writes to this local by reference and it is returned as soon as dispatch ends,
    // so the helper relies on the reply arriving within the dispatch call.
    std::string out;
    dispatcher.dispatch(
        Request{cmd, json::Held(std::move(args)), std::move(body)},
        [&](const Reply& r) { out = r.ok() ? "ok: " + r.value() : "err: " + r.error().sentence; });
    return out;
  }
  // For answers that must succeed. json::Ordered keeps the keys in the order they were written,
  // which the key order checks below depend on.
  json::Ordered run_ok(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    std::string out = run(cmd, std::move(args));
    EXPECT_EQ(out.rfind("ok: ", 0), 0u) << out;
    // EXPECT_EQ records a failure but does not return, so the prefix is tested again. Without
    // this, an error sentence would go to the parser, which throws on text that is not JSON.
    if (out.rfind("ok: ", 0) != 0) return nullptr;
    return json::Ordered::parse(out.substr(4));
  }
};

// ---- format settings ----

TEST_F(Commands, GetFormatAnswersResolvedDefaultsAndWritesNothing) {
  EXPECT_EQ(run("get_format"), kNoBook);
  open_book();
  // Taken before the settings are changed in memory and compared at the end, which shows that none
  // of the get_format calls saved anything.
  std::string before = read_file(project_json());
  // Compared as text, so key order and number form count as well as values: 9.0 is not the same as
  // 9. A new setting has to be added to kDefaultAnswer and to the counts of 31 below.
  EXPECT_EQ(run("get_format"), std::string("ok: ") + kDefaultAnswer);
  // A stored copy lacking an inner key gives the defaults, not a mixture,
  // and stays as it was.
  with_book([](store::OpenBook& b) {
    *b.project.settings = {{"format", {{"fontSize", 13}, {"customTrim", {{"w", 5}}}}}};
  });
  // customTrim has w but no h, so even the usable fontSize of 13 is set aside and the default 11.5
  // is answered.
  EXPECT_EQ(run("get_format"), std::string("ok: ") + kDefaultAnswer);
  // A readable stored copy is resolved before it is answered.
  with_book([](store::OpenBook& b) {
    *b.project.settings = {{"format", {{"fontSize", 40}, {"font", "courier-prime"}}}};
  });
  auto got = run_ok("get_format");
  // A size of 40 is brought down to 14, and the stored font gives way to the default one.
  EXPECT_EQ(got["fontSize"], 14.0);
  EXPECT_EQ(got["font"], "garamond");
  // Resolving works on a copy: the book in memory still holds 40 after the answer said 14.
  with_book([](store::OpenBook& b) { EXPECT_EQ((*b.project.settings)["format"]["fontSize"], 40); });
  EXPECT_EQ(read_file(project_json()), before);
}

TEST_F(Commands, SetFormatStoresResolvedSettingsOnceAndAnswersThem) {
  open_book();
  // Each entry tries one rule: a profile or trim that is not accepted falls back to its default, a
  // size of 30 comes down to 14, an unknown key is dropped, and a language of blanks becomes "en".
  nlohmann::json sent = {{"profile", "no-such-printer"},
                         {"trim", "a4"},
                         {"fontSize", 30},
                         {"extra", "skipped"},
                         {"language", "  "}};
  // The answer is kept as raw text so that the repeated call and get_format can be compared with
  // it byte for byte.
  std::string first = run("set_format", {{"settings", sent}});
  ASSERT_EQ(first.rfind("ok: ", 0), 0u) << first;
  auto answer = json::Ordered::parse(first.substr(4));
  EXPECT_EQ(answer["profile"], "kdp-paperback");
  EXPECT_EQ(answer["trim"], "6x9");
  EXPECT_EQ(answer["fontSize"], 14.0);
  EXPECT_EQ(answer["language"], "en");
  EXPECT_EQ(answer.size(), 31u);

  // The stored copy: the 31 keys in byte order, floats with a fraction.
  std::string text = read_file(project_json());
  auto stored = json::parse(text).value()["settings"]["format"];
  EXPECT_EQ(stored.size(), 31u);
  EXPECT_FALSE(stored.contains("extra"));
  // The file has h before w because stored keys are sorted, while the answers write w first.
  EXPECT_NE(text.find(R"("customTrim": {
        "h": 9.0,
        "w": 6.0
      })"),
            std::string::npos)
      << text;
  EXPECT_EQ(stored["fontSize"], 14.0);

  // The same settings again: nothing written, the same answer.
  auto mtime = fs::last_write_time(project_json());
  EXPECT_EQ(run("set_format", {{"settings", sent}}), first);
  EXPECT_EQ(read_file(project_json()), text);
  // Equal text alone could also come from rewriting the file with the same content. The unchanged
  // time is what shows that the write was skipped.
  EXPECT_EQ(fs::last_write_time(project_json()), mtime);
  // And get_format now answers what was stored.
  EXPECT_EQ(run("get_format"), first);
}

TEST_F(Commands, SetFormatArgumentErrorsComeBeforeTheBook) {
  // No book is open yet, so getting an argument error rather than kNoBook shows which check runs
  // first.
  EXPECT_EQ(run("set_format"),
            "err: invalid args `settings` for command `set_format`: missing required key settings");
  // In turn: null where text belongs, text where a number belongs, a customTrim without h, a list,
  // and null for the whole. get_format forgives a stored customTrim without h, but set_format
  // refuses one that is sent.
  for (const char* bad : {R"({"profile":null})", R"({"fontSize":"12"})",
                          R"({"customTrim":{"w":5}})", R"([1,2])", "null"}) {
    std::string got = run("set_format", {{"settings", nlohmann::json::parse(bad)}});
    EXPECT_EQ(got.rfind("err: invalid args `settings` for command `set_format`: ", 0), 0u)
        << bad << " -> " << got;
  }
  // An empty object is valid because each missing setting takes its default, so the call gets past
  // the arguments and stops at the missing book.
  EXPECT_EQ(run("set_format", {{"settings", nlohmann::json::object()}}), kNoBook);
  open_book();
  // This comes last because the lock stays broken for the rest of the test.
  break_book_lock();
  EXPECT_EQ(run("set_format", {{"settings", nlohmann::json::object()}}), kInternal);
  EXPECT_EQ(run("get_format"), kInternal);
}

TEST_F(Commands, SetFormatThatCannotBeWrittenKeepsThePreviousSettings) {
  open_book();
  // 12 differs from both the default 11.5 and the 13 refused below, so the later check can tell
  // which of the three survived.
  ASSERT_EQ(run("set_format", {{"settings", {{"fontSize", 12}}}}).rfind("ok: ", 0), 0u);
  std::string text = read_file(project_json());
  // The hook answers each write step with ENOSPC, the system's error for a full disk, so the save
  // fails without filling one.
  store::set_write_atomic_hooks_for_testing(
      {[](store::WriteStep, const fs::path&) { return ENOSPC; }, nullptr});
  EXPECT_EQ(run("set_format", {{"settings", {{"fontSize", 13}}}}),
            "err: Your disk is full, so the book couldn't be saved. Free up some space and try "
            "again; your last saved version is safe.");
  store::set_write_atomic_hooks_for_testing({});
  // The settings in memory must go back too. If only the file kept the old value, this would
  // answer 13.
  EXPECT_EQ(run_ok("get_format")["fontSize"], 12.0);
  EXPECT_EQ(read_file(project_json()), text);
}

// ---- profiles and printers ----

TEST_F(Commands, FormatProfilesListsTheFiveProfilesInTheirKeyOrder) {
  std::string text = run("format_profiles");
  // Cuts off the four characters of "ok: ". The raw text is kept for the last two checks, because
  // a parsed 5.0 equals 5 and would hide a change in how numbers are written.
  auto all = json::Ordered::parse(text.substr(4));
  ASSERT_EQ(all.size(), 5u);
  std::vector<std::string> keys;
  for (auto it = all[0].begin(); it != all[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "kind", "summary", "trimSizes",
                                            "defaultTrim", "margins", "pageCount", "pdf", "ebook",
                                            "interiorBleedIn", "printCover", "source"}));
  std::vector<std::string> ids;
  for (const auto& p : all) ids.push_back(p["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"kdp-paperback", "ingramspark-paperback",
                                           "manuscript-vellor", "ebook-epub3", "custom"}));
  for (int i : {2, 3, 4}) {
    EXPECT_TRUE(all[i]["interiorBleedIn"].is_null()) << i;
    EXPECT_TRUE(all[i]["printCover"].is_null()) << i;
  }
  // Comparing is_null() with i != n checks both sides at once: the profile at n has the value and
  // the other four have null. For example, only index 3, the ebook, has ebook settings.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(all[i]["ebook"].is_null(), i != 3) << i;
    EXPECT_EQ(all[i]["pageCount"].is_null(), i != 0) << i;
    EXPECT_EQ(all[i]["pdf"]["note"].is_null(), i != 1) << i;
    EXPECT_EQ(all[i]["pdf"]["preferredStandard"].is_null(), i != 1) << i;
  }
  EXPECT_EQ(all[0]["pageCount"].dump(), R"({"min":24,"max":828})");
  EXPECT_EQ(all[4]["source"]["url"], "");
  EXPECT_NE(text.find(R"({"id":"5x8","label":"5 × 8 in","w":5.0,"h":8.0})"), std::string::npos);
  EXPECT_NE(text.find(R"("inchPerPage":0.002252})"), std::string::npos);
}

TEST_F(Commands, CoverPrintersGivesTheTwoPrintersWithSevenKeysInAnyLanguage) {
  layout::set_ui_language("es-ES");
  auto printers = run_ok("cover_printers");
  // The language is set for the whole process, so it is put back before the first ASSERT that
  // could leave the test early.
  layout::set_ui_language("en");
  ASSERT_EQ(printers.size(), 2u);
  for (const auto& p : printers) {
    std::vector<std::string> keys;
    for (auto it = p.begin(); it != p.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "needsSpineFromPrinter", "papers",
                                              "defaultPaper", "trimSizes", "defaultTrim"}));
  }
  const auto& kdp = printers[0];
  EXPECT_EQ(kdp["id"], "kdp-paperback");
  EXPECT_EQ(kdp["name"], "Amazon KDP paperback");
  EXPECT_EQ(kdp["needsSpineFromPrinter"], false);
  EXPECT_EQ(kdp["papers"].size(), 4u);
  EXPECT_EQ(kdp["papers"][1].dump(),
            R"({"id":"bw-cream","name":"Black and white, cream paper","inchPerPage":0.0025})");
  EXPECT_EQ(kdp["defaultPaper"], "bw-cream");
  EXPECT_EQ(kdp["trimSizes"].size(), 7u);
  EXPECT_EQ(kdp["defaultTrim"], "6x9");
  const auto& ingram = printers[1];
  EXPECT_EQ(ingram["id"], "ingramspark-paperback");
  EXPECT_EQ(ingram["needsSpineFromPrinter"], true);
  // This printer supplies the spine width itself, so there are no paper thicknesses to offer and
  // no default paper to name.
  EXPECT_EQ(ingram["papers"].dump(), "[]");
  EXPECT_TRUE(ingram["defaultPaper"].is_null());
  EXPECT_EQ(ingram["trimSizes"].size(), 6u);
  EXPECT_EQ(ingram["defaultTrim"], "6x9");
}

// ---- cover geometry ----

TEST_F(Commands, CoverGeometryAnswersTheMeasurements) {
  // No paper is sent, so the printer's default, bw-cream at 0.0025 inches a page, is used: 200
  // pages give a spine of 0.5 inches.
  auto g = run_ok(
      "cover_geometry",
      {{"input", {{"profile", "kdp-paperback"}, {"trimW", 6}, {"trimH", 9}, {"pages", 200}}}});
  std::vector<std::string> keys;
  for (auto it = g.begin(); it != g.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "profileId",  "profileName",    "pages",           "spineIn",    "spineMm",
                      "spineBasis", "bleedIn",        "trimW",           "trimH",      "fullW",
                      "fullH",      "back",           "spine",           "front",      "backSafe",
                      "frontSafe",  "barcode",        "barcodeVerified", "spineText",  "notes",
                      "sourceUrl",  "sourceVerified", "checkedOn",       "sourceNotes"}));
  EXPECT_EQ(g["spineBasis"], "200 pages × 0.0025 in a page (Black and white, cream paper)");
  // Two covers of 6, the spine of 0.5 and a bleed of 0.125 on both outer edges: 12 + 0.5 + 0.25 =
  // 12.75.
  EXPECT_EQ(g["fullW"], 12.75);
  // The box ends 0.25 inches from the spine and from the bottom trim: 3.875 + 2.0 is 5.875 against
  // a spine starting at 6.125, and 7.675 + 1.2 is 8.875 against a trim edge at 9.125.
  EXPECT_EQ(g["barcode"].dump(), R"({"x":3.875,"y":7.675,"w":2.0,"h":1.2})");
  EXPECT_EQ(g["pages"].dump(), "200");

  std::string white = run("cover_geometry", {{"input",
                                              {{"profile", "kdp-paperback"},
                                               {"trimW", 5},
                                               {"trimH", 8},
                                               {"pages", 101},
                                               {"paper", "bw-white"},
                                               {"title", "skipped"}}}});
  // An odd count is rounded up to an even one, since a leaf has two sides. 102 × 0.002252 =
  // 0.229704, shown as 0.2297 inches and 5.83 mm. The unknown title key is ignored.
  EXPECT_NE(white.find(R"("pages":102,"spineIn":0.2297,"spineMm":5.83,)"), std::string::npos)
      << white;
  // 2 × 5 + 0.25 + 0.229704 = 10.479704, rounded to four places.
  EXPECT_NE(white.find(R"("fullW":10.4797,)"), std::string::npos) << white;

  // A missing and a null spineIn are the same question; a book changes nothing.
  nlohmann::json q = {{"profile", "kdp-paperback"}, {"trimW", 6.0}, {"trimH", 9}, {"pages", 200}};
  std::string plain = run("cover_geometry", {{"input", q}});
  q["spineIn"] = nullptr;
  q["paper"] = nullptr;
  EXPECT_EQ(run("cover_geometry", {{"input", q}}), plain);
  open_book();
  EXPECT_EQ(run("cover_geometry", {{"input", q}}), plain);
}

TEST_F(Commands, CoverGeometryRefusals) {
  auto ask = [&](nlohmann::json input) { return run("cover_geometry", {{"input", input}}); };
  const std::string arg_error = "err: invalid args `input` for command `cover_geometry`: ";
  EXPECT_EQ(run("cover_geometry"), arg_error + "missing required key input");
  // Trim sizes may be whole or fractional, but pages must be a whole number that fits in 32
  // unsigned bits: 200.0, -2 and 4294967296, which is 2 to the 32nd, are all refused while reading
  // the arguments.
  for (const char* bad :
       {R"({"profile":"kdp-paperback","trimW":6,"trimH":9,"pages":200.0})",
        R"({"profile":"kdp-paperback","trimW":"6","trimH":9,"pages":200})",
        R"({"profile":"kdp-paperback","trimW":6,"trimH":9,"pages":-2})",
        R"({"profile":null,"trimW":6,"trimH":9,"pages":2})", R"({"trimW":6,"trimH":9,"pages":2})",
        R"({"profile":"kdp-paperback","trimW":6,"trimH":9,"pages":4294967296})", R"([])"}) {
    std::string got = ask(nlohmann::json::parse(bad));
    EXPECT_EQ(got.rfind(arg_error, 0), 0u) << bad << " -> " << got;
  }
  // Zero is a well-formed count, so it passes the argument check and gets a sentence meant for the
  // author.
  EXPECT_EQ(ask({{"profile", "kdp-paperback"}, {"trimW", 6}, {"trimH", 9}, {"pages", 0}}),
            "err: Type the number of pages in your book first.");
  // The largest count on a printer without a page range is refused, not wrapped.
  EXPECT_EQ(ask({{"profile", "ingramspark-paperback"},
                 {"trimW", 6},
                 {"trimH", 9},
                 {"pages", 4294967295u},
                 {"spineIn", 0.5}}),
            "err: A book can't have 4294967295 pages. Check the number.");
  // A spine width of 0 counts as not given, so the width is worked out from the paper as usual.
  std::string zero_spine = ask(
      {{"profile", "kdp-paperback"}, {"trimW", 6}, {"trimH", 9}, {"pages", 200}, {"spineIn", 0}});
  EXPECT_EQ(zero_spine,
            ask({{"profile", "kdp-paperback"}, {"trimW", 6}, {"trimH", 9}, {"pages", 200}}));
}

// ---- saved exports ----

std::string epub_bytes(std::string_view name = "mimetype",
                       std::string_view content = "application/epub+zip") {
  // Lays out the start of a zip file: a 30-byte local header, of which 4 bytes are the signature,
  // then the entry's name at offset 30 and its content right after. With the defaults the content
  // runs from 38 to 58.
  std::string b = "PK\x03\x04" + std::string(26, '\0');
  b += name;
  b += content;
  b += "PK\x01\x02 the rest of the archive";
  return b;
}

TEST_F(Commands, SaveWordChecksTheBytesAndWritesThroughTheExportsWriter) {
  std::string docx = "PK\x03\x04 a word file";
  EXPECT_EQ(run("save_word", {}, docx), kNoBook);
  open_book();
  const std::string refused = "err: The Word file couldn't be saved.";
  EXPECT_EQ(run("save_word", {}, std::string("P")), refused);
  EXPECT_EQ(run("save_word", {}, std::string("ZIP file")), refused);
  EXPECT_EQ(run("save_word", {{"bytes", "PK"}}), refused);  // a JSON body is not a file
  // The bytes are checked before anything is created, so a refused save leaves no empty exports
  // folder behind.
  EXPECT_FALSE(fs::exists(book_folder() / "exports"));

  fs::path exports = book_folder() / "exports";
  EXPECT_EQ(
      run("save_word", {}, docx),
      "ok: " + export_result_json({"the-salt-road-word.docx", exports.string(), docx.size(), 0}));
  // Two bytes are enough, since only the leading "PK" is looked at. The second save takes the same
  // name and replaces the first file, as the read below shows.
  EXPECT_EQ(run("save_word", {}, std::string("PK")),
            "ok: " + export_result_json({"the-salt-road-word.docx", exports.string(), 2, 0}));
  EXPECT_EQ(read_file(exports / "the-salt-road-word.docx"), "PK");
  auto last = state.last_export.lock();
  EXPECT_EQ(**last, exports / "the-salt-road-word.docx");
}

TEST(SavedExportChecks, TheSizeLimitIsExact) {
  // A view over untouched mapped memory: only the first bytes are ever read.
  using store::epub_bytes_acceptable;
  using store::word_bytes_acceptable;
  // One byte more than the limit is mapped so that the view that is too long still lies within the
  // mapping. MAP_NORESERVE avoids setting aside swap space for it.
  const std::size_t limit = store::kMaxSavedExportBytes;
  void* area = ::mmap(nullptr, limit + 1, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  char* bytes = static_cast<char*>(area);
  std::string epub = epub_bytes();
  // The ebook sample also starts with "PK", so the same memory serves the Word and the ebook
  // check, and length alone decides each result.
  std::copy(epub.begin(), epub.end(), bytes);
  EXPECT_TRUE(word_bytes_acceptable({bytes, limit}));
  EXPECT_FALSE(word_bytes_acceptable({bytes, limit + 1}));
  EXPECT_TRUE(epub_bytes_acceptable({bytes, limit}));
  EXPECT_FALSE(epub_bytes_acceptable({bytes, limit + 1}));
  ::munmap(area, limit + 1);
}

TEST_F(Commands, SaveEpubWantsTheStoredMimetypeEntryFirst) {
  open_book();
  const std::string refused = "err: The ebook couldn't be saved.";
  std::string proper = epub_bytes();
  // The samples contain zero bytes, so they are held as std::string with their lengths. Building
  // one from a plain literal would cut it at the first zero.
  struct Case {
    const char* what;
    std::string bytes;
  };
  Case cases[] = {
      {"a Word file",
       "PK\x03\x04" + std::string(26, '\0') + "[Content_Types].xml" + std::string(40, 'x')},
      {"mimetype compressed",
       epub_bytes(
           "mimetype",
           std::string(
               "\x4b\x2c\x28\xc8\x4c\x4e\x2c\xc9\xcc\xcf\xd3\x4f\x2d\x28\x4d\xd2\xae\xca\x2c\x00",
               20))},
      {"mimetype not first", epub_bytes("META-INF", "/container.xmlmimetype")},
      {"57 bytes", proper.substr(0, 57)},
      {"not a zip", "XX" + proper.substr(2)},
      {"one byte", "P"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("save_epub", {}, c.bytes), refused) << c.what;
  EXPECT_EQ(run("save_epub"), refused);
  EXPECT_FALSE(fs::exists(book_folder() / "exports"));
  // 58 is the shortest length accepted: 30 for the header, 8 for "mimetype" and 20 for
  // "application/epub+zip". The 57-byte case above lacks only the final letter.
  EXPECT_EQ(run("save_epub", {}, proper.substr(0, 58)).rfind("ok: ", 0), 0u);
  std::string got = run("save_epub", {}, proper);
  fs::path exports = book_folder() / "exports";
  EXPECT_EQ(got, "ok: " + export_result_json(
                              {"the-salt-road-ebook.epub", exports.string(), proper.size(), 0}));
  EXPECT_EQ(read_file(exports / "the-salt-road-ebook.epub"), proper);
}

TEST_F(Commands, ExportDataGivesTheBookInReadingOrder) {
  EXPECT_EQ(run("export_data"), kNoBook);
  open_book();
  std::string first_id;
  with_book([&](store::OpenBook& b) {
    first_id = b.project.units.at(0).id;
    // Added after the book's first chapter, yet expected ahead of it: the export puts front matter
    // first, then chapters, then back matter.
    auto front = store::new_unit(b, "front", "Dedication");
    ASSERT_TRUE(front.ok());
    ASSERT_TRUE(store::binder_set_flags(b, front.value(), {{"numbered", true}}).ok());
    auto off = store::new_unit(b, "chapter", "Interlude");
    ASSERT_TRUE(off.ok());
    ASSERT_TRUE(
        store::binder_set_flags(b, off.value(), {{"numbered", false}, {"recto", true}}).ok());
    auto odd = store::new_unit(b, "chapter", "Ödön");
    ASSERT_TRUE(odd.ok());
    // The flag is text, not a boolean, so it does not switch numbering off. It is still handed on
    // unchanged in flags.
    ASSERT_TRUE(store::binder_set_flags(b, odd.value(), {{"numbered", "no"}}).ok());
    auto back = store::new_unit(b, "back", "Thanks");
    ASSERT_TRUE(back.ok());
  });
  auto data = run_ok("export_data");
  std::vector<std::string> keys;
  for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "author", "year", "chapters"}));
  EXPECT_EQ(data["title"], "The Salt Road");
  EXPECT_EQ(data["author"], "Ana Ruiz");
  EXPECT_EQ(data["year"], current_year());
  ASSERT_EQ(data["chapters"].size(), 5u);
  struct Want {
    const char* title;
    bool numbered;
    const char* kind;
    const char* flags;
  };
  // Only chapters are numbered, and they are unless the flag is a real false. That is why
  // Dedication stays unnumbered although its flag says true. A unit with no flags gives null.
  Want want[] = {{"Dedication", false, "front", R"({"numbered":true})"},
                 {"Chapter 1", true, "chapter", "null"},
                 {"Interlude", false, "chapter", R"({"numbered":false,"recto":true})"},
                 {"Ödön", true, "chapter", R"({"numbered":"no"})"},
                 {"Thanks", false, "back", "null"}};
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& ch = data["chapters"][i];
    std::vector<std::string> ck;
    for (auto it = ch.begin(); it != ch.end(); ++it) ck.push_back(it.key());
    EXPECT_EQ(ck, (std::vector<std::string>{"title", "numbered", "kind", "flags", "doc"}));
    EXPECT_EQ(ch["title"], want[i].title);
    EXPECT_EQ(ch["numbered"], want[i].numbered) << i;
    EXPECT_EQ(ch["kind"], want[i].kind);
    EXPECT_EQ(ch["flags"].dump(), want[i].flags) << i;
    EXPECT_EQ(ch["doc"]["type"], "doc");
  }

  // A chapter that cannot be read stops the export with the store's sentence.
  std::string file;
  // Only the name is read under the lock; the file is damaged and the export run after the lock is
  // free again.
  with_book([&](store::OpenBook& b) { file = "units/" + b.project.units.at(1).file; });
  // The temporary stream closes at the end of the statement, so the unfinished JSON is on disk
  // before the export reads the chapter.
  std::ofstream(book_folder() / file, std::ios::trunc) << "{";
  EXPECT_EQ(run("export_data"),
            "err: The file \"" + file +
                "\" is damaged. Larkwell Studio keeps automatic backups: open the book's backup "
                "list to restore an earlier version.");
}

TEST_F(Commands, ShowExportNeedsAnExportedFileStillThere) {
  EXPECT_EQ(run("show_export"),
            "err: invalid args `open` for command `show_export`: missing required key open");
  // There is no book open either, but the command looks at the last export rather than the book,
  // so this is the sentence given.
  EXPECT_EQ(run("show_export", {{"open", true}}), "err: There is no exported file to show yet.");
  open_book();
  ASSERT_EQ(run("save_word", {}, std::string("PK")).rfind("ok: ", 0), 0u);
  EXPECT_EQ(run("show_export", {{"open", true}}), "ok: null");
  EXPECT_EQ(run("show_export", {{"open", false}}), "ok: null");
  fs::remove(book_folder() / "exports" / "the-salt-road-word.docx");
  // The remembered path is still set; the file is looked for again on each call.
  EXPECT_EQ(run("show_export", {{"open", false}}), "err: There is no exported file to show yet.");
  // A folder where the file was is not an exported file either.
  fs::create_directory(book_folder() / "exports" / "the-salt-road-word.docx");
  EXPECT_EQ(run("show_export", {{"open", true}}), "err: There is no exported file to show yet.");
  try {
    // Breaks the lock on the last export in the way break_book_lock does for the book. It comes
    // last because the lock stays broken, and this command answers with its own sentence, not
    // kInternal.
    auto guard = state.last_export.lock();
    throw std::runtime_error("a failure while holding the lock");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(run("show_export", {{"open", true}}), "err: Please restart the app.");
}

// Stands apart from the fixture because the fixture has already registered the export commands
// with an opener that works.
TEST(ShowExport, AnOpenerThatCannotStartGetsItsSentence) {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  JobPool jobs{1};
  Dispatcher dispatcher{state, folders, jobs};
  register_export_commands(dispatcher, (dir.path() / "no-such-opener").string());
  // The file has to exist, or the command would stop at having nothing to show and never try the
  // opener.
  std::ofstream(dir.path() / "book-word.docx") << "PK";
  *state.last_export.lock() = dir.path() / "book-word.docx";
  std::string out;
  // This callback adds no "ok: " or "err: " prefix, so the expected text is the bare sentence.
  dispatcher.dispatch(Request{"show_export", json::Held(json::Value{{"open", true}}), std::nullopt},
                      [&](const Reply& r) { out = r.ok() ? r.value() : r.error().sentence; });
  EXPECT_EQ(
      out,
      "The desktop's file opener wouldn't open it. The file is in your book's exports folder.");
}

}  // namespace
}  // namespace lw::app
