// Parses arbitrary bytes with all three entries: the tree's text must be the
// input, numbering must succeed, and every node must be found by its span.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "orvel-syntax/parser.h"

using namespace orvel::syntax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 3; ++mode) {
    SyntaxNode root = mode == 0   ? parse_markup(text)
                      : mode == 1 ? parse_code(text)
                                  : parse_math(text);
    if (root.full_text() != text) std::abort();
    if (!root.numberize_root(FileId{1}).ok()) std::abort();
    LinkedNode linked(root);
    std::vector<LinkedNode> all{linked};
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& n = all[i];
      if (n.parent() && (n.get().span().number() <= n.parent()->get().span().number() ||
                         n.get().span().number() >= n.parent()->get().upper()))
        std::abort();
      auto hit = linked.find(n.get().span().number());
      if (!hit || &hit->get() != &n.get()) std::abort();
      for (auto& c : n.children()) all.push_back(c);
    }
  }
  return 0;
}
