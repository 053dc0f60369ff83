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
  // The end of the cluster that starts at `pos` (pos < size).
  size_t next(size_t pos);
  // The start of the cluster that ends at `pos` (pos > 0).
  size_t previous(size_t pos);

 private:
  void bind();
  std::string_view text_;
  bool bound_ = false;
};

// The end of the first cluster of `text` (not empty).
inline size_t first_cluster_end(std::string_view text) { return ClusterCursor(text).next(0); }

}  // namespace orvel::library::str_detail
