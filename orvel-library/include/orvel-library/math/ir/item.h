// Math items: the tree an equation body becomes between its elements and
// the page.
//
// Contract: an item is a plain value owned by its parent; it is moved,
// never copied or shared (the one exception is the group record that the
// segments of a delimited group spanning several lines point to). Compound
// payloads own their children through heap boxes; runs and rows hold their
// items in plain vectors. Components borrow their style chain and the
// content of box and external items from the resolution arena (math/ir/
// arena.h) or from the caller's chain, so the arena and the realized body
// must outlive the tree. `Linebreak` and `AlignPoint` exist only as entries
// of the resolution buffer (`MathIrEntry`); no item ever holds one. An item
// fits in 128 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvel-library/foundations/styles.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/math/header.h"
#include "orvel-library/math/ir/glyph_item.h"

namespace orvel::library::math {

class MathIrItem;
struct RadicalItem;
struct FencedItem;
struct FractionItem;
struct SkewedFractionItem;
struct TableItem;
struct ScriptsItem;
struct AccentItem;
struct CancelItem;
struct LineItem;
struct PrimesItem;
struct HtmlElementItem;

using MathItems = std::vector<MathIrItem>;

// Rows of equal length, one item per cell; `on_axis` centres the laid-out
// lines on the math axis (a text of several lines).
struct LinesItem {
  std::vector<MathItems> rows;
  bool on_axis = false;
};

// A text run; its span is the component's.
struct TextItem {
  Locator locator;
  Str text;  // already styled
};

// Digits with at most one decimal point, already styled.
struct NumberItem {
  Str text;
};

// A box or any other layoutable element, borrowed from the realized body.
struct ContentItem {
  Locator locator;
  const Value* content = nullptr;
};

// What a component is: one of the kinds below with its payload.
class MathIrKind {
 public:
  enum class Kind : uint8_t {
    Run = 0,
    Lines = 1,
    Radical = 2,
    Fenced = 3,
    Fraction = 4,
    SkewedFraction = 5,
    Table = 6,
    Scripts = 7,
    Accent = 8,
    Cancel = 9,
    Line = 10,
    Primes = 11,
    Text = 12,
    Number = 13,
    Glyph = 14,
    BoxContent = 15,
    HtmlElement = 16,
    External = 17,
  };

  MathIrKind();  // an empty run
  explicit MathIrKind(MathItems run);
  explicit MathIrKind(LinesItem lines);
  explicit MathIrKind(TextItem text);
  explicit MathIrKind(NumberItem number);
  // A box (`BoxContent`) or any other element (`External`).
  MathIrKind(Kind kind, ContentItem content);
  explicit MathIrKind(std::unique_ptr<GlyphItem> glyph);
  explicit MathIrKind(std::unique_ptr<RadicalItem> p);
  explicit MathIrKind(std::unique_ptr<FencedItem> p);
  explicit MathIrKind(std::unique_ptr<FractionItem> p);
  explicit MathIrKind(std::unique_ptr<SkewedFractionItem> p);
  explicit MathIrKind(std::unique_ptr<TableItem> p);
  explicit MathIrKind(std::unique_ptr<ScriptsItem> p);
  explicit MathIrKind(std::unique_ptr<AccentItem> p);
  explicit MathIrKind(std::unique_ptr<CancelItem> p);
  explicit MathIrKind(std::unique_ptr<LineItem> p);
  explicit MathIrKind(std::unique_ptr<PrimesItem> p);
  explicit MathIrKind(std::unique_ptr<HtmlElementItem> p);

  MathIrKind(MathIrKind&& other) noexcept;
  MathIrKind& operator=(MathIrKind&& other) noexcept;
  MathIrKind(const MathIrKind&) = delete;
  MathIrKind& operator=(const MathIrKind&) = delete;
  ~MathIrKind();

  Kind kind() const { return kind_; }

  // Each accessor requires its kind (an invariant).
  MathItems& run();
  const MathItems& run() const;
  LinesItem& lines();
  const LinesItem& lines() const;
  TextItem& text();
  const TextItem& text() const;
  NumberItem& number();
  const NumberItem& number() const;
  // `BoxContent` and `External`.
  const ContentItem& content() const;
  GlyphItem& glyph();
  const GlyphItem& glyph() const;
  RadicalItem& radical() const;
  FencedItem& fenced() const;
  FractionItem& fraction() const;
  SkewedFractionItem& skewed_fraction() const;
  TableItem& table() const;
  ScriptsItem& scripts() const;
  AccentItem& accent() const;
  CancelItem& cancel() const;
  LineItem& line() const;
  PrimesItem& primes() const;
  HtmlElementItem& html_element() const;

 private:
  void destroy() noexcept;
  void move_from(MathIrKind&& other) noexcept;

  Kind kind_;
  union {
    MathItems run_;
    LinesItem lines_;
    TextItem text_;
    NumberItem number_;
    ContentItem content_;
    std::unique_ptr<GlyphItem> glyph_;
    // Every other kind: a box of its own payload type, by `kind_`.
    void* boxed_;
  };
};

// One math construct: its header, what it is, and the chain in force.
struct MathComponent : MathHeader {
  // The kind by reference: a component is built once and moved into its
  // item, and every by-value step on the way cost a move and a destroy.
  MathComponent(MathHeader header, MathIrKind&& kind, StyleChain styles)
      : MathHeader(header), kind(std::move(kind)), styles(styles) {}

  MathIrKind kind;
  StyleChain styles;
};

// Explicit horizontal space: abs plus em times the font size in force where
// it was written.
struct SpacingItem {
  double abs = 0;  // units of 1/127 pt
  double em = 0;
  double font_size = 0;  // units of 1/127 pt
  bool weak = false;

  // A NaN or infinite product counts as 0, and so does a NaN sum.
  double width() const;
};

class MathIrEntry;

// A component, an explicit spacing, a plain source space, or an
// introspection tag.
class MathIrItem {
 public:
  enum class Variant : uint8_t { Component, Spacing, Space, Tag };

  MathIrItem(MathComponent&& component);
  MathIrItem(SpacingItem spacing);
  MathIrItem(Tag tag);
  static MathIrItem space() { return MathIrItem(Variant::Space); }

  MathIrItem(MathIrItem&& other) noexcept;
  MathIrItem& operator=(MathIrItem&& other) noexcept;
  MathIrItem(const MathIrItem&) = delete;
  MathIrItem& operator=(const MathIrItem&) = delete;
  ~MathIrItem();

  Variant variant() const { return static_cast<Variant>(tag_); }
  bool is_component() const { return tag_ == kComponent; }
  bool is_spacing() const { return tag_ == kSpacing; }
  bool is_space() const { return tag_ == kSpace; }
  bool is_tag() const { return tag_ == kTag; }

  // Each accessor requires its variant (an invariant).
  MathComponent& component();
  const MathComponent& component() const;
  SpacingItem& spacing();
  const SpacingItem& spacing() const;
  Tag& tag();
  const Tag& tag() const;

  // The component, or null for the other variants.
  MathComponent* as_component() { return is_component() ? &component_ : nullptr; }
  const MathComponent* as_component() const { return is_component() ? &component_ : nullptr; }

 private:
  friend class MathIrEntry;
  // The two markers share the item's storage, so an entry is no larger.
  static constexpr uint8_t kComponent = 0, kSpacing = 1, kSpace = 2, kTag = 3, kLinebreak = 4,
                           kAlignPoint = 5;
  explicit MathIrItem(Variant v) : tag_(static_cast<uint8_t>(v)) {}
  explicit MathIrItem(uint8_t marker) : tag_(marker) {}
  void destroy() noexcept;
  void move_from(MathIrItem&& other) noexcept;

  union {
    MathComponent component_;
    SpacingItem spacing_;
    Tag tag_item_;
  };
  uint8_t tag_;
};

// A component (header, kind and style chain, whose link remembers two
// numbers and its hash) and the tag.
static_assert(sizeof(MathIrItem) <= 160, "a math item stays a component and its tag");

// What resolution appends to its buffer: an item, or one of the two markers
// that processing and row building remove.
class MathIrEntry {
 public:
  enum class Variant : uint8_t { Component, Spacing, Space, Tag, Linebreak, AlignPoint };

  MathIrEntry(MathIrItem&& item) : item_(std::move(item)) {}
  static MathIrEntry linebreak() { return MathIrEntry(MathIrItem(MathIrItem::kLinebreak)); }
  static MathIrEntry align_point() { return MathIrEntry(MathIrItem(MathIrItem::kAlignPoint)); }

  Variant variant() const { return static_cast<Variant>(item_.tag_); }
  bool is_item() const { return item_.tag_ < MathIrItem::kLinebreak; }
  bool is_linebreak() const { return item_.tag_ == MathIrItem::kLinebreak; }
  bool is_align_point() const { return item_.tag_ == MathIrItem::kAlignPoint; }

  // Require an item (an invariant). `take_item` hands the entry's own item
  // on to be moved from, so taking it into a list costs one move, not two.
  MathIrItem& item();
  const MathIrItem& item() const;
  MathIrItem&& take_item() &&;

  // The component, or null for markers and the other variants.
  MathComponent* as_component() { return is_item() ? item_.as_component() : nullptr; }
  const MathComponent* as_component() const { return is_item() ? item_.as_component() : nullptr; }

 private:
  MathIrItem item_;
};

static_assert(sizeof(MathIrEntry) == sizeof(MathIrItem));

// ---- Boxed payloads ----

struct RadicalItem {
  MathIrItem radicand;
  MathIrItem sign;
  std::optional<MathIrItem> index;
};

// The rows of a delimited group that spans several lines, flattened into
// one list of cells and shared by all its segments; `measured` caches the
// group's height once layout has measured it.
struct FencedGroup {
  MathItems cells;
  StyleChain styles;
  std::optional<double> measured;
};

// A delimited group. Its body is one item, or, for one segment of a group
// across lines, the shared group and this segment's cell index.
struct FencedItem {
  std::optional<MathIrItem> open;
  std::optional<MathIrItem> close;
  std::optional<MathIrItem> body;
  std::shared_ptr<FencedGroup> group;
  uint32_t cell = 0;
  bool from_lr = false;
};

struct FractionItem {
  MathIrItem num;
  MathIrItem denom;
  double side_space = 0.1;  // em
  bool rule = true;
};

struct SkewedFractionItem {
  MathIrItem num;
  MathIrItem denom;
  MathIrItem slash;
};

// A relative length with its em part already resolved.
struct ResolvedRel {
  double ratio = 0;
  double abs = 0;  // units of 1/127 pt
};

// The resolved augmentation lines of a matrix and the settings of a cancel
// line: records of their resolvers, shared so that this header needs
// neither definition.
struct ResolvedAugment;
struct CancelSettings;

// A grid of cells, each cell one item per alignment column.
struct TableItem {
  std::vector<std::vector<MathItems>> rows;
  std::shared_ptr<const ResolvedAugment> augment;  // none without augmentation
  ResolvedRel column_gap;
  ResolvedRel row_gap;
  uint8_t align = 1;        // start 0, center 1, end 2
  uint8_t alternation = 0;  // none 0, left 1, right 2
};

// The six attachment positions, top and bottom first.
struct ScriptsItem {
  MathIrItem base;
  std::optional<MathIrItem> t, b, tl, bl, tr, br;
};

struct AccentItem {
  MathIrItem base;
  MathIrItem accent;
  bool bottom = false;
  bool dotless = false;
  bool extend_frame = false;  // grow to hold an accent wider than the base
};

struct CancelItem {
  MathIrItem body;
  std::shared_ptr<const CancelSettings> settings;
};

struct LineItem {
  MathIrItem body;
  bool under = false;
};

struct PrimesItem {
  uint64_t count = 0;  // 0, or 5 and more
};

struct HtmlElementItem {
  std::optional<MathIrItem> body;
  const Value* element = nullptr;
};

// ---- Building ----

// A component whose header comes from `chain` with the class and span
// given; its style chain is `chain`.
MathIrItem make_component(const StyleChain& chain, std::optional<MathClass> cls, SpanBits span,
                          MathIrKind&& kind);
// An empty run over `chain`: class none, detached span.
MathIrItem empty_run(const StyleChain& chain);

// The class a wrapper takes from the item it wraps: a component's own
// class, space for a spacing or space, special for a tag.
std::optional<MathClass> class_of_wrapped(const MathIrItem& item);

}  // namespace orvel::library::math
