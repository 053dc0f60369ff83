// Grapheme clusters of UTF-8 text: ICU's character break iterator over a
// UTF-8 UText, whose native indices are byte offsets. One iterator per
// thread is opened on first use and re-pointed at each text, since opening
// one costs far more than a search. Positions given and returned are
// character boundaries of the bound text.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvel::library::str_detail {

// Binds the calling thread's iterator to one text for a run of questions.
// Only one cursor per thread may be alive at a time; runs of ASCII are
// answered without ICU.
class ClusterCursor {
 public:
  explicit ClusterCursor(std::string_view text) : text_(text) {}
  // The end of the cluster that starts at `pos` (pos < size). A printable
  // ASCII character followed by another ASCII character, most of prose,
  // is answered here without a call.
  size_t next(size_t pos) {
    auto c = static_cast<unsigned char>(text_[pos]);
    if (c >= 0x20 && c < 0x7F && pos + 1 < text_.size() &&
        static_cast<unsigned char>(text_[pos + 1]) < 0x80)
      return pos + 1;
    return next_beyond_plain(pos);
  }
  // The start of the cluster that ends at `pos` (pos > 0).
  size_t previous(size_t pos);

 private:
  size_t next_beyond_plain(size_t pos);
  void bind();
  std::string_view text_;
  bool bound_ = false;
};

// The end of the first cluster of `text` (not empty).
inline size_t first_cluster_end(std::string_view text) { return ClusterCursor(text).next(0); }

}  // namespace orvel::library::str_detail
