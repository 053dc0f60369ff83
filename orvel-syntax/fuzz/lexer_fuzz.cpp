// Lexes arbitrary bytes in all three modes: the token texts must join back to
// the input and every token must move the cursor.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvel-syntax/lexer.h"

using namespace orvel::syntax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (LexMode mode : {LexMode::Markup, LexMode::Math, LexMode::Code}) {
    Lexer lexer(text, mode);
    std::string joined;
    while (true) {
      std::size_t before = lexer.cursor();
      auto [kind, node] = lexer.next();
      if (kind == SyntaxKind::End) {
        if (lexer.cursor() != text.size() || node.len() != 0) std::abort();
        break;
      }
      if (lexer.cursor() <= before) std::abort();
      if (node.len() != lexer.cursor() - before) std::abort();
      node.append_text(joined);
    }
    if (joined != text) std::abort();
  }
  return 0;
}
