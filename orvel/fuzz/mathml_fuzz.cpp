// Compiles arbitrary bytes as the body of an equation ("$" before and after
// them) into an HTML document: nothing may crash or stop on a broken
// invariant, and every MathML element of the document is one the MathML
// writer writes (the user's own elements aside: inputs that name `html` are
// passed over).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_world.h"
#include "orvel-html/html_document.h"
#include "orvel-library/html/html_tags.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"
#include "orvel/compile_html.h"
#include "orvel/standard_library.h"
#include "support/expect.h"
#include "support/test_paths.h"
#include "test_world.h"

using namespace orvel;

namespace {

constexpr std::string_view kVocabulary[] = {
    "math", "mrow", "mspace", "mi", "mn", "mtext", "mo", "mfrac", "msqrt", "mroot", "msub",
    "msup", "msubsup", "mmultiscripts", "mprescripts", "munder", "mover", "munderover", "mtable",
    "mtr", "mtd"};

bool in_vocabulary(utils::PicoString tag) {
  for (std::string_view name : kVocabulary)
    if (tag == utils::pico_constant(name)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tool::TestWorld fonts = [] {
    tool::TestWorldOptions options;
    options.font_dirs.push_back(support::source_dir("/orvel-library/tests/fixtures/fonts"));
    return tool::TestWorld(std::move(options), syntax::FileId{});
  }();
  static const syntax::FileId file = syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse("/main.orv")});
  std::optional<std::string> input = fuzz::source_text(data, size);
  if (!input || input->find("html") != std::string::npos) return 0;
  std::string text = "$" + *input + "$";
  fuzz::FuzzWorld world(html_standard_library(), fonts,
                        syntax::SourceFile::parse(file, std::move(text)));
  try {
    HtmlCompileOutcome out = compile_html_document(world);
    if (!out.output && out.output.error().empty()) std::abort();
    if (out.output)
      for (const html::HtmlNode& node : out.output->tree->nodes)
        if (node.kind == html::HtmlNode::Kind::Element && library::html_tag_is_mathml(node.tag) &&
            !in_vocabulary(node.tag)) {
          std::fprintf(stderr, "unexpected MathML element %s\n", std::string(utils::resolve_pico_string(node.tag).as_str()).c_str());
          std::abort();
        }
  } catch (const support::InvariantFailure& e) {
    return fuzz::on_broken_invariant(e);
  }
  utils::memo_evict(30);
  return 0;
}
