// The parsed tree against librsvg: each fixture and the tree written back
// by write_svg_tree are rendered by rsvg-convert at 96 dpi, and the two
// renderings must differ by at most 1 % in the mean over every channel.
// Round trips through our own parser keep the drawn nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "orvel-library/visualize/image/raster.h"
#include "orvel-library/visualize/image/svg/svg_load.h"
#include "orvel-library/visualize/image/svg/tree.h"
#include "orvel-library/visualize/image/svg/write_svg.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Rc<ByteSource> svg_tree_oracle_bytes(const std::string& s) { return byte_vector(std::vector<uint8_t>(s.begin(), s.end())); }

// The fixtures drawn without text: the compile oracle's and the masks.
std::vector<fs::path> fixtures() {
  std::vector<fs::path> out;
  fs::path root =
      fs::path(support::test_dir()) / ".." / ".." / "tools" / "orvel" / "tests" / "svg_image";
  for (const auto& e : fs::directory_iterator(root))
    if (e.path().extension() == ".svg") out.push_back(e.path());
  out.push_back(fs::path(support::test_dir()) / "fixtures" / "svg" / "masks.svg");
  std::sort(out.begin(), out.end());
  return out;
}

// RGBA samples of a rendering over white.
std::optional<std::vector<double>> render(const fs::path& svg, const fs::path& png) {
  std::string cmd = "rsvg-convert -o '" + png.string() + "' '" + svg.string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  RasterResult r = decode_raster_image(svg_tree_oracle_bytes(read_file(png)), RasterFormat::of(ExchangeFormat::Png), {});
  if (!r) return std::nullopt;
  const DecodedRaster& px = *(*r)->pixels;
  // An opaque rendering may come without its alpha channel.
  bool alpha = px.layout == DecodedRaster::Layout::Rgba8;
  if (!alpha && px.layout != DecodedRaster::Layout::Rgb8) return std::nullopt;
  size_t step = alpha ? 4 : 3;
  std::vector<double> out;
  for (size_t i = 0; i + step - 1 < px.samples.size(); i += step) {
    double a = alpha ? px.samples[i + 3] / 255.0 : 1;
    for (size_t c = 0; c < 3; ++c) out.push_back(px.samples[i + c] * a + 255 * (1 - a));
  }
  return out;
}

size_t drawn_nodes(const SvgGroup& g) {
  size_t n = 0;
  for (const SvgNode& c : g.children) n += std::holds_alternative<SvgGroup>(c.v) ? drawn_nodes(std::get<SvgGroup>(c.v)) : 1;
  return n;
}

TEST(SvgTreeOracle, TreesRenderLikeTheirFilesUnderLibrsvg) {
  if (std::system("rsvg-convert --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "rsvg-convert is not installed";
  fs::path work = fs::temp_directory_path() / ("svg-tree-oracle-" + std::to_string(::getpid()));
  fs::create_directories(work);
  for (const fs::path& fixture : fixtures()) {
    std::string name = fixture.stem().string();
    SvgLoadResult loaded = load_svg_cached(svg_tree_oracle_bytes(read_file(fixture)));
    ASSERT_TRUE(loaded) << name << ": " << loaded.error().message.str();
    std::string written = write_svg_tree(*(*loaded)->tree);
    {
      std::ofstream(work / (name + ".tree.svg"), std::ios::binary) << written;
    }
    auto original = render(fixture, work / (name + ".png"));
    auto ours = render(work / (name + ".tree.svg"), work / (name + ".tree.png"));
    ASSERT_TRUE(original && ours) << name << " did not render";
    ASSERT_EQ(original->size(), ours->size()) << name;
    double total = 0;
    for (size_t i = 0; i < original->size(); ++i) total += std::abs((*original)[i] - (*ours)[i]);
    double mean = total / static_cast<double>(original->size()) / 255;
    EXPECT_LE(mean, 0.01) << name << ": mean channel difference " << mean * 100 << " %";

    // Read back by our own parser, the written tree draws the same nodes.
    SvgLoadResult again = load_svg_cached(svg_tree_oracle_bytes(written));
    ASSERT_TRUE(again) << name;
    EXPECT_EQ(drawn_nodes((*again)->tree->root), drawn_nodes((*loaded)->tree->root)) << name;
  }
  fs::remove_all(work);
}

}  // namespace
}  // namespace orvel::library
