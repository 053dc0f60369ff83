// larkwell-demo: makes a book from the sample's Markdown chapters by driving
// the real larkwell-studio program over the bridge, prints the book's
// summary and word counts, lays the book out, and writes every page's
// preview and the interior PDF.
//   larkwell-demo <larkwell-studio> <sample folder> <books folder>
// The previews go to <books folder>/previews; any error reply ends the demo
// with exit code 1.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "bridge_client.h"
#include "sample_markdown.h"

namespace fs = std::filesystem;
using lw::app::devtools::BridgeClient;
using nlohmann::json;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

json ok(const json& reply, const std::string& what) {
  if (!reply.contains("ok"))
    throw std::runtime_error(what + ": " + reply.value("err", reply.dump()));
  return reply["ok"];
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The interior: the default settings with chapter numbers and a contents
// page; gives the page count.
std::uint32_t lay_out(BridgeClient& app, const fs::path& previews) {
  json summary = ok(app.call("layout_book", {{"settings",
                                              {{"chapterNumbers", true}, {"contentsPage", true}}}}),
                    "layout_book");
  const json& m = summary["margins"];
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
    std::snprintf(name, sizeof name, "page-%03u.svg", i + 1);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: larkwell-demo <larkwell-studio> <sample folder> <books folder>\n";
    return 2;
  }
  try {
    fs::path sample = argv[2];
    json book = json::parse(read_file(sample / "book.json"));
    BridgeClient app(argv[1], {{"LARKWELL_BOOKS_DIR", argv[3]}});

    json created =
        ok(app.call("create_project", {{"title", book["title"]}, {"author", book["author"]}}),
           "create_project");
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
        id = prev;
        project = ok(app.call("rename_unit", {{"id", id}, {"title", u["title"]}}), "rename_unit");
      } else {
        project =
            ok(app.call("add_unit", {{"kind", u["kind"]}, {"title", u["title"]}, {"after", prev}}),
               "add_unit");
        id = project["id"];
      }
      first = false;
      if (u["level"] != 1)
        project =
            ok(app.call("set_unit_level", {{"id", id}, {"level", u["level"]}}), "set_unit_level");
      json doc = lw::app::devtools::markdown_to_doc(
          read_file(sample / u["file"].get<std::string>()),
          [&](const std::string& f) { return pictures.count(f) ? pictures[f] : f; });
      ok(app.call("save_unit", {{"id", id}, {"doc", doc}}), "save_unit");
      prev = id;
    }
    json counts = ok(app.call("word_counts"), "word_counts");

    std::map<std::string, std::uint64_t> words;
    for (const auto& w : counts["units"]) words[w["id"]] = w["words"];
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
      std::printf("  %s %-32s %6llu\n", kLevel[level > 2 ? 2 : level], name.c_str(),
                  static_cast<unsigned long long>(words[id]));
    }
    std::printf("  %-40s %6llu\n", "Total words",
                static_cast<unsigned long long>(counts["total"].get<std::uint64_t>()));
    std::fflush(stdout);

    const fs::path previews = fs::path(argv[3]) / "previews";
    lay_out(app, previews);
    std::fflush(stdout);
    ok(app.call("close_project"), "close_project");
    return app.finish();
  } catch (const std::exception& e) {
    std::cerr << "larkwell-demo: " << e.what() << "\n";
    return 1;
  }
}
