// Lower-casing as the store compares names: full Unicode lower-casing with its
// context rules (final sigma, the dotted capital I), a variant that can map
// positions of the lowered text back to the original, ASCII-only folding, and
// the word-character class used by whole-word matching.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lw::text {

// Full lower-casing of the whole text under the root locale, so that context
// rules such as the final form of sigma apply.
std::string to_lower(std::string_view s);

// The lowered text of `to_lower` together with how its bytes line up with the
// original, so that a match found in the lowered text can cut the original.
class LoweredText {
 public:
  explicit LoweredText(std::string_view original);

  const std::string& text() const { return text_; }
  // Byte offset in the original of the byte offset `i` of the lowered text,
  // when `i` falls on the boundary of an original character (and so on the
  // same boundary in both texts); none when `i` lies inside the lowering of
  // one original character or past the end.
  std::optional<std::size_t> original_offset(std::size_t i) const;

 private:
  struct Span {
    std::size_t src = 0, src_len = 0, dst = 0, dst_len = 0;
    bool changed = false;
  };
  std::string text_;
  std::vector<Span> spans_;  // ascending, covering the lowered text
  std::size_t src_size_ = 0;
};

// Letters A to Z folded to a to z; every other byte unchanged.
std::string ascii_lower(std::string_view s);
// True when `a` and `b` are equal after `ascii_lower`.
bool ascii_iequal(std::string_view a, std::string_view b);

// A letter or a number: the Alphabetic property, or general category Nd, Nl
// or No.
bool is_word_char(char32_t c);

}  // namespace lw::text
