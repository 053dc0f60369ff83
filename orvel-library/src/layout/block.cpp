/*
 * Reads block arguments into an element or a list of set rules, and defines how a block's body is
 * cast, hashed, compared and printed. construct and set share one argument reader, so both take
 * the same names in the same order. A body is empty, plain content, or a callback with captured
 * content; casting a value yields only the first two, and callbacks come in through the two
 * layouter functions at the end. Fields are addressed by number, and the numbers in set and in the
 * style readers must agree.
 */
#include "orvel-library/layout/block.h"

#include <cstdio>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/readers.h"
#include "orvel-utils/recycled_memory.h"

namespace orvel::library {

// Explicit instantiation: the record's accessor is emitted here, so other translation units can
// link to it.
template const ElementRecord& element_record<BlockElem>();

namespace {
using BlockMemory = utils::RecycledMemory<sizeof(BlockElem), 16>;
}  // namespace

// Only requests of exactly the element's size use the recycled memory; a larger derived class
// would go to the global heap.
void* BlockElem::operator new(std::size_t size) {
  return size == sizeof(BlockElem) ? BlockMemory::take() : ::operator new(size);
}

// Repeats the size test of operator new, so that each piece of memory returns to where it was
// taken from.
void BlockElem::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(BlockElem))
    BlockMemory::give(p);
  else
    ::operator delete(p);
}

namespace {

std::string address_text(const void* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

template <class Fn>
uint64_t routine_identity(Fn f) {
  // The hash takes integers, so the function's address stands for it. The number holds within one
  // run of the process only.
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(reinterpret_cast<const void*>(f)));
}

// The arguments of construct and set, in taking order, read into `a` where
// it will stay: the element is large, and each move of it costs.
SourceResult<void> take_block_args(BlockElem& a, Args& args) {
  LW_TRY(a.width, take_named_auto_rel_length(args, "width"));
  LW_TRY(a.height, take_named_sizing(args, "height"));
  LW_TRY(a.breakable, args.take_named<bool>("breakable"));
  LW_TRY(a.fill, take_named_fill(args));
  LW_TRY(a.stroke, take_named_sides_stroke(args));
  LW_TRY(a.radius, take_named_corners_rel(args));
  LW_TRY(a.inset, take_named_sides_rel(args, "inset"));
  LW_TRY(a.outset, take_named_sides_rel(args, "outset"));
  // A shorthand kept out of the element: it fills whichever of above and below was not given. With
  // spacing 10pt and above 4pt, above stays 4pt and below becomes 10pt.
  LW_TRY(auto spacing, take_named_smart_spacing(args, "spacing"));
  LW_TRY(a.above, take_named_smart_spacing(args, "above"));
  if (!a.above) a.above = spacing;
  LW_TRY(a.below, take_named_smart_spacing(args, "below"));
  if (!a.below) a.below = spacing;
  LW_TRY(a.clip, args.take_named<bool>("clip"));
  LW_TRY(a.sticky, args.take_named<bool>("sticky"));
  LW_TRY(auto body, find_positional_body(args));
  // The outer optional tells whether a body was passed, the inner one whether it was none. A
  // passed none is stored as a present but empty body, so set still emits a property for it; with
  // no argument the field stays unset.
  if (body) {
    if (*body)
      a.body = BlockBody(BlockContents(std::move(**body)));
    else
      a.body = BlockBody();
  }
  return {};
}

}  // namespace

bool block_contents_eq(const BlockContents& a, const BlockContents& b) {
  // The index test keeps plain content apart from a callback that captured equal content.
  return a.index() == b.index() && FieldType<ContentValue>::eq(block_contents_content(a),
                                                               block_contents_content(b));
}

const ContentValue& block_contents_content(const BlockContents& c) {
  if (const auto* content = std::get_if<ContentValue>(&c)) return *content;
  if (const auto* single = std::get_if<BlockSingleCallback>(&c)) return single->captured;
  // std::get throws on a mismatch, so a new kind of contents needs its own branch above.
  return std::get<BlockMultiCallback>(c).captured;
}

HintedResult<BlockBody> Cast<BlockBody>::cast(Value v) {
  LW_TRY(OptionalContent c, cast_content(std::move(v)));
  // None becomes a body that is present as a value but holds nothing.
  if (!c) return BlockBody();
  return BlockBody(BlockContents(std::move(*c)));
}

Value FieldType<BlockBody>::to_value(const BlockBody& v) {
  if (!v) return Value::none();
  if (const auto* content = std::get_if<ContentValue>(&*v)) return content->v;
  // A callback has no form as a user value, so auto is reported in its place.
  return Value::auto_();
}

void FieldType<BlockBody>::hash(DynHasher& h, const BlockBody& v) {
  // Presence and kind go in before the content, so an empty body, plain content and a callback
  // capturing that content feed different sequences to the hasher.
  h.write_u64(v ? 1 : 0);
  if (!v) return;
  h.write_u64(v->index());
  FieldType<ContentValue>::hash(h, block_contents_content(*v));
  if (const auto* single = std::get_if<BlockSingleCallback>(&*v))
    h.write_u64(routine_identity(single->f));
  if (const auto* multi = std::get_if<BlockMultiCallback>(&*v))
    h.write_u64(routine_identity(multi->f));
}

bool FieldType<BlockBody>::eq(const BlockBody& a, const BlockBody& b) {
  // With at least one side empty, the two are equal only if both are; past this line both can be
  // dereferenced.
  if (!a || !b) return a.has_value() == b.has_value();
  return block_contents_eq(*a, *b);
}

std::string FieldType<BlockBody>::debug(const BlockBody& v) {
  if (!v) return "None";
  const std::string captured = FieldType<ContentValue>::debug(block_contents_content(*v));
  if (std::holds_alternative<ContentValue>(*v)) return "Some(Content(" + captured + "))";
  if (const auto* single = std::get_if<BlockSingleCallback>(&*v))
    return "Some(SingleLayouter(BlockSingleCallback { captured: " + captured +
           ", f: " + address_text(reinterpret_cast<const void*>(single->f)) + " }))";
  const auto& multi = std::get<BlockMultiCallback>(*v);
  return "Some(MultiLayouter(BlockMultiCallback { captured: " + captured +
         ", f: " + address_text(reinterpret_cast<const void*>(multi.f)) + " }))";
}

std::optional<uint8_t> BlockElem::field_id(std::string_view name) {
  // The name has no id, because take_block_args folds it into above and below and nothing is
  // stored under it.
  if (name == "spacing") return std::nullopt;
  const auto& fields = element_detail::fields<BlockElem>();
  // A field's id is its position in the list, so reordering the list changes the numbers that set
  // and the style readers rely on.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return static_cast<uint8_t>(i);
  return std::nullopt;
}

SourceResult<Value> BlockElem::construct(EngineContext&, Args& args) {
  auto e = make_rc<BlockElem>();
  // Arguments are read straight into the counted object; on an error the pointer releases it on
  // return.
  LW_TRY_VOID(take_block_args(*e, args));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<BlockElem>(), kDetachedSpan);
}

SourceResult<Styles> BlockElem::set(EngineContext&, Args& args) {
  BlockElem a;
  LW_TRY_VOID(take_block_args(a, args));
  const ElementRecord& rec = element_record<BlockElem>();
  Styles out;
  // Emits a property only for a field that was given, so the others leave outer rules in force.
  // The value is moved out, which leaves `a` spent afterwards.
  auto push = [&]<class T>(uint8_t field, std::optional<T>& v) {
    if (v) out.push_back(make_property<T>(rec, field, std::move(*v), args.span));
  };
  push(0, a.width);
  push(1, a.height);
  push(2, a.breakable);
  push(3, a.fill);
  push(4, a.stroke);
  push(5, a.radius);
  push(6, a.inset);
  push(7, a.outset);
  // The numbers go from 7 to 9: spacing gets no property of its own, having been merged into these
  // two.
  push(9, a.above);
  push(10, a.below);
  push(11, a.clip);
  push(12, a.sticky);
  push(13, a.body);
  return out;
}

const OptionalPaint& block_fill_default() {
  // One shared instance, built on first use and alive until the program ends, so handing out a
  // reference is fine.
  static const OptionalPaint shared;
  return shared;
}

const SidesStroke& block_stroke_default() {
  static const SidesStroke shared;
  return shared;
}

const BlockBody& block_body_default() {
  static const BlockBody shared;
  return shared;
}

OptionalPaint block_fill_from_styles(const StyleChain& chain) {
  // The number must be the one set pushes fill under. A null result means the chain holds no such
  // property, and the shared default is copied out.
  if (const auto* v = style_find_typed<OptionalPaint>(chain, element_record<BlockElem>(), 3))
    return *v;
  return block_fill_default();
}

BlockBody block_body_from_styles(const StyleChain& chain) {
  // Same lookup as for fill, under the body's number in set.
  if (const auto* v = style_find_typed<BlockBody>(chain, element_record<BlockElem>(), 13))
    return *v;
  return block_body_default();
}

namespace {

// Built where it is kept: every paged rule of a layout element makes one, and
// the element is large enough that a move into place costs as much as the
// rest of the rule. Default-initialized, not value-initialized: every member
// has its own initializer, and `new BlockElem()` would first zero all of its
// two kilobytes.
template <class Callback>
Value block_of_callback(Callback callback, bool breakable) {
  utils::RcPtr<BlockElem> e(new BlockElem);
  // Only false is written. For true the field stays unset, so it is not recorded as an explicit
  // choice.
  if (!breakable) e->breakable = false;
  // Made in its slot: no moves of the callback through an optional and a
  // variant of their own.
  e->body.emplace(std::in_place, std::in_place_type<Callback>, std::move(callback));
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<BlockElem>(),
                        kDetachedSpan);
}

}  // namespace

// Makes an unbreakable block whose body is the callback; `captured` is the content that hashing,
// comparing and printing see.
Value block_with_single_layouter(ContentValue captured, BlockSingleFn f) {
  return block_of_callback(BlockSingleCallback{std::move(captured), f}, false);
}

// Like the single form, but breakable is left unset.
Value block_with_multi_layouter(ContentValue captured, BlockMultiFn f) {
  return block_of_callback(BlockMultiCallback{std::move(captured), f}, true);
}

}  // namespace orvel::library
