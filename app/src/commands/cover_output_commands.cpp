// cover_svg and cover_make_pdf: the stored cover design turned into one
// sheet under the book's lock (design, geometry, pictures, the lines the
// designer shows), then compiled on a blocking job into the cover preview
// or the print-ready cover PDF.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/exports.h"
#include "app/json_text.h"
#include "lw-json/json.h"
#include "lw-layout/cover_geometry.h"
#include "lw-layout/cover_output.h"
#include "lw-layout/pdf_bytes.h"
#include "lw-store/cover_design.h"
#include "lw-store/pictures.h"
#include "orvel-svg/render.h"

namespace lw::app {
namespace {

using Lines = std::map<std::string, std::vector<std::string>, std::less<>>;

// Turns the stored cover design into a drawn page or a PDF in two stages. The handler first checks
// the lines sent by the front end and, with the book open, gathers layers, measurements and
// picture bytes into one sheet. It then returns a job that compiles that sheet without going back
// to the book. Both commands share the first stage and differ in what their job does with the
// compiled document. Each job also carries a sentence of its own next to the work, apart from the
// one used when the drawing itself fails.
constexpr std::string_view kNoDesign =
    "There is no cover design yet. Choose File > Design the cover first.";
constexpr std::string_view kCoverEmpty = "The cover came out empty.";
constexpr std::string_view kSvgNotDrawn = "The cover couldn't be drawn. Your design is safe.";
constexpr std::string_view kSvgStopped = "The cover couldn't be drawn. Try again.";
constexpr std::string_view kCoverPdfNotMade =
    "The cover couldn't be made. Your design is safe. Check that every picture on it is still "
    "there.";
constexpr std::string_view kCoverPdfStopped = "The cover couldn't be made. Try again.";

// `lines`, strictly: an object whose every value is an array of strings.
support::Result<Lines, Failure> read_lines(CommandContext& c) {
  LW_TRY(json::Value raw, c.args.value("lines"));
  // Puts the place of the fault before the type message: `where` is empty for the argument as a
  // whole and names the layer id for anything inside it.
  auto wrong = [&](std::string where, const json::Value& found, std::string_view expected) {
    return support::err(c.args.error("lines", where + wrong_type(found, expected)));
  };
  if (!raw.is_object()) return wrong("", raw, "a map of lists of lines");
  Lines lines;
  for (const auto& [id, value] : raw.items()) {
    const std::string where = "`" + id + "`: ";
    if (!value.is_array()) return wrong(where, value, "a list of lines");
    std::vector<std::string> texts;
    for (const json::Value& line : value) {
      if (!line.is_string()) return wrong(where, line, "a string");
      texts.push_back(line.get<std::string>());
    }
    // An empty list is accepted and kept as an entry, which sheet_layer treats differently from an
    // id that is absent.
    lines.emplace(id, std::move(texts));
  }
  return lines;
}

// The stored text cut at every line feed, each piece as it is: "" gives one
// empty line, a final line feed a last empty one.
std::vector<std::string> cut_at_line_feeds(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    std::size_t feed = text.find('\n');
    // With no feed left, substr(0, npos) takes the whole rest, so the last piece is added before
    // the return. "a\nb\n" gives "a", "b" and "".
    lines.emplace_back(text.substr(0, feed));
    if (feed == std::string_view::npos) return lines;
    text.remove_prefix(feed + 1);
  }
}

// Copies a stored layer field by field into the layout's own layer type; only the text lines are
// worked out here. A new field that affects the drawing must be added here as well, or the sheet
// keeps its default.
layout::SheetLayer sheet_layer(const store::Layer& layer, const Lines& lines) {
  layout::SheetLayer out;
  out.kind = layer.type;
  out.font = layer.font;
  out.color = layer.color;
  out.align = layer.align;
  out.image = layer.image;
  out.fit = layer.fit;
  out.shape = layer.shape;
  out.fill = layer.fill;
  out.stroke = layer.stroke;
  out.x = layer.x;
  out.y = layer.y;
  out.w = layer.w;
  out.h = layer.h;
  out.rotation = layer.rotation;
  out.opacity = layer.opacity;
  out.hidden = layer.hidden;
  out.bold = layer.bold;
  out.italic = layer.italic;
  out.size_pt = layer.size_pt;
  out.line_height = layer.line_height;
  out.stroke_w = layer.stroke_w;
  auto entry = lines.find(layer.id);
  // Lines sent for this layer win over its stored text, even when the list is empty and so gives
  // no lines at all. The fallback cuts at line feeds only and does no wrapping, so a long
  // paragraph without a feed stays one line.
  out.lines = entry != lines.end() ? entry->second : cut_at_line_feeds(layer.text);
  return out;
}

// The sheet of the open book's design; called with the book's lock held.
support::Result<layout::CoverSheet, Failure> render_cover(const store::OpenBook& book,
                                                          const Lines& lines) {
  LW_TRY(auto design, from_store(store::load_cover_design(book)));
  // Loading can succeed and still find no design, which is a separate case from a store error.
  if (!design) return support::err(Failure(std::string(kNoDesign)));
  const store::CoverSettings& s = design->settings;
  // The geometry's refusals are sentences for the author: answered as they
  // are and not logged.
  auto geometry = layout::cover_geometry_core(
      layout::CoverInput{s.profile, s.trim_w, s.trim_h, s.pages, s.paper, s.spine_in});
  if (!geometry) return support::err(Failure(std::move(geometry).error()));

  layout::CoverSheet sheet;
  for (const store::Layer& layer : design->layers) {
    // A hidden picture is not read, so a missing file behind it can't stop the cover. The layer
    // itself still goes onto the sheet with its hidden flag set.
    if (layer.type == "picture" && !layer.hidden) {
      if (layer.image.empty())
        return support::err(Failure("The picture piece \u201c" + layer.name +
                                    "\u201d has no picture. Choose another picture or delete the "
                                    "piece."));
      auto bytes = store::read_picture_file(book.folder, layer.image);
      if (!bytes)
        return support::err(
            Failure("The picture for \u201c" + layer.name + "\u201d is missing from your book."));
      // Keyed by image name, so two layers showing the same picture share one entry; the second
      // read just replaces the first.
      sheet.pictures[layer.image] = std::move(bytes).value();
    }
    // Layers are added in the design's own order, and nothing later in this function rearranges
    // them.
    sheet.layers.push_back(sheet_layer(layer, lines));
  }
  sheet.title = book.project.meta.title;
  sheet.background = design->background;
  sheet.full_w = geometry->full_w;
  sheet.full_h = geometry->full_h;
  return sheet;
}

// The sheet is handed out as a shared pointer to const: the job's lambda holds a share, so the
// sheet outlives this handler, and copying the lambda doesn't copy the picture bytes.
support::Result<std::shared_ptr<const layout::CoverSheet>, Failure> read_sheet(CommandContext& c) {
  LW_TRY(Lines lines, read_lines(c));
  // The lines are already parsed at this point, so a malformed argument never takes the book's
  // lock.
  LW_TRY(layout::CoverSheet sheet,
         with_open_book(c.state, [&](store::OpenBook& book) { return render_cover(book, lines); }));
  return std::make_shared<const layout::CoverSheet>(std::move(sheet));
}

support::Result<Job, Failure> cover_svg(CommandContext& c) {
  LW_TRY(auto sheet, read_sheet(c));
  // The sheet is captured by value, as the local pointer is gone by the time the job runs. Errors
  // in the design or its pictures have already been answered by read_sheet and start no job.
  return Job{[sheet]() -> Reply {
               auto document = layout::compile_cover(*sheet);
               std::string why;
               if (!document) {
                 // Both failures give the author the same sentence; `why` goes only into the
                 // technical text for the log.
                 why = std::move(document).error();
               } else if (document->page_count() == 0) {
                 // The page count has to be tested before front() below, which is undefined on an
                 // empty list.
                 why = std::string(kCoverEmpty);
               } else {
                 return json_string(orvel::svg::render_svg_page(document->pages->front()));
               }
               return reply_error(Failure(std::string(kSvgNotDrawn), "cover svg failed: " + why));
             },
             std::string(kSvgStopped)};
}

support::Result<Job, Failure> cover_make_pdf(CommandContext& c) {
  LW_TRY(auto sheet, read_sheet(c));
  // The job refers to the state directly rather than through the command context, so it doesn't
  // depend on `c` living on. The state itself must outlive the job.
  AppState& state = c.state;
  return Job{[&state, sheet]() -> Reply {
               auto document = layout::compile_cover(*sheet);
               // A compile error is carried over into the same result type as an export error, so
               // the single check below covers both.
               auto bytes = document ? layout::export_pdf_bytes(*document)
                                     : support::Result<std::string, std::string>(
                                           support::err(std::move(document).error()));
               if (!bytes)
                 return reply_error(Failure(std::string(kCoverPdfNotMade),
                                            "cover pdf failed: " + std::move(bytes).error()));
               return export_reply(write_export_file(state, *bytes, "cover", "cover.pdf"));
             },
             std::string(kCoverPdfStopped)};
}

}  // namespace

// These handlers return a Job instead of a Reply, hence add_async.
void register_cover_output_commands(Dispatcher& dispatcher) {
  dispatcher.add_async("cover_svg", cover_svg);
  dispatcher.add_async("cover_make_pdf", cover_make_pdf);
}

}  // namespace lw::app
