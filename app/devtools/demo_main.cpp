// larkwell-demo: makes a book from the sample's Markdown chapters by driving
// the real larkwell-studio program over the bridge, prints the book's
// summary and word counts, lays the book out, writes every page's preview
// and the interior PDF, then designs, previews and exports a cover.
//   larkwell-demo <larkwell-studio> <sample folder> <books folder>
// The previews go to <books folder>/previews; any error reply ends the demo
// with exit code 1.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "bridge_client.h"
#include "lw-json/json.h"
#include "sample_markdown.h"

namespace fs = std::filesystem;
using lw::app::devtools::BridgeClient;
using nlohmann::json;

namespace {

// Binary mode keeps the bytes as they are, which matters because pictures are read here as well as
// text. An empty file gives an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unwraps a reply: gives the value under "ok", or throws with `what` in front of the error text. A
// reply with neither key is quoted whole in the message.
json ok(const json& reply, const std::string& what) {
  if (!reply.contains("ok"))
    throw std::runtime_error(what + ": " + reply.value("err", reply.dump()));
  return reply["ok"];
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  // One check covers both steps, because a stream that failed to open stays failed through the
  // write.
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The interior: the default settings with chapter numbers and a contents
// page; gives the page count.
std::uint32_t lay_out(BridgeClient& app, const fs::path& previews) {
  // The layout has to come first: the page previews and the interior PDF requested below are made
  // from the book it lays out.
  json summary = ok(app.call("layout_book", {{"settings",
                                              {{"chapterNumbers", true}, {"contentsPage", true}}}}),
                    "layout_book");
  const json& m = summary["margins"];
  // The explicit get<> types must match the printf formats, as a JSON value cannot go through
  // variable arguments. A field of another type throws instead of printing nonsense.
  std::printf("\nLayout (%s, %g x %g in):\n", summary["profileName"].get<std::string>().c_str(),
              summary["trimW"].get<double>(), summary["trimH"].get<double>());
  std::printf("  Pages   %u\n  Passes  %u\n  Time    %llu ms\n",
              summary["pages"].get<unsigned>(), summary["passes"].get<unsigned>(),
              static_cast<unsigned long long>(summary["layoutMs"].get<std::uint64_t>()));
  std::printf("  Margins top %g, bottom %g, inside %g, outside %g in\n", m["top"].get<double>(),
              m["bottom"].get<double>(), m["inside"].get<double>(), m["outside"].get<double>());
  std::printf("Checks:\n");
  for (const auto& check : summary["checks"])
    std::printf("  %-8s %s\n", check["level"].get<std::string>().c_str(),
                check["title"].get<std::string>().c_str());

  const auto pages = summary["pages"].get<std::uint32_t>();
  fs::create_directories(previews);
  for (std::uint32_t i = 0; i < pages; ++i) {
    char name[32];
    // The request counts pages from 0 and the file names from 1: index 0 becomes page-001.svg. The
    // zeros only pad, so index 1233 gives page-1234.svg.
    std::snprintf(name, sizeof name, "page-%03u.svg", i + 1);
    // The reply is the SVG as a JSON string; converting it to std::string removes the JSON escapes
    // before the bytes are written.
    write_file(previews / name, ok(app.call("render_page", {{"index", i}}), "render_page"));
  }
  std::printf("Previews: %u pages in %s\n", pages, previews.string().c_str());
  json pdf = ok(app.call("export_pdf"), "export_pdf");
  std::printf("Interior PDF: %s\n",
              (fs::path(pdf["folder"].get<std::string>()) / pdf["fileName"].get<std::string>())
                  .string()
                  .c_str());
  return pages;
}

// Builds one text layer of the cover design. `id` also serves as the layer's name, so it should
// differ between layers; font and colour are the same for all text on this cover.
json text_layer(const std::string& id, const std::string& text, double x, double y, double w,
                double h, double size, const std::string& align) {
  return {{"id", id},      {"type", "text"},  {"name", id},      {"x", x},
          {"y", y},        {"w", w},          {"h", h},          {"text", text},
          {"font", "garamond"}, {"sizePt", size}, {"color", "#f4efe6"}, {"align", align}};
}

// A cover for the laid-out book: background, title, author, spine text and
// the lighthouse, on the sheet the cover geometry gives for the page count
// (raised to the printer's minimum: KDP prints no cover under 24 pages).
void make_cover(BridgeClient& app, std::uint32_t pages, const std::string& title,
                const std::string& author, const std::string& picture, const fs::path& previews) {
  // The same settings go to cover_geometry and into the saved design, so the layers are placed on
  // the sheet the design describes. A 10-page book is entered as 24 pages.
  json settings = {{"profile", "kdp-paperback"}, {"trimW", 6.0},     {"trimH", 9.0},
                   {"pages", std::max<std::uint32_t>(pages, 24)}, {"paper", nullptr},
                   {"spineIn", nullptr}};
  json geometry = ok(app.call("cover_geometry", {{"input", settings}}), "cover_geometry");
  const json& front = geometry["front"];
  const json& spine = geometry["spine"];
  const double fx = front["x"], fy = front["y"], fw = front["w"], fh = front["h"];
  const double sx = spine["x"], sy = spine["y"], sw = spine["w"], sh = spine["h"];
  json layers = json::array();
  // Offsets are added to the front panel's own corner because the sheet holds more than the front.
  // A margin of 0.5 on each side makes the text box 1.0 narrower than the panel.
  layers.push_back(text_layer("title", title, fx + 0.5, fy + 1.0, fw - 1.0, 1.2, 40, "center"));
  // The picture box keeps a 3:2 shape whatever the trim: on a front 6 wide it is 4 wide and about
  // 2.67 high, ending about 5.42 below the top of the panel.
  layers.push_back({{"id", "lighthouse"}, {"type", "picture"}, {"name", "Lighthouse"},
                    {"x", fx + 1.0}, {"y", fy + 2.75}, {"w", fw - 2.0}, {"h", (fw - 2.0) * 2 / 3},
                    {"image", picture}, {"fit", "cover"}});
  layers.push_back(
      text_layer("author", author, fx + 0.5, fy + fh - 1.75, fw - 1.0, 0.6, 20, "center"));
  // The box is placed as if not yet turned, with its centre on the centre of the spine, its width
  // along the spine's height and its height equal to the spine's width. With sx 6, sw 0.5 and sh
  // 9, x is 2.25 and the width 8, so the centre lies at 6.25, the middle of the spine. The quarter
  // turn set below then makes it run along the spine.
  json spine_text = text_layer("spine", title + "  \u00b7  " + author, sx + sw / 2 - sh / 2 + 0.5,
                               sy + sh / 2 - sw / 2, sh - 1.0, sw, 9, "center");
  spine_text["rotation"] = 90.0;
  // The geometry decides whether this spine may carry text; when it may not, the design is saved
  // without the layer.
  if (geometry["spineText"]["allowed"].get<bool>()) layers.push_back(spine_text);
  json design = {{"formatVersion", 1},
                 {"settings", settings},
                 {"background", "#1d3557"},
                 {"layers", layers}};
  // The design must be saved before the preview and the PDF are asked for: those two requests
  // carry no design of their own.
  ok(app.call("save_cover_design", {{"design", design}}), "save_cover_design");
  write_file(previews / "cover.svg",
             ok(app.call("cover_svg", {{"lines", json::object()}}), "cover_svg"));
  std::printf("\nCover (%g x %g in, spine %g in):\n  Preview: %s\n",
              geometry["fullW"].get<double>(), geometry["fullH"].get<double>(),
              geometry["spineIn"].get<double>(), (previews / "cover.svg").string().c_str());
  json pdf = ok(app.call("cover_make_pdf", {{"lines", json::object()}}), "cover_make_pdf");
  std::printf("  PDF:     %s\n",
              (fs::path(pdf["folder"].get<std::string>()) / pdf["fileName"].get<std::string>())
                  .string()
                  .c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: larkwell-demo <larkwell-studio> <sample folder> <books folder>\n";
    return 2;
  }
  // When something throws after the program has started, the destructor of `app` closes its input
  // and waits for it before the handler below prints the message.
  try {
    fs::path sample = argv[2];
    json book = json::parse(read_file(sample / "book.json"));
    BridgeClient app(argv[1], {{"LARKWELL_BOOKS_DIR", argv[3]}});

    json created =
        ok(app.call("create_project", {{"title", book["title"]}, {"author", book["author"]}}),
           "create_project");
    // Maps each file name of the sample to the name add_picture answered with. It is filled before
    // any chapter is converted, since the image nodes need the book's names.
    std::map<std::string, std::string> pictures;
    for (const auto& p : book["pictures"]) {
      std::string file = p.get<std::string>();
      pictures[file] = ok(app.call_raw("add_picture", read_file(sample / file)), "add_picture");
    }

    // The new book starts with one chapter; it becomes the first unit.
    std::string prev = created["project"]["units"][0]["id"];
    json project;
    bool first = true;
    for (const auto& u : book["units"]) {
      std::string id;
      if (first) {
        // Only the title is sent for the first unit, so its kind stays the one create_project gave
        // it.
        id = prev;
        project = ok(app.call("rename_unit", {{"id", id}, {"title", u["title"]}}), "rename_unit");
      } else {
        // Each new unit goes after the one handled before it, which keeps the order of book.json:
        // B is added after A, then C after B.
        project =
            ok(app.call("add_unit", {{"kind", u["kind"]}, {"title", u["title"]}, {"after", prev}}),
               "add_unit");
        // Taken before the level is set, because that reply replaces `project`.
        id = project["id"];
      }
      first = false;
      // Level 1 sends no request; the unit keeps the level it was created with.
      if (u["level"] != 1)
        project =
            ok(app.call("set_unit_level", {{"id", id}, {"level", u["level"]}}), "set_unit_level");
      // A picture name that was not listed in book.json goes into the document unchanged.
      json doc = lw::app::devtools::markdown_to_doc(
          read_file(sample / u["file"].get<std::string>()),
          [&](const std::string& f) { return pictures.count(f) ? pictures[f] : f; });
      ok(app.call("save_unit", {{"id", id}, {"doc", doc}}), "save_unit");
      prev = id;
    }
    json counts = ok(app.call("word_counts"), "word_counts");

    std::map<std::string, std::uint64_t> words;
    // Counts are keyed by unit id, so the listing below does not depend on their order; a unit
    // without a count prints 0.
    for (const auto& w : counts["units"]) words[w["id"]] = w["words"];
    // `project` holds the reply to the last change of the units, so this is the book with all of
    // them in place.
    const json& p = project["project"];
    std::cout << "Book:    " << p["title"].get<std::string>() << "\n"
              << "Author:  " << p["author"].get<std::string>() << "\n"
              << "Folder:  " << p["root"].get<std::string>() << "\n"
              << "Picture: " << pictures.begin()->second << "\n\n"
              << "Contents (words):\n";
    static const char* kLevel[] = {"Part   ", "Chapter", "Scene  "};
    for (const auto& u : p["units"]) {
      unsigned level = u["level"].get<unsigned>();
      std::string id = u["id"];
      std::string name = (level >= 2 ? "  " : "") + u["title"].get<std::string>();
      // Levels above 2 share the label of level 2. Label, space and title fill 7 + 1 + 32 = 40
      // columns, the width of the total's label below, so the numbers line up.
      std::printf("  %s %-32s %6llu\n", kLevel[level > 2 ? 2 : level], name.c_str(),
                  static_cast<unsigned long long>(words[id]));
    }
    std::printf("  %-40s %6llu\n", "Total words",
                static_cast<unsigned long long>(counts["total"].get<std::uint64_t>()));
    // Shows the summary before the layout begins, even when the output is a pipe and fully
    // buffered.
    std::fflush(stdout);

    const fs::path previews = fs::path(argv[3]) / "previews";
    std::uint32_t pages = lay_out(app, previews);
    // The map is sorted by file name, so the cover gets the picture whose name sorts first, not
    // the first one listed in book.json.
    make_cover(app, pages, p["title"], p["author"], pictures.begin()->second, previews);
    std::fflush(stdout);
    ok(app.call("close_project"), "close_project");
    // A demo that ran through ends with the studio program's own exit code, so a bad exit there is
    // not hidden.
    return app.finish();
  } catch (const std::exception& e) {
    std::cerr << "larkwell-demo: " << e.what() << "\n";
    return 1;
  }
}
