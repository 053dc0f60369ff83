#include "str_segment.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "support/expect.h"

namespace orvel::library::str_detail {

namespace {

struct ThreadIterator {
  std::unique_ptr<icu::BreakIterator> iter;
  UText text = UTEXT_INITIALIZER;
  ThreadIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iter.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    support::expect(U_SUCCESS(status) && iter, "ICU opens a character break iterator");
  }
  ~ThreadIterator() { utext_close(&text); }
};

ThreadIterator& thread_iterator() {
  thread_local ThreadIterator it;
  return it;
}

bool is_ascii(unsigned char c) { return c < 0x80; }
// ASCII controls, CR and LF break on both sides (but CR LF is one cluster).
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

int32_t cluster_break_of(UChar32 c) {
  return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// The end of the cluster at `pos` when it is a character followed only by
// combining marks (Extend) up to an ASCII character or the end, else 0.
// Such a run is one cluster whatever precedes it, and it ends before the
// ASCII character: the only rule joining anything to an ASCII character is
// the one after a prepended mark, and a control breaks on both sides; so
// unless the first character is one of those two, ICU would give the same
// boundary. Every other case (a ZWJ, a spacing mark, an Indic conjunct, two
// non-ASCII characters in a row) is left to ICU.
size_t end_before_ascii(std::string_view text, size_t pos) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  auto n = static_cast<int32_t>(text.size());
  auto i = static_cast<int32_t>(pos);
  UChar32 c;
  U8_NEXT_UNSAFE(s, i, c);
  int32_t first = cluster_break_of(c);
  if (first == U_GCB_CONTROL || first == U_GCB_CR || first == U_GCB_LF || first == U_GCB_PREPEND)
    return 0;
  while (i < n && s[i] >= 0x80) {
    U8_NEXT_UNSAFE(s, i, c);
    if (cluster_break_of(c) != U_GCB_EXTEND) return 0;
  }
  return static_cast<size_t>(i);
}

}  // namespace

void ClusterCursor::bind() {
  ThreadIterator& it = thread_iterator();
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&it.text, text_.data(), static_cast<int64_t>(text_.size()), &status);
  it.iter->setText(&it.text, status);
  support::expect(U_SUCCESS(status), "ICU takes a UTF-8 text");
  bound_ = true;
}

size_t ClusterCursor::next_beyond_plain(size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  size_t n = text_.size();
  unsigned char c = s[pos];
  if (is_ascii(c)) {
    if (c == '\r') return pos + 1 < n && s[pos + 1] == '\n' ? pos + 2 : pos + 1;
    if (is_control(c) || pos + 1 == n) return pos + 1;
    // Only a non-ASCII extender or spacing mark can join a printable ASCII
    // character to what follows.
    if (is_ascii(s[pos + 1])) return pos + 1;
  }
  // Decomposed accents and single non-ASCII letters among ASCII ones, the
  // common cases of prose, without ICU (whose call costs far more).
  if (size_t end = end_before_ascii(text_, pos)) return end;
  if (!bound_) bind();
  int32_t end = thread_iterator().iter->following(static_cast<int32_t>(pos));
  return end == icu::BreakIterator::DONE ? n : static_cast<size_t>(end);
}

size_t ClusterCursor::previous(size_t pos) {
  const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
  unsigned char c = s[pos - 1];
  if (is_ascii(c)) {
    if (c == '\n') return pos >= 2 && s[pos - 2] == '\r' ? pos - 2 : pos - 1;
    // Only a non-ASCII prepended character joins what follows it.
    if (is_control(c) || pos == 1 || is_ascii(s[pos - 2])) return pos - 1;
  }
  if (!bound_) bind();
  int32_t start = thread_iterator().iter->preceding(static_cast<int32_t>(pos));
  return start == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(start);
}

}  // namespace orvel::library::str_detail
