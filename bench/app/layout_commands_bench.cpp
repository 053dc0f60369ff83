// render_page and export_pdf as the front end calls them: through the
// dispatcher, on the generated novel saved as a real book in a temporary
// folder and laid out once by layout_book with the default settings. The
// replies are the JSON text the bridge sends, so render_page's figure
// includes escaping the SVG; export_pdf's includes writing the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "../lw-layout/generated_novel.h"
#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/job_pool.h"
#include "app/platform.h"
#include "lw-json/json.h"
#include "support/temp_folder.h"

namespace {

namespace app = lw::app;

class LaidOutNovel {
 public:
  LaidOutNovel() {
    folders_.books = dir_.path() / "books";
    dispatcher_ = std::make_unique<app::Dispatcher>(state_, folders_, *jobs_);
    app::register_book_commands(*dispatcher_);
    app::register_binder_commands(*dispatcher_);
    app::register_chapter_commands(*dispatcher_);
    app::register_book_layout_commands(*dispatcher_);

    const lw::layout::BookInput novel = lw::bench::novel(0);
    nlohmann::json created =
        ok("create_project", {{"title", novel.title}, {"author", novel.author}});
    std::string unit = created["project"]["units"][0]["id"];
    for (std::size_t i = 0; i < novel.units.size(); ++i) {
      if (i > 0) unit = ok("add_unit", {{"title", novel.units[i].title}})["id"];
      ok("save_unit",
         {{"id", unit},
          {"doc", nlohmann::json::parse(lw::json::write_compact(*novel.units[i].doc))}});
    }
    pages_ = ok("layout_book", {{"settings", nlohmann::json::object()}})["pages"];
  }
  ~LaidOutNovel() { jobs_.reset(); }

  // The reply's JSON text, or "error: " and the sentence.
  std::string call(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<std::string>>();
    auto future = promise->get_future();
    dispatcher_->dispatch(app::Request{command, lw::json::Held(std::move(args)), std::nullopt},
                          [promise](const app::Reply& r) {
                            promise->set_value(r.ok() ? r.value() : "error: " + r.error().sentence);
                          });
    return future.get();
  }
  int pages() const { return pages_; }

 private:
  nlohmann::json ok(const std::string& command, nlohmann::json args) {
    const std::string reply = call(command, std::move(args));
    if (reply.rfind("error: ", 0) == 0) {
      std::fprintf(stderr, "%s: %s\n", command.c_str(), reply.c_str());
      std::abort();
    }
    return nlohmann::json::parse(reply);
  }

  support::TempFolder dir_;
  app::KnownFolders folders_;
  app::AppState state_;
  // Reset first by the destructor: its threads end before the rest goes.
  std::unique_ptr<app::JobPool> jobs_ = std::make_unique<app::JobPool>(4);
  std::unique_ptr<app::Dispatcher> dispatcher_;
  int pages_ = 0;
};

LaidOutNovel& novel() {
  static LaidOutNovel laid_out;
  return laid_out;
}

// A page of running text from the middle of the book.
void BM_render_page(benchmark::State& state) {
  LaidOutNovel& book = novel();
  const int index = book.pages() / 2;
  std::size_t bytes = 0;
  for (auto _ : state) bytes = book.call("render_page", {{"index", index}}).size();
  state.counters["pages"] = book.pages();
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_render_page)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_export_pdf(benchmark::State& state) {
  LaidOutNovel& book = novel();
  for (auto _ : state) benchmark::DoNotOptimize(book.call("export_pdf"));
  state.counters["pages"] = book.pages();
}
BENCHMARK(BM_export_pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
