// Text that a parsed style or locale owns: every string is a (offset, size)
// reference into one pool, so that the nodes that name them stay plain
// values and a parsed style copies and frees as a few blocks. A reference is
// only meaningful with the pool that made it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lw::csl {

struct StrRef {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
  bool empty() const { return size == 0; }
};

class StringPool {
 public:
  StrRef add(std::string_view text) {
    StrRef ref{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
    text_.append(text);
    return ref;
  }
  std::string_view get(StrRef ref) const {
    return std::string_view(text_).substr(ref.offset, ref.size);
  }
  std::size_t bytes() const { return text_.size(); }

 private:
  std::string text_;
};

}  // namespace lw::csl
