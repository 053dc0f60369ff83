/*
 * Gives paragraph items their text form, measures segments in bytes of it, and finds the source
 * span for an offset by adding up entry lengths.
 */
#include "orvel-layout/inline/par_item.h"

namespace orvel::layout {

std::string_view par_item_text_form(const ParItem& item) {
  switch (item.kind()) {
    case ParItem::Kind::Text: return item.as_text()->text;
    case ParItem::Kind::Spacing:
    case ParItem::Kind::FrSpacing: return " ";
    // The placeholder takes three bytes in UTF-8, so a frame has length 3.
    case ParItem::Kind::Frame: return "\uFFFC";
    case ParItem::Kind::Tag: return {};
    case ParItem::Kind::Skip: return item.as_skip()->text;
  }
  return {};
}

size_t ParSegment::len() const {
  if (const TextRun* run = as_run()) return run->len;
  return par_item_text_form(*as_item()).size();
}

size_t SpanMap::total() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.len;
  return n;
}

std::pair<library::SpanBits, size_t> SpanMap::span_at(size_t offset) const {
  size_t at = 0;
  for (const Entry& e : entries_) {
    // With entries of length 3 and 4, offset 5 gives the second span and 2.
    if (offset < at + e.len) return {e.span, offset - at};
    at += e.len;
  }
  return {library::kDetachedSpan, 0};
}

// Keeps at_ as the start of entry index_ between calls, so nearby offsets take few steps in either
// direction.
std::pair<library::SpanBits, size_t> SpanMap::Cursor::span_at(size_t offset) {
  while (index_ > 0 && offset < at_) at_ -= entries_[--index_].len;
  while (index_ < entries_.size() && offset >= at_ + entries_[index_].len) at_ += entries_[index_++].len;
  if (index_ == entries_.size()) return {library::kDetachedSpan, 0};
  return {entries_[index_].span, offset - at_};
}

}  // namespace orvel::layout
