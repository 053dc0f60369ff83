// The pieces of a collected paragraph: its inline items, the segments that
// collection produces, and the map from paragraph text bytes back to the
// spans of the children that produced them.
//
//   ParItem item = ParItem::spacing(pt(5), /*weak=*/true);
//   std::string_view form = par_item_text_form(item);   // " "
//
// Contract: every item has a textual form that stands for it in the
// paragraph text (what bidirectional analysis and line breaking see):
// text its own, spacing of either kind one space, a frame U+FFFC, a tag
// nothing, a skip its control text. An item is a plain value; a frame item
// shares its frame's item list, a tag item its tag's content.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "orvel-layout/inline/shaped_text.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/locator.h"

namespace orvel::layout {

struct SpacingItem {
  double amount = 0;  // absolute, may be negative
  bool weak = false;
};

// A box of fractional width: laid out only when its line is committed and
// its share of the remaining width is known.
struct FrBox {
  library::Value box;  // the box element content
  library::Locator locator;
  library::StyleChain styles;
};
struct FrSpacingItem {
  double fr = 0;
  std::optional<FrBox> box;
};

struct TagItemRef {
  const library::Tag* tag = nullptr;  // held by the tag element, which outlives the paragraph
};

// A control text that takes part in bidirectional analysis and lays out to
// nothing.
struct SkipItem {
  std::string_view text;
};

class ParItem {
 public:
  enum class Kind : uint8_t { Text, Spacing, FrSpacing, Frame, Tag, Skip };

  static ParItem text(ShapedText t) { return ParItem(std::move(t)); }
  static ParItem spacing(double amount, bool weak) { return ParItem(SpacingItem{amount, weak}); }
  static ParItem fr_spacing(double fr, std::optional<FrBox> box = std::nullopt) {
    return ParItem(FrSpacingItem{fr, std::move(box)});
  }
  static ParItem frame(library::Frame f) { return ParItem(std::move(f)); }
  static ParItem tag(const library::Tag& t) { return ParItem(TagItemRef{&t}); }
  static ParItem skip(std::string_view control) { return ParItem(SkipItem{control}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  const ShapedText* as_text() const { return std::get_if<ShapedText>(&v_); }
  ShapedText* as_text_mut() { return std::get_if<ShapedText>(&v_); }
  const SpacingItem* as_spacing() const { return std::get_if<SpacingItem>(&v_); }
  SpacingItem* as_spacing_mut() { return std::get_if<SpacingItem>(&v_); }
  const FrSpacingItem* as_fr_spacing() const { return std::get_if<FrSpacingItem>(&v_); }
  const library::Frame* as_frame() const { return std::get_if<library::Frame>(&v_); }
  library::Frame* as_frame_mut() { return std::get_if<library::Frame>(&v_); }
  const library::Tag* as_tag() const {
    const TagItemRef* r = std::get_if<TagItemRef>(&v_);
    return r ? r->tag : nullptr;
  }
  const SkipItem* as_skip() const { return std::get_if<SkipItem>(&v_); }

 private:
  template <class T>
  explicit ParItem(T v) : v_(std::move(v)) {}
  std::variant<ShapedText, SpacingItem, FrSpacingItem, library::Frame, TagItemRef, SkipItem> v_;
};

// The text the item stands for in the paragraph text.
std::string_view par_item_text_form(const ParItem& item);

// One piece of the collection: a run of text with one style chain, shaped
// later, or a ready item.
struct TextRun {
  size_t len = 0;
  library::StyleChain styles;
};
struct ParSegment {
  std::variant<TextRun, ParItem> v;

  const TextRun* as_run() const { return std::get_if<TextRun>(&v); }
  TextRun* as_run_mut() { return std::get_if<TextRun>(&v); }
  const ParItem* as_item() const { return std::get_if<ParItem>(&v); }
  ParItem* as_item_mut() { return std::get_if<ParItem>(&v); }
  // The byte length of the segment's text.
  size_t len() const;
};

// (byte length, span) pairs in text order; the lengths add up to the text
// length.
class SpanMap {
 public:
  struct Entry {
    size_t len = 0;
    library::SpanBits span = library::kDetachedSpan;
  };
  void push(size_t len, library::SpanBits span) { entries_.push_back({len, span}); }
  const std::vector<Entry>& entries() const { return entries_; }
  size_t total() const;
  // The span of the byte at `offset` and the offset's distance from the
  // start of that span's piece; detached past the end.
  std::pair<library::SpanBits, size_t> span_at(size_t offset) const;

  // Answers span_at for a run of nearby offsets (a text item's glyphs, in
  // either direction) by walking on from the previous answer rather than
  // from the start.
  class Cursor {
   public:
    explicit Cursor(const SpanMap& map) : entries_(map.entries_) {}
    std::pair<library::SpanBits, size_t> span_at(size_t offset);

   private:
    const std::vector<Entry>& entries_;
    size_t index_ = 0, at_ = 0;  // entry index_ starts at byte at_
  };

 private:
  std::vector<Entry> entries_;
};

}  // namespace orvel::layout
