/*
 * Implements the storage of the math IR as hand-managed tagged unions, where the tag says which
 * payload is alive. MathIrKind holds the content of a component, MathIrItem holds a component,
 * spacing, space or tag, and MathIrEntry hands out the item it may hold. Constructors build the
 * payload in place, destroy() ends it and move_from() rebuilds it from another object, so tag and
 * live member must change together. Accessors check the tag before a read. The free functions at
 * the end build components from a style chain and classify items.
 */
#include "orvel-library/math/ir/item.h"

#include <cmath>
#include <new>

#include "support/expect.h"

namespace orvel::library::math {

using Kind = MathIrKind::Kind;

// ---- MathIrKind ----

MathIrKind::MathIrKind() : kind_(Kind::Run) { new (&run_) MathItems(); }
// A union member has no lifetime until it is constructed, so placement new is needed; plain
// assignment would write to an object that does not exist yet.
MathIrKind::MathIrKind(MathItems run) : kind_(Kind::Run) { new (&run_) MathItems(std::move(run)); }
MathIrKind::MathIrKind(LinesItem lines) : kind_(Kind::Lines) {
  new (&lines_) LinesItem(std::move(lines));
}
MathIrKind::MathIrKind(TextItem text) : kind_(Kind::Text) { new (&text_) TextItem(std::move(text)); }
MathIrKind::MathIrKind(NumberItem number) : kind_(Kind::Number) {
  new (&number_) NumberItem(std::move(number));
}
// Two kinds share this payload, so the caller names which one it is. Another kind would make
// destroy() end a member that was not built.
MathIrKind::MathIrKind(Kind kind, ContentItem content) : kind_(kind) {
  support::expect(kind == Kind::BoxContent || kind == Kind::External,
                  "borrowed content is a box or an external element");
  new (&content_) ContentItem(content);
}
// Glyphs have their own smart pointer member and do not go through boxed_, so the macro below
// leaves them out.
MathIrKind::MathIrKind(std::unique_ptr<GlyphItem> glyph) : kind_(Kind::Glyph) {
  support::expect(glyph != nullptr, "a glyph kind holds a glyph");
  new (&glyph_) std::unique_ptr<GlyphItem>(std::move(glyph));
}

// These payloads live on the heap behind one shared raw pointer. release() hands ownership to this
// object, and from then on the tag is the sole record of which type to delete.
#define ORVEL_MATH_BOXED_KIND(Type, K)                                  \
  MathIrKind::MathIrKind(std::unique_ptr<Type> p) : kind_(Kind::K) {    \
    support::expect(p != nullptr, "a boxed kind holds its payload");   \
    boxed_ = p.release();                                               \
  }
ORVEL_MATH_BOXED_KIND(RadicalItem, Radical)
ORVEL_MATH_BOXED_KIND(FencedItem, Fenced)
ORVEL_MATH_BOXED_KIND(FractionItem, Fraction)
ORVEL_MATH_BOXED_KIND(SkewedFractionItem, SkewedFraction)
ORVEL_MATH_BOXED_KIND(TableItem, Table)
ORVEL_MATH_BOXED_KIND(ScriptsItem, Scripts)
ORVEL_MATH_BOXED_KIND(AccentItem, Accent)
ORVEL_MATH_BOXED_KIND(CancelItem, Cancel)
ORVEL_MATH_BOXED_KIND(LineItem, Line)
ORVEL_MATH_BOXED_KIND(PrimesItem, Primes)
ORVEL_MATH_BOXED_KIND(HtmlElementItem, HtmlElement)
#undef ORVEL_MATH_BOXED_KIND

void MathIrKind::destroy() noexcept {
  // A boxed payload must be deleted as the type it was built with, so a new kind needs its own
  // case here as well as a constructor. The tag is left as it was: after this call the object may
  // be refilled by move_from() or abandoned, but not read.
  switch (kind_) {
    case Kind::Run: run_.~MathItems(); break;
    case Kind::Lines: lines_.~LinesItem(); break;
    case Kind::Text: text_.~TextItem(); break;
    case Kind::Number: number_.~NumberItem(); break;
    case Kind::BoxContent:
    case Kind::External: content_.~ContentItem(); break;
    case Kind::Glyph: glyph_.~unique_ptr(); break;
    // Deleting a null pointer does nothing, which covers a box that has been moved from.
    case Kind::Radical: delete static_cast<RadicalItem*>(boxed_); break;
    case Kind::Fenced: delete static_cast<FencedItem*>(boxed_); break;
    case Kind::Fraction: delete static_cast<FractionItem*>(boxed_); break;
    case Kind::SkewedFraction: delete static_cast<SkewedFractionItem*>(boxed_); break;
    case Kind::Table: delete static_cast<TableItem*>(boxed_); break;
    case Kind::Scripts: delete static_cast<ScriptsItem*>(boxed_); break;
    case Kind::Accent: delete static_cast<AccentItem*>(boxed_); break;
    case Kind::Cancel: delete static_cast<CancelItem*>(boxed_); break;
    case Kind::Line: delete static_cast<LineItem*>(boxed_); break;
    case Kind::Primes: delete static_cast<PrimesItem*>(boxed_); break;
    case Kind::HtmlElement: delete static_cast<HtmlElementItem*>(boxed_); break;
  }
}

// Expects this object to hold no live payload, as in a constructor or just after destroy();
// otherwise the old payload would leak. The source keeps its tag and, for kinds stored in place, a
// moved-from payload that its own destructor still ends.
void MathIrKind::move_from(MathIrKind&& o) noexcept {
  kind_ = o.kind_;
  switch (kind_) {
    case Kind::Run: new (&run_) MathItems(std::move(o.run_)); break;
    case Kind::Lines: new (&lines_) LinesItem(std::move(o.lines_)); break;
    case Kind::Text: new (&text_) TextItem(std::move(o.text_)); break;
    case Kind::Number: new (&number_) NumberItem(std::move(o.number_)); break;
    case Kind::BoxContent:
    case Kind::External: new (&content_) ContentItem(o.content_); break;
    case Kind::Glyph: new (&glyph_) std::unique_ptr<GlyphItem>(std::move(o.glyph_)); break;
    default:
      // The moved-from box is left empty; its owner only drops it.
      boxed_ = o.boxed_;
      // Without this, both objects would delete the same payload.
      o.boxed_ = nullptr;
      break;
  }
}

MathIrKind::MathIrKind(MathIrKind&& other) noexcept { move_from(std::move(other)); }
MathIrKind& MathIrKind::operator=(MathIrKind&& other) noexcept {
  // On self-assignment destroy() would end the very payload that move_from() is about to read.
  if (this != &other) {
    destroy();
    move_from(std::move(other));
  }
  return *this;
}
MathIrKind::~MathIrKind() { destroy(); }

namespace {
// Shared by the accessors of the three types below and above: a tag that does not match means the
// requested member is not alive.
void require(bool ok) { support::expect(ok, "a math item is read as its own kind"); }
}  // namespace

MathItems& MathIrKind::run() { require(kind_ == Kind::Run); return run_; }
const MathItems& MathIrKind::run() const { require(kind_ == Kind::Run); return run_; }
LinesItem& MathIrKind::lines() { require(kind_ == Kind::Lines); return lines_; }
const LinesItem& MathIrKind::lines() const { require(kind_ == Kind::Lines); return lines_; }
TextItem& MathIrKind::text() { require(kind_ == Kind::Text); return text_; }
const TextItem& MathIrKind::text() const { require(kind_ == Kind::Text); return text_; }
NumberItem& MathIrKind::number() { require(kind_ == Kind::Number); return number_; }
const NumberItem& MathIrKind::number() const { require(kind_ == Kind::Number); return number_; }
const ContentItem& MathIrKind::content() const {
  require(kind_ == Kind::BoxContent || kind_ == Kind::External);
  return content_;
}
GlyphItem& MathIrKind::glyph() { require(kind_ == Kind::Glyph); return *glyph_; }
const GlyphItem& MathIrKind::glyph() const { require(kind_ == Kind::Glyph); return *glyph_; }

// The null test is there because a moved-from box keeps its tag but not its payload. The accessor
// is const yet returns a mutable reference: constness covers the pointer and not the boxed item,
// so a const kind does not protect what it owns.
#define ORVEL_MATH_BOXED_ACCESSOR(Type, name, K)                     \
  Type& MathIrKind::name() const {                                   \
    require(kind_ == Kind::K && boxed_ != nullptr);                  \
    return *static_cast<Type*>(boxed_);                              \
  }
ORVEL_MATH_BOXED_ACCESSOR(RadicalItem, radical, Radical)
ORVEL_MATH_BOXED_ACCESSOR(FencedItem, fenced, Fenced)
ORVEL_MATH_BOXED_ACCESSOR(FractionItem, fraction, Fraction)
ORVEL_MATH_BOXED_ACCESSOR(SkewedFractionItem, skewed_fraction, SkewedFraction)
ORVEL_MATH_BOXED_ACCESSOR(TableItem, table, Table)
ORVEL_MATH_BOXED_ACCESSOR(ScriptsItem, scripts, Scripts)
ORVEL_MATH_BOXED_ACCESSOR(AccentItem, accent, Accent)
ORVEL_MATH_BOXED_ACCESSOR(CancelItem, cancel, Cancel)
ORVEL_MATH_BOXED_ACCESSOR(LineItem, line, Line)
ORVEL_MATH_BOXED_ACCESSOR(PrimesItem, primes, Primes)
ORVEL_MATH_BOXED_ACCESSOR(HtmlElementItem, html_element, HtmlElement)
#undef ORVEL_MATH_BOXED_ACCESSOR

// ---- SpacingItem ----

double SpacingItem::width() const {
  // With em 0.5, font_size 10 and abs 2 the width is 7. A product that overflows or is NaN drops
  // to 0 and leaves abs alone.
  double product = em * font_size;
  if (!std::isfinite(product)) product = 0;
  double sum = abs + product;
  // The product is finite by now, so the sum is NaN just when abs is. An infinite abs is returned
  // as it is.
  return std::isnan(sum) ? 0 : sum;
}

// ---- MathIrItem ----

MathIrItem::MathIrItem(MathComponent&& component) : tag_(kComponent) {
  new (&component_) MathComponent(std::move(component));
}
MathIrItem::MathIrItem(SpacingItem spacing) : tag_(kSpacing) { new (&spacing_) SpacingItem(spacing); }
MathIrItem::MathIrItem(Tag tag) : tag_(kTag) { new (&tag_item_) Tag(std::move(tag)); }

void MathIrItem::destroy() noexcept {
  switch (tag_) {
    case kComponent: component_.~MathComponent(); break;
    case kTag: tag_item_.~Tag(); break;
    default: break;  // trivially destructible, or no payload
  }
}

// Has the same contract as MathIrKind::move_from(): the target must hold no live payload, and the
// source keeps its tag.
void MathIrItem::move_from(MathIrItem&& o) noexcept {
  tag_ = o.tag_;
  switch (tag_) {
    case kComponent: new (&component_) MathComponent(std::move(o.component_)); break;
    case kSpacing: new (&spacing_) SpacingItem(o.spacing_); break;
    case kTag: new (&tag_item_) Tag(std::move(o.tag_item_)); break;
    // A plain source space has no payload, so the copied tag is all there is to move.
    default: break;
  }
}

MathIrItem::MathIrItem(MathIrItem&& other) noexcept { move_from(std::move(other)); }
MathIrItem& MathIrItem::operator=(MathIrItem&& other) noexcept {
  if (this != &other) {
    destroy();
    move_from(std::move(other));
  }
  return *this;
}
MathIrItem::~MathIrItem() { destroy(); }

// These references point into the union and go stale once the item is assigned to or destroyed.
MathComponent& MathIrItem::component() { require(tag_ == kComponent); return component_; }
const MathComponent& MathIrItem::component() const { require(tag_ == kComponent); return component_; }
SpacingItem& MathIrItem::spacing() { require(tag_ == kSpacing); return spacing_; }
const SpacingItem& MathIrItem::spacing() const { require(tag_ == kSpacing); return spacing_; }
Tag& MathIrItem::tag() { require(tag_ == kTag); return tag_item_; }
const Tag& MathIrItem::tag() const { require(tag_ == kTag); return tag_item_; }

// ---- MathIrEntry ----

MathIrItem& MathIrEntry::item() { require(is_item()); return item_; }
const MathIrItem& MathIrEntry::item() const { require(is_item()); return item_; }
// Returns a reference into the entry, so nothing moves until the caller constructs or assigns from
// it. The entry goes on owning the moved-from item.
MathIrItem&& MathIrEntry::take_item() && {
  require(is_item());
  return std::move(item_);
}

// ---- Building ----

MathIrItem make_component(const StyleChain& chain, std::optional<MathClass> cls, SpanBits span,
                          MathIrKind&& kind) {
  // The header is computed from the chain on each call. split_at_align_points bypasses this helper
  // so that it can reuse one header for several runs.
  return MathIrItem(MathComponent(math_style_of_chain(chain, cls, span), std::move(kind), chain));
}

// Filler for short rows and cells: a component whose run has no items and whose span is detached.
// It takes up a column without adding content.
MathIrItem empty_run(const StyleChain& chain) {
  return make_component(chain, std::nullopt, kDetachedSpan, MathIrKind(MathItems{}));
}

// Reports a component's own class, which may be empty. Unlike effective_class() in process.cpp it
// derives nothing from fence delimiters and does not fall back to Normal, so callers must handle
// an empty result.
std::optional<MathClass> class_of_wrapped(const MathIrItem& item) {
  switch (item.variant()) {
    case MathIrItem::Variant::Component: return item.component().cls;
    case MathIrItem::Variant::Spacing:
    case MathIrItem::Variant::Space: return MathClass::Space;
    case MathIrItem::Variant::Tag: return MathClass::Special;
  }
  return std::nullopt;
}

}  // namespace orvel::library::math
