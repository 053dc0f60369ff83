// The sample book: its Markdown becomes the chapter documents the demo sends,
// and the demo program makes the whole book through the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sample_markdown.h"
#include "support/temp_folder.h"

namespace lw::app {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSample = fs::path(LW_EXAMPLES_DIR) / "the-salt-road";

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every node of a document, depth first.
void walk(const json& node, std::vector<json>& out) {
  out.push_back(node);
  if (node.contains("content"))
    for (const auto& c : node["content"]) walk(c, out);
}

TEST(SampleBook, ChaptersCarryTheirEpigraphFootnoteEmphasisAndPicture) {
  auto name = [](const std::string& f) { return "img-0123456789abcdef.png#" + f; };
  json ferry =
      devtools::markdown_to_doc(read_file(kSample / "chapters/01-the-ferry-at-dunmore.md"), name);
  ASSERT_EQ(ferry["type"], "doc");
  EXPECT_EQ(ferry["content"][0]["type"], "epigraph");
  EXPECT_EQ(ferry["content"][0]["content"].size(), 2u);  // the saying and its source
  std::vector<json> nodes;
  walk(ferry, nodes);
  int footnotes = 0, italic = 0;
  for (const auto& n : nodes) {
    if (n["type"] == "footnote") {
      ++footnotes;
      EXPECT_EQ(n["attrs"]["text"].get<std::string>().rfind("The ledger's first page", 0), 0u);
    }
    if (n.contains("marks") && n["marks"][0]["type"] == "italic") ++italic;
  }
  EXPECT_EQ(footnotes, 1);
  EXPECT_GE(italic, 1);

  json ledger =
      devtools::markdown_to_doc(read_file(kSample / "chapters/02-the-keepers-ledger.md"), name);
  nodes.clear();
  walk(ledger, nodes);
  auto image =
      std::find_if(nodes.begin(), nodes.end(), [](const json& n) { return n["type"] == "image"; });
  ASSERT_NE(image, nodes.end());
  EXPECT_EQ((*image)["attrs"]["src"], "img-0123456789abcdef.png#lighthouse.png");
  EXPECT_EQ((*image)["attrs"]["alt"], "The light on Calloway Rock");
}

#if defined(LW_DEMO_PROGRAM) && defined(LW_STUDIO_PROGRAM)
TEST(SampleBook, TheDemoMakesTheBookThroughTheBridge) {
  support::TempFolder dir;
  std::string cmd = std::string(LW_DEMO_PROGRAM) + " " + LW_STUDIO_PROGRAM + " '" +
                    kSample.string() + "' '" + dir.path().string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_EQ(status, 0) << out;
  for (const char* want : {"Book:    The Salt Road", "Author:  Ines Marlow",
                           "Part One: The Crossing", "  Night on the Water", "Total words"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  EXPECT_TRUE(fs::exists(dir.path() / "the-salt-road.lwstudio" / "project.json"));
  EXPECT_FALSE(fs::exists(dir.path() / "the-salt-road.lwstudio" / ".lock-info"));
}
#endif

}  // namespace
}  // namespace lw::app
