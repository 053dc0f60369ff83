// Compiles arbitrary bytes as the main file of an in-memory world into an
// HTML document, with the memo caches on across inputs: nothing may crash
// or stop on a broken invariant, no compile runs more than five times, and
// every document written parses under libxml2's HTML parser without a
// fatal error.
#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_world.h"
#include "orvel-html/html_document.h"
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

// Counts the parser's fatal errors.
void count_fatal(void* count, xmlErrorPtr error) {
  if (error && error->level == XML_ERR_FATAL) ++*static_cast<int*>(count);
}

bool parses(const std::string& html) {
  int fatal = 0;
  htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
  xmlSetStructuredErrorFunc(&fatal, &count_fatal);
  htmlDocPtr doc = htmlCtxtReadMemory(ctxt, html.data(), static_cast<int>(html.size()), "out.html",
                                      "utf-8", HTML_PARSE_NONET | HTML_PARSE_NOWARNING);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc) xmlFreeDoc(doc);
  htmlFreeParserCtxt(ctxt);
  return doc && fatal == 0;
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
  std::optional<std::string> text = fuzz::source_text(data, size);
  if (!text) return 0;
  fuzz::FuzzWorld world(html_standard_library(), fonts,
                        syntax::SourceFile::parse(file, std::move(*text)));
  try {
    HtmlCompileOutcome out = compile_html_document(world);
    if (out.attempts > kMaxLayouts) std::abort();
    if (!out.output && out.output.error().empty()) std::abort();
    if (out.output) {
      std::string html = html::write_html_document(*out.output);
      if (!parses(html)) {
        std::fprintf(stderr, "libxml2 rejects:\n%s\n", html.c_str());
        std::abort();
      }
    }
  } catch (const support::InvariantFailure& e) {
    return fuzz::on_broken_invariant(e);
  }
  utils::memo_evict(30);
  return 0;
}
