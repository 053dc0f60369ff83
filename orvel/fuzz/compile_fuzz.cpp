// Compiles arbitrary bytes as the main file of an in-memory world on the
// standard library, with the memo caches on across inputs as in the
// application: nothing may crash or stop on a broken invariant, no compile
// lays out more than five times, and compiling the same input again gives
// the same pages and diagnostics.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_world.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"
#include "orvel/standard_library.h"
#include "support/expect.h"
#include "support/test_paths.h"
#include "test_world.h"

using namespace orvel;

namespace {

// What two compiles of one input must agree on.
std::vector<std::string> summary(const CompileOutcome& out) {
  std::vector<std::string> lines{std::to_string(out.layouts)};
  if (out.output)
    for (const library::Page& page : *out.output->pages)
      lines.push_back(std::to_string(page.frame.size.x) + "x" + std::to_string(page.frame.size.y) +
                      "#" + std::to_string(page.number));
  else
    for (const library::Diagnostic& e : out.output.error()) lines.push_back(e.message.str());
  for (const library::Diagnostic& w : out.warnings) lines.push_back(w.message.str());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tool::TestWorld fonts = [] {
    tool::TestWorldOptions options;
    // The repository's fixture fonts, so that no run needs the font cache.
    options.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
    return tool::TestWorld(std::move(options), syntax::FileId{});
  }();
  static const syntax::FileId file = syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse("/main.orv")});
  std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::FuzzWorld world(standard_library(), fonts,
                        syntax::SourceFile::parse(file, std::move(text)));
  try {
    CompileOutcome first = compile_document(world);
    if (first.layouts > kMaxLayouts) std::abort();
    if (!first.output && first.output.error().empty()) std::abort();
    CompileOutcome again = compile_document(world);
    if (summary(first) != summary(again)) std::abort();
  } catch (const support::InvariantFailure& e) {
    return fuzz::on_broken_invariant(e);
  }
  utils::memo_evict(30);
  return 0;
}
