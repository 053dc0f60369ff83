// layout_book, layout_status, render_page and export_pdf through the dispatcher, on a
// real book in a temporary folder. A stand-in compiles a small document of
// a chosen page count in place of the interior template, so the pages, the
// PDF and the cache swaps are real; it can hold a pass until a test lets it
// go, to look at the commands while a layout runs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/layout_hooks.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "lw-layout/book_world.h"
#include "lw-store/pictures.h"
#include "read_file.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace lw::app {
namespace {

namespace fs = std::filesystem;

// Drives the layout commands through a real dispatcher and job pool, with the compile step
// replaced by an Engine that counts its passes and can hold them at a gate. A test makes a book
// with make_book, sends commands with run, or with start when it must go on while a layout is
// held, and compares the reply text, the files on disk or the engine's counters. Replies arrive
// through a promise, so a layout may finish on a pool thread while the test thread asks for
// status, previews or an export. Once the gate is closed it has to be opened before anything waits
// for a layout's reply.
constexpr const char* kNotReady = "err: The pages aren't ready yet. Give it a moment and try again.";

using test_files::read_file;

// A pass compile of `pages` pages of 6 × 9 in, each with a line of text.
layout::PassResult standin_document(int pages) {
  // The page size matches the 6 × 9 in trim that the summary test expects for the default
  // settings.
  std::string main = "#set page(width: 6in, height: 9in)\n";
  for (int i = 1; i <= pages; ++i) {
    // No break goes before the first page, so 3 pages take 2 breaks and no blank page leads the
    // document.
    if (i > 1) main += "#pagebreak()\n";
    main += "Page " + std::to_string(i) + " of the stand-in.\n";
  }
  // Both shared texts are empty JSON objects because the source built above reads no data.
  layout::BookWorld world(main, layout::shared_text("{}"), layout::shared_text("{}"), {});
  return layout::compile_in_world(world);
}

// The stand-in's controls: the page count, a gate that holds each pass while
// closed, and the passes under way.
struct Engine {
  // Guards every field below. Tests read the counters without it only once the replies they waited
  // for have come.
  std::mutex mutex;
  // Shared by passes waiting for the gate and by tests waiting for passes, so each change wakes
  // all waiters and each one checks its own condition.
  std::condition_variable changed;
  int pages = 2;
  bool open = true;
  int waiting = 0;   // passes held at the gate
  int running = 0;   // passes being compiled now
  // The highest value `running` has reached; 1 means no two passes ever overlapped.
  int most_running = 0;
  // Counted when a pass gets through the gate, not when it arrives there.
  int compiles = 0;

  // Holds the pass at the gate, then takes the page count and compiles without the mutex.
  // Compiling under the mutex would keep passes apart by itself, and `most_running` could never
  // show an overlap.
  layout::PassResult compile() {
    int n = 0;
    {
      std::unique_lock lock(mutex);
      // Raised even when the gate is open, then announced, so that await_waiting sees the pass
      // before it blocks.
      ++waiting;
      changed.notify_all();
      changed.wait(lock, [&] { return open; });
      --waiting;
      ++running;
      ++compiles;
      most_running = std::max(most_running, running);
      // Read after the gate, so a set_pages call made while the pass is held still decides its
      // page count.
      n = pages;
    }
    layout::PassResult result = standin_document(n);
    // The first lock ended with its block, so taking the mutex again here cannot deadlock.
    std::lock_guard lock(mutex);
    --running;
    return result;
  }
  void close_gate() {
    std::lock_guard lock(mutex);
    open = false;
  }
  void open_gate() {
    std::lock_guard lock(mutex);
    open = true;
    // All held passes have to wake, and a single notify could go to a thread in await_waiting
    // instead.
    changed.notify_all();
  }
  // Until `n` passes are held at the closed gate.
  void await_waiting(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waiting >= n; });
  }
  void set_pages(int n) {
    std::lock_guard lock(mutex);
    pages = n;
  }
};

struct BookLayout : ::testing::Test {
  support::TempFolder dir;
  KnownFolders folders;
  AppState state;
  Engine engine;
  // The picture hook counts under this lock because it can be called from a layout job's thread.
  std::mutex reads_mutex;
  std::map<std::string, int> picture_reads;
  // Declared last: its threads end before the rest goes.
  std::unique_ptr<JobPool> jobs = std::make_unique<JobPool>(4);
  // Takes the pool by reference, so the constructor builds it once `jobs` exists.
  std::unique_ptr<Dispatcher> dispatcher;

  BookLayout() {
    folders.books = dir.path() / "books";
    dispatcher = std::make_unique<Dispatcher>(state, folders, *jobs);
    register_book_commands(*dispatcher);
    register_binder_commands(*dispatcher);
    register_chapter_commands(*dispatcher);
    register_picture_commands(*dispatcher);
    LayoutHooks hooks;
    // The JSON passed in is ignored: the page count comes from the engine alone, whatever the book
    // or settings say.
    hooks.compile = [this](const json::Value&) { return engine.compile(); };
    hooks.read_picture = [this](const fs::path& folder, std::string_view name) {
      {
        // Held only for the count, so reading the file doesn't block other reads. Counting comes
        // first, so a read that fails is counted as well.
        std::lock_guard lock(reads_mutex);
        ++picture_reads[std::string(name)];
      }
      return store::read_picture_file(folder, name);
    };
    register_book_layout_commands(*dispatcher, std::move(hooks));
  }
  ~BookLayout() override {
    // A pass still held at the gate would keep its pool thread from ending, and the reset below
    // would wait for it without end.
    engine.open_gate();
    // Members are destroyed in reverse order, which would take the dispatcher away before the
    // pool. Ending the pool here lets running jobs finish while everything they use still exists.
    jobs.reset();
  }

  // Starts a command; its reply as "ok: <json>" or "err: <sentence>".
  std::future<std::string> start(const std::string& cmd,
                                 nlohmann::json args = nlohmann::json::object(),
                                 std::optional<std::string> body = std::nullopt) {
    // Shared, so that the callback can be copied and the promise lives on after this function
    // returns, until a late reply sets it.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    dispatcher->dispatch(
        Request{cmd, json::Held(std::move(args)), std::move(body)}, [promise](const Reply& r) {
          // A promise takes one value: a second reply to the same command would throw here.
          promise->set_value(r.ok() ? "ok: " + r.value() : "err: " + r.error().sentence);
        });
    return future;
  }
  std::string run(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                  std::optional<std::string> body = std::nullopt) {
    // Blocks until the reply comes. A layout sent this way while the gate is closed never returns;
    // use start for that.
    return start(cmd, std::move(args), std::move(body)).get();
  }
  nlohmann::json run_ok(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                        std::optional<std::string> body = std::nullopt) {
    std::string out = run(cmd, std::move(args), std::move(body));
    EXPECT_EQ(out.rfind("ok: ", 0), 0u) << cmd << ": " << out;
    // A failed command is recorded by the EXPECT and gives null, since a function that returns a
    // value can't use ASSERT.
    if (out.rfind("ok: ", 0) != 0) return nullptr;
    return nlohmann::json::parse(out.substr(4));
  }

  // A book with one chapter of text; gives its folder.
  fs::path make_book(const std::string& title, const nlohmann::json& extra_nodes = {}) {
    // Creating a book also opens it, so the commands that follow act on this one.
    nlohmann::json created = run_ok("create_project", {{"title", title}, {"author", "Ana Ruiz"}});
    std::string unit = created["project"]["units"][0]["id"];
    // The sentence has six words, and the summary test expects `"words":6`; changing the text
    // changes that reply.
    nlohmann::json content = nlohmann::json::array(
        {{{"type", "paragraph"},
          {"content", {{{"type", "text"}, {"text", "The road ran white with salt."}}}}}});
    // The default `{}` is a null value rather than an array, so nothing is added then.
    if (extra_nodes.is_array())
      for (const auto& n : extra_nodes) content.push_back(n);
    run_ok("save_unit", {{"id", unit}, {"doc", {{"type", "doc"}, {"content", content}}}});
    return created["project"]["root"].get<std::string>();
  }
  std::string add_picture() {
    // The picture's bytes travel as the raw body, not in the arguments. The reply is the name of
    // the file under the book's `assets`.
    return run_ok(
        "add_picture", nlohmann::json::object(),
        read_file(fs::path(support::source_dir("/examples")) / "the-salt-road" / "lighthouse.png"));
  }
  static nlohmann::json image(const std::string& src) {
    return {{"type", "image"}, {"attrs", {{"src", src}}}};
  }
  static nlohmann::json settings(nlohmann::json changes = nlohmann::json::object()) {
    // Starting from an object means that no changes are sent as `{}` and not as null.
    nlohmann::json s = nlohmann::json::object();
    for (auto& [k, v] : changes.items()) s[k] = v;
    return {{"settings", s}};
  }
};

// layoutMs varies from run to run.
std::string without_time(std::string reply) {
  // Replaced by hand: GCC 12's -O1 AddressSanitizer build warns inside
  // std::regex's own code.
  const std::string key = "\"layoutMs\":";
  // Sets each run of digits after the key to 0, so `"layoutMs":137` becomes `"layoutMs":0`. Each
  // search starts after the key just handled, so the loop moves on even when no digits follow.
  for (std::size_t at = reply.find(key); at != std::string::npos; at = reply.find(key, at)) {
    at += key.size();
    std::size_t end = at;
    while (end < reply.size() && reply[end] >= '0' && reply[end] <= '9') ++end;
    if (end > at) reply.replace(at, end - at, "0");
  }
  return reply;
}

// Compared as whole text, which also fixes the order of the keys and that the idle ones are null,
// not left out.
constexpr const char* kIdle =
    R"(ok: {"running":false,"phase":null,"pass":null,"insideIn":null,"pages":null,"elapsedMs":null})";

// The answer for an index past the last page; a negative index is refused earlier, as an argument
// error.
constexpr const char* kNoSuchPage = "err: That page isn't part of the book.";

// With no book open, export and preview say the pages aren't ready, while layout_book asks for a
// book.
TEST_F(BookLayout, NothingIsReadyBeforeTheFirstLayout) {
  EXPECT_EQ(run("export_pdf"), kNotReady);
  EXPECT_EQ(run("render_page", {{"index", 0}}), kNotReady);
  EXPECT_EQ(run("layout_status"), kIdle);
  EXPECT_EQ(run("layout_book", settings()), "err: No book is open. Create or open a book first.");
  make_book("The Salt Road");
  EXPECT_EQ(run("export_pdf"), kNotReady);
  // Only the start is compared, leaving the wording after it free.
  EXPECT_EQ(run("layout_book", {{"settings", 3}}).rfind("err: invalid args `settings` for command `layout_book`: ", 0), 0u);
  EXPECT_EQ(run("layout_book"),
            "err: invalid args `settings` for command `layout_book`: missing required key settings");
  // None of the refused calls got as far as a compile.
  EXPECT_EQ(engine.compiles, 0);
}

// The inside margin is the printer's 0.375 in plus 0.25 in, so 0.625. Two pages are under the
// minimum of 24, which gives a check of level `error`, yet the command itself still answers ok.
TEST_F(BookLayout, AnswersTheSummaryWithItsKeysInDeclaredOrder) {
  make_book("The Salt Road");
  const std::string reply = without_time(run("layout_book", settings()));
  // The stand-in's two pages for a six-word book at 6 × 9 in.
  EXPECT_EQ(reply,
            R"(ok: {"profileId":"kdp-paperback","profileName":"Amazon KDP paperback",)"
            R"("trimW":6.0,"trimH":9.0,"pages":2,"words":6,)"
            R"("margins":{"top":0.8,"bottom":0.8,"inside":0.625,"outside":0.6},)"
            R"("marginNote":"The inside margin is 0.625 in. Amazon KDP paperback asks for at )"
            R"(least 0.375 in next to the binding, and we add 0.25 in so words don't disappear )"
            R"(into it.","checks":[{"id":"page-size","level":"ok","title":"Every page is the )"
            R"(right size","detail":"All 2 pages are exactly 6 in × 9 in."},{"id":"fonts",)"
            R"("level":"ok","title":"Every font is embedded","detail":"The fonts are stored )"
            R"(inside the PDF, so it prints the same everywhere."},{"id":"margins","level":"ok",)"
            R"("title":"Margins meet Amazon KDP paperback's rules","detail":"Inside 0.625 in, )"
            R"(outside 0.6 in, top 0.8 in, bottom 0.8 in."},{"id":"page-count","level":"error",)"
            R"("title":"The book is too short for this printer","detail":"Amazon KDP paperback )"
            R"(needs at least 24 pages and this book has 2."}],"passes":1,"layoutMs":0,)"
            R"("sourceUrl":"https://kdp.amazon.com/en_US/help/topic/GVBQ3CMEQW3W2VL6",)"
            R"("sourceVerified":true,"checkedOn":"2026-10-08"})");
  EXPECT_EQ(run("layout_status"), kIdle);
}

TEST_F(BookLayout, PreviewsEachPageOfTheLaidOutBook) {
  make_book("The Salt Road");
  run_ok("layout_book", settings());
  for (int index : {0, 1}) {
    // The SVG comes as a JSON string, hence the quote before `<svg` and the one at the end.
    const std::string svg = run("render_page", {{"index", index}});
    EXPECT_EQ(svg.rfind("ok: \"<svg", 0), 0u) << svg.substr(0, 200);
    EXPECT_EQ(svg.back(), '"');
  }
  // Indexes start at 0, so 2 is the first one past a two-page book.
  EXPECT_EQ(run("render_page", {{"index", 2}}), kNoSuchPage);
  EXPECT_EQ(run("render_page", {{"index", -1}}).rfind("err: invalid args `index` for command `render_page`: ", 0), 0u);
}

TEST_F(BookLayout, StoresTheResolvedSettingsOnlyWhenTheyChange) {
  fs::path book = make_book("The Salt Road");
  // A size of 30 is over the limit and is stored as 14.0, the resolved value.
  run_ok("layout_book", settings({{"fontSize", 30}}));
  const std::string stored = read_file(book / "project.json");
  EXPECT_NE(stored.find(R"("fontSize": 14.0)"), std::string::npos) << stored;
  const auto written = fs::last_write_time(book / "project.json");
  // The same settings again, as sent and as resolved: the file stays as it was.
  run_ok("layout_book", settings({{"fontSize", 30}}));
  run_ok("layout_book", settings({{"fontSize", 14}}));
  EXPECT_EQ(read_file(book / "project.json"), stored);
  // Equal text can't show whether the file was rewritten with the same bytes; the write time can.
  EXPECT_EQ(fs::last_write_time(book / "project.json"), written);
  // Stored even by a layout that then fails.
  EXPECT_EQ(run("layout_book", settings({{"profile", "ebook-epub3"}})),
            "err: An ebook has no fixed pages to lay out.");
  EXPECT_NE(read_file(book / "project.json").find(R"("profile": "ebook-epub3")"),
            std::string::npos);
}

// The kept picture is used three times, once inside a blockquote, but may be read just once for
// the whole layout.
TEST_F(BookLayout, ReadsEachPictureOnceAndLaysOutWithoutAMissingOne) {
  fs::path book = make_book("Placeholder");
  const std::string kept = add_picture();
  const std::string gone = add_picture();
  // The same bytes added twice have to get two names, or removing one file below would remove
  // both.
  ASSERT_NE(kept, gone);
  fs::remove(book / "assets" / gone);
  nlohmann::json nested = {{"type", "blockquote"}, {"content", {image(kept), image(gone)}}};
  nlohmann::json created = run_ok("add_unit", {{"title", "Two"}});
  run_ok("save_unit",
         {{"id", created["id"]},
          {"doc", {{"type", "doc"}, {"content", {image(kept), nested, image(kept)}}}}});
  const nlohmann::json summary = run_ok("layout_book", settings());
  // The deleted picture also counts 1, as the hook counts before it tries to read.
  EXPECT_EQ(picture_reads, (std::map<std::string, int>{{gone, 1}, {kept, 1}}));
  bool missing_reported = false;
  for (const auto& check : summary["checks"])
    missing_reported = missing_reported || check["id"] == "pictures-missing";
  EXPECT_TRUE(missing_reported) << summary.dump();
}

TEST_F(BookLayout, AFailedLayoutKeepsThePreviousPages) {
  make_book("The Salt Road");
  run_ok("layout_book", settings());
  EXPECT_EQ(run("layout_book", settings({{"profile", "ebook-epub3"}})),
            "err: An ebook has no fixed pages to lay out.");
  // The name still says kdp-paperback: it follows the pages that were laid out, not the ebook
  // profile sent since.
  nlohmann::json exported = run_ok("export_pdf");
  EXPECT_EQ(exported["fileName"], "the-salt-road-kdp-paperback-6x9.pdf");
  EXPECT_EQ(exported["pages"], 2);
}

TEST_F(BookLayout, ExportsThePdfUnderTheTitleProfileAndTrim) {
  fs::path book = make_book("The Salt Road");
  run_ok("layout_book", settings());
  const fs::path exports = book / "exports";
  const std::string first = run("export_pdf");
  const fs::path pdf = exports / "the-salt-road-kdp-paperback-6x9.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << first;
  const std::string bytes = read_file(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // The reported size is checked against the file really on disk, and the key order against the
  // whole reply.
  EXPECT_EQ(first, "ok: {\"fileName\":\"the-salt-road-kdp-paperback-6x9.pdf\",\"folder\":\"" +
                       exports.string() + "\",\"bytes\":" + std::to_string(bytes.size()) +
                       ",\"pages\":2}");
  EXPECT_EQ(*state.last_export.lock(), std::optional<fs::path>(pdf));

  // Again: the same name, the file replaced, no temporaries left.
  fs::resize_file(pdf, 3);
  EXPECT_EQ(run("export_pdf"), first);
  EXPECT_EQ(read_file(pdf), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(exports), fs::directory_iterator()), 1);

  // A new title names the next export without a new layout; a custom trim
  // is written in its exact sizes.
  run_ok("rename_book", {{"title", "Salt & Sea"}});
  // The `&` and the spaces around it become a single hyphen.
  EXPECT_EQ(run_ok("export_pdf")["fileName"], "salt-sea-kdp-paperback-6x9.pdf");
  run_ok("layout_book",
         settings({{"profile", "custom"}, {"customTrim", {{"w", 5.5}, {"h", 8.25}}}}));
  EXPECT_EQ(run_ok("export_pdf")["fileName"], "salt-sea-custom-5.5x8.25.pdf");
}

TEST_F(BookLayout, ThePagesBelongToTheBookTheyWereMadeFor) {
  make_book("Book A");
  run_ok("layout_book", settings());
  // Creating the second book opens it, and the first book's pages may not be served under it.
  fs::path b = make_book("Book B");
  EXPECT_EQ(run("export_pdf"), kNotReady);
  EXPECT_EQ(run("render_page", {{"index", 0}}), kNotReady);
  // A refused export doesn't even make the folder.
  EXPECT_FALSE(fs::exists(b / "exports"));

  // A layout of B still running when A opens again caches nothing.
  engine.close_gate();
  auto running = start("layout_book", settings());
  // Waits until the layout is really under way for book B; otherwise book A could be open before
  // it began.
  engine.await_waiting(1);
  run_ok("open_project", {{"path", (dir.path() / "books" / "book-a.lwstudio").string()}});
  engine.open_gate();
  // The finished layout finds another book open, so it is dropped and its caller gets the
  // not-ready sentence.
  EXPECT_EQ(running.get(), kNotReady);
  // Book A's own earlier pages are gone too: opening it again needs a new layout.
  EXPECT_EQ(run("export_pdf"), kNotReady);
  run_ok("close_project");
  EXPECT_EQ(run("export_pdf"), kNotReady);
}

TEST_F(BookLayout, PreviewsAndExportsDuringALayoutUseThePreviousBook) {
  make_book("The Salt Road");
  run_ok("layout_book", settings());  // two pages
  // A different page count tells the new book from the previous one in every reply below.
  engine.set_pages(3);
  engine.close_gate();
  auto first = start("layout_book", settings());
  auto second = start("layout_book", settings({{"fontSize", 12}}));
  // Waits for one pass, not two: the second layout can't reach the gate while the first is
  // compiling, so waiting for 2 would hang.
  engine.await_waiting(1);

  nlohmann::json status = nlohmann::json::parse(run("layout_status").substr(4));
  EXPECT_EQ(status["running"], true);
  EXPECT_EQ(status["phase"], "pass");
  EXPECT_GE(status["pass"].get<int>(), 1);
  // The first pass is still held, so there is no page count to report yet.
  EXPECT_EQ(status["pages"], nullptr);
  EXPECT_TRUE(status["insideIn"].is_number_float());
  EXPECT_EQ(run_ok("export_pdf")["pages"], 2);
  // Index 2 exists only in the three-page book that isn't finished; the same call succeeds once
  // the gate has opened.
  EXPECT_EQ(run("render_page", {{"index", 2}}), kNoSuchPage);
  EXPECT_EQ(run("render_page", {{"index", 1}}).rfind("ok: ", 0), 0u);

  engine.open_gate();
  EXPECT_EQ(nlohmann::json::parse(first.get().substr(4))["pages"], 3);
  EXPECT_EQ(nlohmann::json::parse(second.get().substr(4))["pages"], 3);
  EXPECT_EQ(engine.most_running, 1);  // the engine lock serialised the two
  EXPECT_EQ(run_ok("export_pdf")["pages"], 3);
  EXPECT_EQ(run("render_page", {{"index", 2}}).rfind("ok: ", 0), 0u);
  EXPECT_EQ(run("layout_status"), kIdle);
}

}  // namespace
}  // namespace lw::app
