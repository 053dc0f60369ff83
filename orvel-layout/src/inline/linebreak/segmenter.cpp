/*
 * Finds line and word boundaries in UTF-8 text as byte offsets, and answers questions about single
 * characters from ICU's property data. LineSegments walks plain text with PlainLineBreaks and
 * anything else with an ICU iterator, while WordSegments always uses ICU. The iterators sit in
 * cursors borrowed from a pool of the current thread in the constructor and given back in the
 * destructor, so a new one is cloned only when no free cursor of that kind is left.
 */
#include "orvel-layout/inline/linebreak/segmenter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/expect.h"

namespace orvel::layout {
namespace seg {

enum Kind { kGeneral, kCj, kWord, kKinds };

// The initializer puts the UText in a state that ICU can open, reopen and close, so the destructor
// may close it even if opening failed.
struct Cursor {
  std::unique_ptr<icu::BreakIterator> iter;
  UText text = UTEXT_INITIALIZER;
  Kind kind;
  ~Cursor() { utext_close(&text); }
};

namespace {

void check(UErrorCode status, const char* what) {
  if (U_FAILURE(status))
    support::fail(std::string(what) + " (ICU: " + u_errorName(status) + ")");
}

// Loads all three iterators once for the process. They are only cloned from, never walked, because
// an iterator carries its own text and position and so cannot be shared between walks.
const icu::BreakIterator& prototype(Kind kind) {
  static std::once_flag once;
  static std::unique_ptr<icu::BreakIterator> prototypes[kKinds];
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    prototypes[kGeneral].reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
    check(status, "the line segmenter to load");
    prototypes[kCj].reset(icu::BreakIterator::createLineInstance(icu::Locale("ja"), status));
    check(status, "the Chinese and Japanese line segmenter to load");
    prototypes[kWord].reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    check(status, "the word segmenter to load");
  });
  return *prototypes[kind];
}

// Free cursors of this thread, per kind; a cursor in use is owned by its
// segmenter and comes back when that ends.
struct Pool {
  std::vector<std::unique_ptr<Cursor>> free[kKinds];
};
thread_local Pool pool;

// The caller owns the result and has to hand it to release. ICU refers to the bytes of `text`
// without copying them, so they must outlive the walk.
Cursor* acquire(Kind kind, std::string_view text) {
  std::unique_ptr<Cursor> cursor;
  auto& list = pool.free[kind];
  if (!list.empty()) {
    cursor = std::move(list.back());
    list.pop_back();
  } else {
    cursor = std::make_unique<Cursor>();
    cursor->iter.reset(prototype(kind).clone());
    support::expect(cursor->iter != nullptr, "a segmenter clone");
    cursor->kind = kind;
  }
  UErrorCode status = U_ZERO_ERROR;
  // Reopening the UText of a pooled cursor reuses it, so release need not close it first.
  utext_openUTF8(&cursor->text, text.data(), static_cast<int64_t>(text.size()), &status);
  check(status, "a UTF-8 text for the segmenter");
  cursor->iter->setText(&cursor->text, status);
  check(status, "the segmenter to take its text");
  return cursor.release();
}

// The cursor joins the pool of the thread that calls this, and stays bound to its old text until
// acquire gives it a new one.
void release(Cursor* cursor) {
  pool.free[cursor->kind].emplace_back(cursor);
}

}  // namespace
}  // namespace seg

LineSegments::LineSegments(std::string_view text, bool cj) : plain_(text) {
  // Returning without a cursor is what selects the plain path in next() and leaves the destructor
  // nothing to release.
  if (!cj && PlainLineBreaks::covers(text)) return;
  cursor_ = seg::acquire(cj ? seg::kCj : seg::kGeneral, text);
  cursor_->iter->first();
}

LineSegments::~LineSegments() {
  if (cursor_) seg::release(cursor_);
}

std::size_t LineSegments::next() {
  if (!cursor_) return plain_.next();
  int32_t at;
  if (first_) {
    first_ = false;
    // The first call reports the start of the text, offset 0, as the plain walk does; later calls
    // move on to the next boundary.
    at = cursor_->iter->current();
  } else {
    at = cursor_->iter->next();
  }
  return at == icu::BreakIterator::DONE ? kNoSegment : static_cast<std::size_t>(at);
}

WordSegments::WordSegments(std::string_view text) : cursor_(seg::acquire(seg::kWord, text)) {
  cursor_->iter->first();
}

WordSegments::~WordSegments() { seg::release(cursor_); }

std::size_t WordSegments::next() {
  // Unlike the line walk, this skips offset 0: the first result is the end of the first segment,
  // and empty text gives kNoSegment at once.
  int32_t at = cursor_->iter->next();
  return at == icu::BreakIterator::DONE ? kNoSegment : static_cast<std::size_t>(at);
}

namespace {
int32_t line_break(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK); }
}  // namespace

bool lb_is_mandatory_beyond_ascii(char32_t c) {
  int32_t lb = line_break(c);
  return lb == U_LB_MANDATORY_BREAK || lb == U_LB_CARRIAGE_RETURN || lb == U_LB_LINE_FEED ||
         lb == U_LB_NEXT_LINE;
}
// The opportunity walk asks this at every segment end: the ASCII marks are
// the controls without a class of their own.
bool lb_is_combining(char32_t c) {
  if (c < 0x80) return c <= 0x08 || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
  return line_break(c) == U_LB_COMBINING_MARK;
}
bool lb_is_glue(char32_t c) {
  if (c < 0x80) return false;
  int32_t lb = line_break(c);
  return lb == U_LB_GLUE || lb == U_LB_WORD_JOINER || lb == U_LB_ZWJ;
}
bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61), while '@'
  // and '[' land just outside the range.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}
bool is_numeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
bool is_white_space_beyond_ascii(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool is_default_ignorable_beyond_ascii(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}
bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// `at` must be below the text's size, as a byte is read before any check. Malformed input yields
// U+FFFD with the length consumed, so a caller still advances.
CharAt char_after_utf8(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
  return {c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(i) - at};
}

// The mirror of char_after_utf8: `at` must be above 0, and the length returned leads back to the
// character's start.
CharAt char_before_utf8(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(at);
  UChar32 c;
  U8_PREV(s, 0, i, c);
  return {c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), at - static_cast<std::size_t>(i)};
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted, so the two bytes of "é" (C3 A9)
  // add one.
  for (unsigned char b : text) n += (b & 0xC0) != 0x80;
  return n;
}

}  // namespace orvel::layout
