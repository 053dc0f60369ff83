// The block element: the block-level container, with a size, a background,
// a border, spacing to its neighbours and a body that is content or, when an
// element's own layout rule built the block, a layout routine together with
// the content it stands for (`BlockContents`).
//
// `spacing` is a shorthand for `above` and `below` and is never stored: it
// has no field id, and a block never reports it as set.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/layout/sides_stroke.h"

namespace orvel::library {

class Frame;
struct Locator;
struct LayoutRegion;
struct Regions;

// Lays the captured content out into one frame.
using BlockSingleFn = SourceResult<Frame> (*)(const ContentValue& captured, EngineContext& engine,
                                              const Locator& locator, StyleChain styles,
                                              const LayoutRegion& region);
// Lays the captured content out over the regions, one frame per region used.
using BlockMultiFn = SourceResult<std::vector<Frame>> (*)(const ContentValue& captured,
                                                          EngineContext& engine,
                                                          const Locator& locator,
                                                          StyleChain styles,
                                                          const Regions& regions);

struct BlockSingleCallback {
  ContentValue captured;
  BlockSingleFn f = nullptr;
};
struct BlockMultiCallback {
  ContentValue captured;
  BlockMultiFn f = nullptr;
};
// Content, or a routine with the content it lays out. Two contents are
// equal by their content alone: the routine takes no part (it does in the
// hash, by identity).
using BlockContents = std::variant<ContentValue, BlockSingleCallback, BlockMultiCallback>;
// None or contents: the value of `body`.
using BlockBody = std::optional<BlockContents>;

bool block_contents_eq(const BlockContents& a, const BlockContents& b);
// The content a body holds or stands for.
const ContentValue& block_contents_content(const BlockContents& c);

template <>
struct Cast<BlockBody> {
  static bool accepts(const Value& v) { return Cast<ContentValue>::accepts(v); }
  static HintedResult<BlockBody> cast(Value v);
  static CastInfo describe() { return Cast<OptionalContent>::describe(); }
};
template <>
struct FieldType<BlockBody> {
  // A layouter body reads as auto: it has no value in the language.
  static Value to_value(const BlockBody& v);
  static void hash(DynHasher& h, const BlockBody& v);
  static bool eq(const BlockBody& a, const BlockBody& b);
  static std::string debug(const BlockBody& v);
};

class BlockElem : public ContentHeader {
 public:
  std::optional<Smart<Rel>> width;
  std::optional<Sizing> height;
  std::optional<bool> breakable;
  std::optional<OptionalPaint> fill;
  std::optional<SidesStroke> stroke;
  std::optional<CornersRel> radius;
  std::optional<SidesRel> inset;
  std::optional<SidesRel> outset;
  std::optional<Smart<Spacing>> above;
  std::optional<Smart<Spacing>> below;
  std::optional<bool> clip;
  std::optional<bool> sticky;
  std::optional<BlockBody> body;

  static constexpr ElementInfo info{
      "block", "Block",
      "A block-level container. Such a container can be used to separate content, size it, "
      "and give it a background or border.",
      "BlockElem", "layout/container"};
  static auto fields();
  static std::optional<uint8_t> field_id(std::string_view name);
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);

  // Every layout element's rule makes a block once per layout attempt, and a
  // block is too large for the allocator's per-thread cache: its memory is
  // recycled per thread.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};

extern template const ElementRecord& element_record<BlockElem>();

// The defaults shared by every read, built once.
const OptionalPaint& block_fill_default();
const SidesStroke& block_stroke_default();
const BlockBody& block_body_default();

// The innermost `fill` and `body` of block along the chain, unfolded, else
// the default.
OptionalPaint block_fill_from_styles(const StyleChain& chain);
BlockBody block_body_from_styles(const StyleChain& chain);

// A block whose body is a layout routine, every other field unset.
Value block_with_single_layouter(ContentValue captured, BlockSingleFn f);
Value block_with_multi_layouter(ContentValue captured, BlockMultiFn f);

inline auto BlockElem::fields() {
  using SR = SidesRel;
  return FieldList{
      Settable<&BlockElem::width>{"width", "The block's width.",
                                  [] { return Smart<Rel>::auto_(); }},
      Settable<&BlockElem::height>{
          "height",
          "The block's height. When the height is larger than the remaining space on a page "
          "and `breakable` is `true`, the block will continue on the next page with the "
          "remaining height.",
          [] { return Sizing::auto_(); }},
      Settable<&BlockElem::breakable>{
          "breakable", "Whether the block is breakable and can thus break across multiple pages.",
          [] { return true; }},
      Settable<&BlockElem::fill>{"fill", "The block's background color.",
                                 [] { return block_fill_default(); }},
      Settable<&BlockElem::stroke>{
          "stroke", "The block's border color.", [] { return block_stroke_default(); },
          &fold_sides_stroke_into},
      Settable<&BlockElem::radius>{"radius", "How much to round the block's corners.",
                                   [] { return CornersRel{}; },
                                   [](CornersRel& inner, const CornersRel& outer) {
                                     inner = fold_corners_rel(inner, outer);
                                   }},
      Settable<&BlockElem::inset>{
          "inset", "How much to pad the block's content.", [] { return SR{}; },
          [](SR& inner, const SR& outer) { inner = fold_sides_rel(inner, outer); }},
      Settable<&BlockElem::outset>{
          "outset", "How much to expand the block's size without affecting the layout.",
          [] { return SR{}; }, [](SR& inner, const SR& outer) { inner = fold_sides_rel(inner, outer); }},
      External<BlockElem, Smart<Spacing>>{
          "spacing",
          "The spacing around the block. When `auto`, inherits the paragraph `spacing`. For "
          "two adjacent blocks, the larger of the first block's `below` and the second "
          "block's `above` spacing wins. Moreover, block spacing takes precedence over "
          "paragraph spacing.",
          [] { return Smart<Spacing>::of(Spacing::of_rel(Rel{Length{0, 1.2}, {}})); }},
      Settable<&BlockElem::above>{"above",
                                  "The spacing between this block and its predecessor.",
                                  [] { return Smart<Spacing>::auto_(); }},
      Settable<&BlockElem::below>{"below", "The spacing between this block and its successor.",
                                  [] { return Smart<Spacing>::auto_(); }},
      Settable<&BlockElem::clip>{"clip",
                                 "Whether to clip the content inside the block.",
                                 [] { return false; }},
      Settable<&BlockElem::sticky>{
          "sticky",
          "Whether this block must stick to the following one, with no break in between.",
          [] { return false; }},
      PositionalSettable<&BlockElem::body>{"body", "The contents of the block.",
                                           [] { return block_body_default(); }},
  };
}

}  // namespace orvel::library
