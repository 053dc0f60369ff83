#include "lw-store/slugify.h"

#include <algorithm>

namespace lw::store {

namespace {
constexpr std::size_t kMaxSlug = 40;

void drop_trailing_separators(std::string& s) {
  while (!s.empty() && s.back() == '-') s.pop_back();
}
}  // namespace

std::string slugify(std::string_view title) {
  std::string out;
  out.reserve(std::min(title.size(), kMaxSlug + 1));
  // Byte-wise is enough: every byte of a non-ASCII character is a separator
  // byte, and a run of separators gives one "-" whatever its length.
  for (char ch : title) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 'A' && b <= 'Z') {
      out.push_back(static_cast<char>(b - 'A' + 'a'));
    } else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
      out.push_back(ch);
    } else if (!out.empty() && out.back() != '-') {
      out.push_back('-');
    }
  }
  drop_trailing_separators(out);
  if (out.size() > kMaxSlug) out.resize(kMaxSlug);
  drop_trailing_separators(out);
  if (out.empty()) out = "untitled";
  return out;
}

}  // namespace lw::store
