// layout_book, layout_status, render_page and export_pdf: the open book laid
// out on a blocking job under the engine lock and kept for the previews and
// the print PDF, with the progress of a running layout for the front end to
// poll.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/exports.h"
#include "app/format_store.h"
#include "app/json_text.h"
#include "app/layout_hooks.h"
#include "app/log.h"
#include "lw-json/record.h"
#include "lw-layout/build_book.h"
#include "lw-layout/format_settings_json.h"
#include "lw-layout/pdf_bytes.h"
#include "lw-store/book_order.h"
#include "lw-store/pictures.h"
#include "lw-store/slugify.h"
#include "lw-store/write_atomic.h"
#include "orvel-svg/render.h"

namespace lw::app {
namespace {

namespace fs = std::filesystem;
using json::field;
using layout::LayoutSummary;

constexpr std::string_view kLayoutStopped =
    "The page layout stopped unexpectedly. Your writing is safe; please try again.";
constexpr std::string_view kNoSuchPage = "That page isn't part of the book.";
constexpr std::string_view kPdfNotMade =
    "The PDF couldn't be made. Your writing is safe. Try again, or pick a different font.";
constexpr std::string_view kPdfStopped =
    "The PDF stopped unexpectedly. Your writing is safe; please try again.";

// ---- the summary as the front end reads it ----

constexpr json::Field<layout::PageMargins> kMarginFields[] = {
    field<&layout::PageMargins::top>("top"),
    field<&layout::PageMargins::bottom>("bottom"),
    field<&layout::PageMargins::inside>("inside"),
    field<&layout::PageMargins::outside>("outside"),
};
constexpr json::Record<layout::PageMargins> kMargins{kMarginFields};

constexpr json::Field<layout::CheckItem> kCheckFields[] = {
    field<&layout::CheckItem::id>("id"),
    field<&layout::CheckItem::level>("level"),
    field<&layout::CheckItem::title>("title"),
    field<&layout::CheckItem::detail>("detail"),
};
constexpr json::Record<layout::CheckItem> kCheck{kCheckFields};

// Only ever written, in the declared order (not sorted).
constexpr json::Field<LayoutSummary> kSummaryFields[] = {
    field<&LayoutSummary::profile_id>("profileId"),
    field<&LayoutSummary::profile_name>("profileName"),
    field<&LayoutSummary::trim_w>("trimW"),
    field<&LayoutSummary::trim_h>("trimH"),
    field<&LayoutSummary::pages>("pages"),
    field<&LayoutSummary::words>("words"),
    field<&LayoutSummary::margins, &kMargins>("margins"),
    field<&LayoutSummary::margin_note>("marginNote"),
    field<&LayoutSummary::checks, &kCheck>("checks"),
    field<&LayoutSummary::passes>("passes"),
    field<&LayoutSummary::layout_ms>("layoutMs"),
    field<&LayoutSummary::source_url>("sourceUrl"),
    field<&LayoutSummary::source_verified>("sourceVerified"),
    field<&LayoutSummary::checked_on>("checkedOn"),
};
constexpr json::Record<LayoutSummary> kSummary{kSummaryFields};

std::string summary_json(const LayoutSummary& summary) {
  return json::write_compact(json::write_record(summary, kSummary));
}

// ---- gathering the book ----

// Appends, depth first in document order, the "src" of every image node.
void collect_picture_srcs(const json::Value& node, std::vector<std::string>& srcs) {
  if (!node.is_object()) return;
  auto type = node.find("type");
  if (type != node.end() && type->is_string() && *type == "image") {
    auto attrs = node.find("attrs");
    if (attrs != node.end() && attrs->is_object()) {
      auto src = attrs->find("src");
      if (src != attrs->end() && src->is_string()) srcs.push_back(src->get<std::string>());
    }
  }
  auto content = node.find("content");
  if (content == node.end() || !content->is_array()) return;
  for (const json::Value& child : *content) collect_picture_srcs(child, srcs);
}

// What a layout job owns: the book as read under its lock, and the
// generation of the open book it was read from.
struct LayoutInput {
  layout::BookInput book;
  layout::FormatSettings settings;
  std::uint64_t generation = 0;
};

support::Result<LayoutInput, Failure> read_layout_input(AppState& state,
                                                        layout::FormatSettings settings,
                                                        const LayoutHooks& hooks) {
  return with_open_book(state, [&](store::OpenBook& book) -> support::Result<LayoutInput, Failure> {
    // Saved by every request, even one whose layout fails later.
    LW_TRY_VOID(store_format_settings(book, settings));
    LW_TRY(auto units, from_store(store::flatten_binder(book)));
    LayoutInput input;
    input.generation = state.book_generation.load();
    std::vector<std::string> names;
    for (const store::FlatUnit& unit : units) collect_picture_srcs(*unit.doc, names);
    // A picture that cannot be read is left out without a word: the book
    // data and the checks report it as missing.
    std::set<std::string, std::less<>> tried;
    for (const std::string& name : names) {
      if (!tried.insert(name).second) continue;
      auto bytes = hooks.read_picture ? hooks.read_picture(book.folder, name)
                                      : store::read_picture_file(book.folder, name);
      if (bytes.ok() && !bytes.value().empty())
        input.book.pictures.emplace(name, std::move(bytes).value());
    }
    input.book.units = std::move(units);
    input.book.title = book.project.meta.title;
    input.book.author = book.project.meta.author;
    input.book.year = current_year();
    input.settings = std::move(settings);
    return input;
  });
}

// ---- the layout job ----

// Makes the run's progress visible to layout_status while it lives.
class ProgressShown {
 public:
  ProgressShown(AppState& state, std::shared_ptr<const layout::LayoutProgress> progress)
      : state_(state) {
    auto guard = state_.layout_progress.lock();
    if (!guard.broken()) *guard = std::move(progress);
  }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;
  ~ProgressShown() {
    auto guard = state_.layout_progress.lock();
    if (!guard.broken()) guard->reset();
  }

 private:
  AppState& state_;
};

support::Result<layout::LaidOutBook, std::string> run_layout(AppState& state,
                                                             const LayoutInput& input,
                                                             const layout::PassCompiler& compile) {
  // A lock broken by an earlier failed layout guards no data: it is ignored.
  auto engine = state.engine.lock();
  auto progress = std::make_shared<layout::LayoutProgress>();
  ProgressShown shown(state, progress);
  // The engine lock goes on return, before the job drops its inputs.
  return layout::build_book(input.book, input.settings, progress.get(), compile);
}

// Installs a new layout unless the open book changed while it ran.
Reply install_layout(AppState& state, layout::LaidOutBook laid_out, std::uint64_t generation) {
  std::string answer = summary_json(laid_out.summary);
  auto shared = std::make_shared<const layout::LaidOutBook>(std::move(laid_out));
  auto guard = state.layout_cache.lock();
  if (guard.broken()) return reply_error(Failure(std::string(kPleaseRestart)));
  // Checked under the cache lock: a book replaced before this point has its
  // cache emptied after it, so the old book's pages never stay cached.
  if (state.book_generation.load() != generation)
    return reply_error(Failure(std::string(kPagesNotReady)));
  *guard = CachedLayout{std::move(shared), generation};
  return answer;
}

support::Result<Job, Failure> layout_book(CommandContext& c, const LayoutHooks& hooks) {
  LW_TRY(json::Value raw, c.args.value("settings"));
  auto read = layout::format_settings_from_json(raw);
  if (!read.ok()) return support::err(c.args.error("settings", read.error()));
  layout::FormatSettings settings = std::move(read).value();
  layout::resolve_settings(settings);
  LW_TRY(LayoutInput input, read_layout_input(c.state, std::move(settings), hooks));
  auto owned = std::make_shared<const LayoutInput>(std::move(input));
  AppState& state = c.state;
  return Job{[&state, owned, compile = hooks.compile]() -> Reply {
               auto laid_out = run_layout(state, *owned, compile);
               if (!laid_out) return reply_error(Failure(std::move(laid_out).error()));
               return install_layout(state, std::move(laid_out).value(), owned->generation);
             },
             std::string(kLayoutStopped)};
}

// ---- progress ----

std::string_view phase_name(layout::LayoutProgress::Phase phase) {
  switch (phase) {
    case layout::LayoutProgress::Phase::data:
      return "data";
    case layout::LayoutProgress::Phase::pass:
      return "pass";
    case layout::LayoutProgress::Phase::checks:
      return "checks";
    case layout::LayoutProgress::Phase::done:
      return "done";
  }
  return "data";
}

std::int64_t elapsed_ms_since(std::int64_t started_ns) {
  if (started_ns == 0) return 0;
  const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::int64_t elapsed = now - started_ns;
  return elapsed > 0 ? elapsed / 1'000'000 : 0;
}

// {"running","phase","pass","insideIn","pages","elapsedMs"}: null (and
// running false) while no layout runs; pass and insideIn null until the
// first pass starts, pages until one has finished.
Reply layout_status(CommandContext& c) {
  std::shared_ptr<const layout::LayoutProgress> progress;
  {
    auto guard = c.state.layout_progress.lock();
    if (guard.broken()) return reply_error(Failure(std::string(kPleaseRestart)));
    progress = *guard;
  }
  json::Ordered out = json::Ordered::object();
  out["running"] = progress != nullptr;
  out["phase"] = nullptr;
  out["pass"] = nullptr;
  out["insideIn"] = nullptr;
  out["pages"] = nullptr;
  out["elapsedMs"] = nullptr;
  if (progress) {
    constexpr auto relaxed = std::memory_order_relaxed;
    out["phase"] = phase_name(progress->phase.load(relaxed));
    if (std::uint32_t pass = progress->pass.load(relaxed); pass > 0) {
      out["pass"] = pass;
      out["insideIn"] = progress->inside.load(relaxed);
    }
    if (std::uint32_t pages = progress->last_pages.load(relaxed); pages > 0) out["pages"] = pages;
    out["elapsedMs"] = elapsed_ms_since(progress->started_ns.load(relaxed));
  }
  return json::write_compact(out);
}

// ---- previews ----

// The page at `index` of the cached book as SVG text; the job owns the book
// it started with, whatever layout replaces it meanwhile.
support::Result<Job, Failure> render_page(CommandContext& c) {
  LW_TRY(std::uint64_t index, c.args.u64("index"));
  LW_TRY(CachedLayout cached, cached_layout(c.state));
  return Job{[laid_out = std::move(cached.book), index]() -> Reply {
               const orvel::library::PagedDocument& document = laid_out->document;
               if (index >= document.page_count())
                 return reply_error(Failure(std::string(kNoSuchPage)));
               return json_string(orvel::svg::render_svg_page((*document.pages)[index]));
             },
             std::string(kNoSuchPage)};
}

// ---- the print PDF ----

// A trim size in the shortest plain form: 6 → "6", 5.5 → "5.5".
std::string plain_size(double inches) {
  std::string text = json::format_float(inches);
  if (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::string interior_file_name(std::string_view title, const LayoutSummary& summary) {
  return store::slugify(title) + "-" + summary.profile_id + "-" + plain_size(summary.trim_w) + "x" +
         plain_size(summary.trim_h) + ".pdf";
}

struct PdfTarget {
  fs::path folder;
  fs::path file;
  std::string name;
};

// The PDF's byte count, or the sentence (the cause in the failure's log).
support::Result<std::uint64_t, Failure> write_interior_pdf(const layout::LaidOutBook& book,
                                                           const PdfTarget& target) {
  auto bytes = layout::export_pdf_bytes(book.document);
  if (!bytes) return support::err(Failure(std::string(kPdfNotMade), "pdf failed: " + bytes.error()));
  std::error_code ec;
  fs::create_directories(target.folder, ec);
  if (ec)
    return support::err(store_failure(store::store_io_error("creating the exports folder", ec)));
  if (auto w = store::write_atomic(target.file, bytes.value()); !w.ok())
    return support::err(store_failure(store::store_io_error("saving the PDF", w.error())));
  return static_cast<std::uint64_t>(bytes.value().size());
}

support::Result<Job, Failure> export_pdf(CommandContext& c) {
  LW_TRY(CachedLayout cached, cached_layout(c.state));
  struct Book {
    fs::path folder;
    std::string title;
  };
  LW_TRY(Book book,
         with_open_book(c.state, [&](store::OpenBook& b) -> support::Result<Book, Failure> {
           // Pages of a book no longer open are not this book's.
           if (c.state.book_generation.load() != cached.generation)
             return support::err(Failure(std::string(kPagesNotReady)));
           return Book{b.folder, b.project.meta.title};
         }));
  const LayoutSummary& summary = cached.book->summary;
  PdfTarget target;
  target.folder = book.folder / "exports";
  target.name = interior_file_name(book.title, summary);
  target.file = target.folder / target.name;
  const std::uint32_t pages = summary.pages;
  AppState& state = c.state;
  return Job{[&state, laid_out = std::move(cached.book), target = std::move(target),
              pages]() -> Reply {
               LW_TRY(std::uint64_t bytes, write_interior_pdf(*laid_out, target));
               {
                 auto last = state.last_export.lock();
                 if (last.broken()) return reply_error(Failure(std::string(kPleaseRestart)));
                 *last = target.file;
               }
               return export_result_json({target.name, target.folder.string(), bytes, pages});
             },
             std::string(kPdfStopped)};
}

}  // namespace

void register_book_layout_commands(Dispatcher& dispatcher, LayoutHooks hooks) {
  auto shared = std::make_shared<const LayoutHooks>(std::move(hooks));
  dispatcher.add_async("layout_book",
                       [shared](CommandContext& c) { return layout_book(c, *shared); });
  dispatcher.add("layout_status", layout_status);
  dispatcher.add_async("render_page", render_page);
  dispatcher.add_async("export_pdf", export_pdf);
}

void register_book_layout_commands(Dispatcher& dispatcher) {
  register_book_layout_commands(dispatcher, LayoutHooks{});
}

}  // namespace lw::app
