/*
 * Turns the library's values into a byte stream for a hasher, so that a value, colour, function,
 * scope or piece of content ends up as a 128-bit digest. Feed adapts either hasher to one set of
 * typed writes, and the feed_ templates walk the data with it, writing kinds, counts and presence
 * marks ahead of what they describe. The hash_ entry points wrap a caller's hasher in a Feed and
 * start the walk; the dynamic ones first try to switch to the plain stream. Byte sources and
 * content data are hashed separately through a field on the object, and only that digest enters
 * the outer stream. Order and width of the writes are part of the result, so parallel paths must
 * stay in step.
 */
#include "orvel-library/foundations/hash.h"

#include <cstring>
#include <iterator>
#include <span>
#include <type_traits>
#include <typeinfo>

#include "foundations/deep.h"
#include "foundations/element_words.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/layout/frame_hash.h"

namespace orvel::library {

namespace {

// One set of typed writes over either the stream or the dynamic hasher; the
// dynamic hasher takes narrow integers and raw bytes through its byte writer.
template <class H>
struct Feed {
  H& h;
  // Chosen at compile time, so a branch on it can call functions that accept only a Hasher.
  static constexpr bool kStream = std::is_same_v<H, Hasher>;

  void u8(uint8_t v) { h.write_u8(v); }
  void u64(uint64_t v) { h.write_u64(v); }
  void len(uint64_t v) { h.write_len(v); }
  // A presence mark is a whole length word, 1 or 0, written before an optional part so that a
  // missing part can't be confused with the data that follows.
  void presence(bool p) { h.write_len(p ? 1 : 0); }
  void str(std::string_view s) { h.write_str(s); }
  void h128(Hash128 x) { h.write_hash(x); }
  void bytes(const void* data, size_t n) {
    if constexpr (kStream) {
      h.write_bytes(data, n);
    } else {
      auto* p = static_cast<const uint8_t*>(data);
      for (size_t i = 0; i < n; ++i) h.write_u8(p[i]);
    }
  }
  // Narrow integers go in as their memory bytes, so the stream depends on the machine's byte
  // order.
  void u16(uint16_t v) { bytes(&v, 2); }
  void u32(uint32_t v) { bytes(&v, 4); }
  // The bit pattern is hashed, not the number: 0.0 and -0.0 feed different words, although they
  // compare equal.
  void f64(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    u64(b);
  }
  void f32(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    u32(b);
  }
  // Writes the address itself, so two records with the same contents at different addresses feed
  // differently.
  void ptr(const void* p) { u64(reinterpret_cast<uintptr_t>(p)); }
  // A null pointer writes just the mark 0, while a text of length zero writes the mark 1 and then
  // the text, which keeps the two apart.
  void opt_text(const char* s) {
    presence(s != nullptr);
    if (s) str(s);
  }
};

// Declared early because arguments, scopes and modules hold values, and the functions feeding them
// come before the definition.
template <class H>
void feed_value(Feed<H>& f, const Value& v);

template <class H>
void feed_process_components(Feed<H>& f, const ProcessColor& c) {
  // The space goes first because the component floats alone wouldn't tell equal numbers in two
  // spaces apart.
  f.len(static_cast<uint64_t>(c.space));
  ColorQuad q = color_components_normalized(c);
  for (float x : q.c) f.f32(x);
}

// The name becomes a short prefix code: None writes 0, All writes 1 then 0, and Custom writes 1, 1
// and the name. The fallback colour follows in all three cases.
template <class H>
void feed_spot_colorant(Feed<H>& f, const SpotColorant& s) {
  f.presence(s.name_kind != SpotColorant::NameKind::None);
  if (s.name_kind != SpotColorant::NameKind::None) {
    f.len(s.name_kind == SpotColorant::NameKind::All ? 0 : 1);
    if (s.name_kind == SpotColorant::NameKind::Custom) f.str(s.name);
  }
  feed_process_components(f, s.fallback);
}

template <class H>
void feed_color(Feed<H>& f, const Color& c) {
  f.len(static_cast<uint64_t>(c.kind));
  if (c.kind == ColorKind::Process) {
    feed_process_components(f, c.process);
  } else {
    // The colorant is dereferenced without a test, so a colour that isn't a process colour must
    // carry one.
    feed_spot_colorant(f, *c.colorant);
    f.f64(c.tint);
  }
}

template <class H>
void feed_gradient(Feed<H>& f, const GradientRecord& g) {
  f.len(static_cast<uint64_t>(g.kind));
  // The stop count marks where the stops end and the geometry fields begin.
  f.len(g.stops.size());
  for (const GradientStop& s : g.stops) {
    feed_color(f, s.color);
    f.f64(s.offset.v);
  }
  // Just the fields that the kind uses are written, so leftover values in the others don't
  // influence the hash. The kind written at the top tells the layouts apart.
  switch (g.kind) {
    case GradientRecord::Kind::Linear:
      f.f64(g.angle.rad);
      break;
    case GradientRecord::Kind::Radial:
      f.f64(g.center[0].v);
      f.f64(g.center[1].v);
      f.f64(g.radius.v);
      f.f64(g.focal_center[0].v);
      f.f64(g.focal_center[1].v);
      f.f64(g.focal_radius.v);
      break;
    case GradientRecord::Kind::Conic:
      f.f64(g.angle.rad);
      f.f64(g.center[0].v);
      f.f64(g.center[1].v);
      break;
  }
  // The mark says which of two forms follows: a full spot colorant or a plain space number. When a
  // colorant is set, the value of g.space isn't hashed.
  f.presence(static_cast<bool>(g.space_colorant));
  if (g.space_colorant)
    feed_spot_colorant(f, *g.space_colorant);
  else
    f.len(static_cast<uint64_t>(g.space));
  // Auto is written as an absent value; any other setting is the mark 1 followed by its number.
  f.presence(g.relative != GradientRecord::Relative::Auto);
  if (g.relative != GradientRecord::Relative::Auto) f.len(static_cast<uint64_t>(g.relative));
  f.u8(g.anti_alias ? 1 : 0);
}

template <class H>
void feed_tiling(Feed<H>& f, const TilingRecord& t) {
  // The tile's frame enters as one digest, and the layout numbers around it are written in full.
  f.h128(tiling_frame_hash(t));
  for (double x : t.size) f.f64(x);
  for (double x : t.spacing) f.f64(x);
  for (double x : t.offset) f.f64(x);
  f.presence(t.relative != TilingRecord::Relative::Auto);
  if (t.relative != TilingRecord::Relative::Auto) f.len(static_cast<uint64_t>(t.relative));
}

// Writes no count of its own, so a caller has to write n first, as both callers in feed_symbol do.
template <class H>
void feed_static_variants(Feed<H>& f, const SymbolVariantEntry* list, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    f.str(list[i].modifiers);
    f.str(list[i].value);
    f.opt_text(list[i].deprecation);
  }
}

template <class H>
void feed_symbol(Feed<H>& f, const Value& v) {
  f.len(static_cast<uint64_t>(v.symbol_kind()));
  switch (v.symbol_kind()) {
    case SymbolKind::Single:
      f.str(v.symbol_text());
      break;
    case SymbolKind::List:
      f.len(v.symbol_list_count());
      feed_static_variants(f, v.symbol_list(), v.symbol_list_count());
      break;
    case SymbolKind::Modified: {
      const SymbolRecord& r = *v.symbol_record();
      // Records whether the variants sit in the static list or in the owned one, so equal variants
      // stored in the two ways still feed differently.
      f.len(r.is_static() ? 0 : 1);
      f.len(r.count());
      if (r.is_static()) {
        feed_static_variants(f, r.static_list, r.static_count);
      } else {
        // Owned variants use the same field order as feed_static_variants, with an optional string
        // in place of a nullable pointer.
        for (const auto& o : r.owned) {
          f.str(o.modifiers);
          f.str(o.value);
          f.presence(o.deprecation.has_value());
          if (o.deprecation) f.str(*o.deprecation);
        }
      }
      f.str(r.applied);
      f.u8(r.deprecation_reported.load(std::memory_order_relaxed));
      break;
    }
  }
}

template <class H>
void feed_datetime(Feed<H>& f, const Datetime& d) {
  f.len(d.kind);
  // The clock part fills exactly eight bytes: four for the nanoseconds, one each for second,
  // minute and hour, and a zero byte as padding.
  auto time = [&] {
    f.u32(d.nanosecond);
    f.u8(d.second);
    f.u8(d.minute);
    f.u8(d.hour);
    f.u8(0);
  };
  switch (d.kind) {
    case Datetime::Date:
      f.u32(static_cast<uint32_t>(d.date));
      break;
    case Datetime::Time:
      time();
      break;
    default:
      time();
      // With a time the date is widened with its sign to eight bytes, so -1 becomes a word of all
      // ones. A date alone takes four bytes.
      f.u64(static_cast<uint64_t>(static_cast<int64_t>(d.date)));
      break;
  }
}

// The words `feed_content` writes, for an element without overflowing
// lifecycle words, gathered first and written as one block: the same
// bytes, with the stream's state kept in registers across them instead of
// going back to memory between fields (a paragraph's body feeds one such
// block per child).
void feed_content_block(Hasher& h, const ContentRef& c) {
  uint64_t words[kElementWords];
  // The call that fills the array is an argument of the write, so the words are in place before
  // write_bytes starts reading. Only the filled part is written; the rest of the array is
  // uninitialized.
  h.write_bytes(words, element_words(c, words) * sizeof(uint64_t));
}

template <class H>
void feed_content(Feed<H>& f, const ContentRef& c) {
  // The block form takes a Hasher, so this branch must vanish at compile time for the dynamic
  // hasher. The fields written below have to match element_words in order and width, or the same
  // content would hash differently by path.
  if constexpr (Feed<H>::kStream) {
    if (c.header->lifecycle.overflow_words().empty()) return feed_content_block(f.h, c);
  }
  f.ptr(c.elem);
  f.presence(c.header->label.has_value());
  if (c.header->label) f.u64(*c.header->label);
  f.presence(c.header->location.has_value());
  if (c.header->location) f.h128(c.header->location->hash);
  f.u64(c.header->lifecycle.inline_word());
  const auto& more = c.header->lifecycle.overflow_words();
  f.len(more.size());
  for (uint64_t w : more) f.u64(w);
  // The element's own data enters as a digest. Label, location, lifecycle and span are written
  // here, outside that digest, so they count even when the data is equal.
  f.h128(content_data_hash(c));
  f.u64(c.span);
}

// A list of contents into the plain stream: its count, then each one's
// feed, the words of several children gathered per write. A sequence's
// children otherwise each cost a call chain and a write of their own.
void feed_content_list(Hasher& h, std::span<const Value> items) {
  constexpr size_t kChildrenPerWrite = 8;
  // Room for the list's count and eight children of the largest size.
  uint64_t words[1 + kChildrenPerWrite * kElementWords];
  size_t n = 0;
  // The count is gathered as a raw word, while hash_content_list_dyn writes it with write_len.
  // Both have to yield the same bytes.
  words[n++] = items.size();
  for (const Value& child : items) {
    const ContentRef c = child.as_content();
    // A child with overflow words has no fixed upper size, so it bypasses the buffer. What was
    // gathered goes out first, since otherwise this child would land ahead of its earlier
    // siblings.
    if (!c.header->lifecycle.overflow_words().empty()) {
      h.write_bytes(words, n * sizeof(uint64_t));
      n = 0;
      Feed<Hasher> f{h};
      feed_content(f, c);
      continue;
    }
    // Checks for the largest child before element_words writes, because its real size is known
    // only afterwards. After the count and eight full children the ninth triggers a flush.
    if (n + kElementWords > std::size(words)) {
      h.write_bytes(words, n * sizeof(uint64_t));
      n = 0;
    }
    n += element_words(c, words + n);
  }
  // Writes the remainder. For an empty list that is just the count 0; after a last child with
  // overflow words it is zero bytes.
  h.write_bytes(words, n * sizeof(uint64_t));
}

template <class H>
void feed_args(Feed<H>& f, SpanBits span, const EcoVec<Arg>& items) {
  // The span of the list, of each argument and of each value is included, so the same arguments
  // written elsewhere in a source feed differently.
  f.u64(span);
  f.len(items.size());
  for (const Arg& a : items) {
    f.u64(a.span);
    f.presence(a.name.has_value());
    if (a.name) f.str(*a.name);
    feed_value(f, a.value);
    f.u64(a.value_span);
  }
}

// Leaves out the function's own span; callers that need it write it afterwards, as feed_payload
// does.
template <class H>
void feed_func(Feed<H>& f, const FuncRef& fn) {
  f.len(static_cast<uint64_t>(fn.kind));
  switch (fn.kind) {
    // Native functions and elements are identified by the address of their record, not by its
    // contents.
    case FuncKind::Native:
    case FuncKind::Element:
      f.ptr(fn.target);
      break;
    case FuncKind::Closure:
      f.h128(fn.closure()->hash());
      break;
    case FuncKind::Plugin:
      f.h128(bytes_hash(*fn.plugin()->module_bytes));
      f.h128(fn.plugin()->plugin_hash);
      f.str(fn.plugin()->name);
      break;
    // Pre-applied arguments: the wrapped function is fed first, then its span, which the recursive
    // call doesn't write, then the bound arguments. Nested wrappers unwind one per call.
    case FuncKind::With: {
      const WithRecord& w = *fn.with();
      FuncRef inner = w.func.as_func();
      feed_func(f, inner);
      f.u64(inner.span);
      feed_args(f, w.args.args_span(), w.args.as_args());
      break;
    }
  }
}

template <class H>
void feed_scope(Feed<H>& f, const Scope& s) {
  // The bindings follow in the order the container yields them, each with its key before its
  // value.
  f.len(s.bindings.size());
  for (const auto& e : s.bindings) {
    const Binding& b = e.value;
    f.str(e.key);
    feed_value(f, b.value);
    f.presence(b.capturer.has_value());
    if (b.capturer) f.len(*b.capturer);
    f.u64(b.span);
    f.presence(b.category.has_value());
    if (b.category) f.len(*b.category);
    f.presence(b.deprecation != nullptr);
    if (b.deprecation) {
      f.str(b.deprecation->message);
      f.opt_text(b.deprecation->until);
    }
  }
  f.u8(s.flag);
  f.presence(s.category.has_value());
  if (s.category) f.len(*s.category);
}

template <class H>
void feed_module(Feed<H>& f, const Value& v) {
  f.presence(v.module_has_name());
  if (v.module_has_name()) f.str(v.module_name());
  const ModuleRecord& r = *v.as_module();
  feed_scope(f, r.scope);
  // Content goes in directly, without the kind word that feed_value writes first; any other value
  // keeps that word.
  if (r.content.is(ValueKind::Content))
    feed_content(f, r.content.as_content());
  else
    feed_value(f, r.content);
  f.presence(r.file.has_value());
  if (r.file) f.u16(*r.file);
}

// Handles the kinds that aren't arrays or dictionaries. It relies on feed_value having written the
// kind word.
template <class H>
void feed_payload(Feed<H>& f, const Value& v);

// An array's last item and a dictionary's last value are the last writes of
// their collection, so the walk goes on with them in this frame: the common
// deep shapes, a collection in a collection, need no stack per level.
template <class H>
void feed_value(Feed<H>& f, const Value& value) {
  const Value* v = &value;
  while (true) {
    // The kind word comes before the data, so the integer 1 and the float 1.0 feed differently.
    // The array (1, 2) feeds as Array, 2, Int, 1, Int, 2.
    f.len(static_cast<uint64_t>(v->kind()));
    if (v->is(ValueKind::Array)) {
      const EcoVec<Value>& items = v->as_array();
      f.len(items.size());
      // Leaves early because the last item is taken at size() - 1, which would wrap around for an
      // empty array.
      if (items.empty()) return;
      // All items but the last recurse; the last becomes the next turn of the loop. An array
      // nested as ((1,),) takes three turns in one frame and no recursion.
      for (size_t i = 0; i + 1 < items.size(); ++i) feed_value(f, items[i]);
      v = &items[items.size() - 1];
    } else if (v->is(ValueKind::Dict)) {
      const auto& map = v->as_dict()->map;
      f.len(map.size());
      if (map.empty()) return;
      const auto& entries = map.entries();
      for (size_t i = 0; i + 1 < entries.size(); ++i) {
        f.str(entries[i].key);
        feed_value(f, entries[i].value);
      }
      // The last key must be written here, since the next turn sees just the value.
      f.str(entries[entries.size() - 1].key);
      v = &entries[entries.size() - 1].value;
    } else {
      // A payload can lead back to feed_value through arguments, modules or bound functions, so
      // this step of the recursion runs inside with_stack_room.
      return with_stack_room([&] { feed_payload(f, *v); });
    }
  }
}

template <class H>
void feed_payload(Feed<H>& f, const Value& v) {
  switch (v.kind()) {
    // These two have no data, so the kind word already written is their whole feed.
    case ValueKind::None:
    case ValueKind::Auto:
      break;
    case ValueKind::Bool:
      f.u8(v.as_bool() ? 1 : 0);
      break;
    case ValueKind::Int:
      f.u64(static_cast<uint64_t>(v.as_int()));
      break;
    case ValueKind::Float:
      f.f64(v.as_float());
      break;
    case ValueKind::Angle:
      f.f64(v.as_angle().rad);
      break;
    case ValueKind::Ratio:
      f.f64(v.as_ratio().v);
      break;
    case ValueKind::Fraction:
      f.f64(v.as_fraction().v);
      break;
    case ValueKind::Label:
      f.u64(v.as_label());
      break;
    case ValueKind::Length:
      f.f64(v.as_length().abs);
      f.f64(v.as_length().em);
      break;
    case ValueKind::Relative: {
      Rel r = v.as_relative();
      f.f64(r.ratio.v);
      f.f64(r.len.abs);
      f.f64(r.len.em);
      break;
    }
    case ValueKind::Color:
      feed_color(f, v.as_color());
      break;
    case ValueKind::Gradient:
      feed_gradient(f, *v.as_gradient());
      break;
    case ValueKind::Tiling:
      feed_tiling(f, *v.as_tiling());
      break;
    case ValueKind::Symbol:
      feed_symbol(f, v);
      break;
    case ValueKind::Version:
      f.len(v.as_version().size());
      for (uint32_t c : v.as_version()) f.u32(c);
      break;
    case ValueKind::Str:
      f.str(v.as_str());
      break;
    case ValueKind::Bytes:
      f.h128(bytes_hash(*v.as_bytes()));
      break;
    case ValueKind::Datetime:
      feed_datetime(f, v.as_datetime());
      break;
    case ValueKind::Decimal: {
      const Decimal& d = v.as_decimal();
      // A decimal is fed as a block of 16 bytes: this length, then four words of four bytes each.
      f.len(16);
      f.u32(d.flags);
      f.u32(d.lo);
      f.u32(d.mid);
      f.u32(d.hi);
      break;
    }
    case ValueKind::Duration:
      f.u64(static_cast<uint64_t>(v.as_duration().seconds));
      f.u32(static_cast<uint32_t>(v.as_duration().nanoseconds));
      // Pads the duration to 16 bytes: eight for the seconds, four for the nanoseconds and these
      // four.
      f.u32(0);
      break;
    case ValueKind::Content:
      feed_content(f, v.as_content());
      break;
    case ValueKind::Styles:
      f.len(v.as_styles().size());
      for (const Style& s : v.as_styles()) f.h128(s.hash());
      break;
    case ValueKind::Array:
    case ValueKind::Dict:
      break;  // walked by feed_value

    case ValueKind::Func: {
      FuncRef fn = v.as_func();
      feed_func(f, fn);
      f.u64(fn.span);
      break;
    }
    case ValueKind::Args:
      feed_args(f, v.args_span(), v.as_args());
      break;
    case ValueKind::Type:
      f.ptr(v.as_type().record);
      break;
    case ValueKind::Module:
      feed_module(f, v);
      break;
    case ValueKind::Dyn:
      // The object writes itself straight into the underlying hasher, not through Feed.
      v.as_dyn()->hash(f.h);
      break;
  }
}

// The plain stream behind `h`, when it is one: nearly every dynamic feed
// writes into one (a record's fields, a sequence's children), and writing
// to it directly gives the same bytes without a virtual call per write.
Hasher* plain_stream(DynHasher& h) {
  // Compares the exact dynamic type. A class derived from Hasher doesn't match and keeps its
  // virtual calls, so its overrides stay in effect.
  return typeid(h) == typeid(Hasher) ? static_cast<Hasher*>(&h) : nullptr;
}

template <class T>
using FeedOf = void (*)(Feed<Hasher>&, const T&);
template <class T>
using DynFeedOf = void (*)(Feed<DynHasher>&, const T&);

template <class T>
void feed_into(Hasher& h, const T& x, FeedOf<T> feed) {
  Feed<Hasher> f{h};
  feed(f, x);
}

// Takes both instantiations of the same feed and picks one at run time. The plain one runs
// directly on the caller's stream, so what was written to it before still counts.
template <class T>
void feed_into(DynHasher& h, const T& x, FeedOf<T> plain, DynFeedOf<T> dyn) {
  if (Hasher* stream = plain_stream(h)) return feed_into(*stream, x, plain);
  Feed<DynHasher> f{h};
  dyn(f, x);
}

}  // namespace

// The entry points, each a fresh feed of one kind over the caller's stream.
#define ORVEL_HASH_ENTRY(name, T) \
  void hash_##name(Hasher& h, const T& x) { feed_into(h, x, feed_##name<Hasher>); }
#define ORVEL_HASH_DYN_ENTRY(name, T)                             \
  void hash_##name##_dyn(DynHasher& h, const T& x) {              \
    feed_into(h, x, feed_##name<Hasher>, feed_##name<DynHasher>); \
  }
// A spot colorant has just the dynamic entry and a scope just the plain one; the other kinds
// listed here get both.
ORVEL_HASH_ENTRY(value, Value)
ORVEL_HASH_DYN_ENTRY(value, Value)
ORVEL_HASH_ENTRY(color, Color)
ORVEL_HASH_DYN_ENTRY(color, Color)
ORVEL_HASH_DYN_ENTRY(spot_colorant, SpotColorant)
ORVEL_HASH_ENTRY(content, ContentRef)
ORVEL_HASH_DYN_ENTRY(content, ContentRef)
ORVEL_HASH_ENTRY(func, FuncRef)
ORVEL_HASH_DYN_ENTRY(func, FuncRef)
ORVEL_HASH_ENTRY(scope, Scope)
#undef ORVEL_HASH_ENTRY
#undef ORVEL_HASH_DYN_ENTRY

void hash_content_list_dyn(DynHasher& h, std::span<const Value> items) {
  // The gathered form needs the plain stream. The fallback writes the same sequence, the count and
  // then each child, one call at a time. Each item must be content, as its kind isn't tested.
  if (Hasher* stream = plain_stream(h)) return feed_content_list(*stream, items);
  h.write_len(items.size());
  for (const Value& child : items) hash_content_dyn(h, child.as_content());
}

// A digest of this value alone, from a new hasher with nothing written before it.
Hash128 hash128_of(const Value& v) {
  Hasher h;
  hash_value(h, v);
  return h.finish();
}

// The digest is held in the source's hash field, so the bytes must not change once it has been
// computed. The length is hashed ahead of the data.
Hash128 bytes_hash(const ByteSource& b) {
  return b.hash.get_or_compute([&] {
    std::span<const uint8_t> view = b.bytes();
    Hasher h;
    h.write_len(view.size());
    h.write_bytes(view.data(), view.size());
    return h.finish();
  });
}

Hash128 content_data_hash(const ContentRef& c) {
  return c.header->hash.get_or_compute([&] {
    Hasher h;
    // An element without a hash function yields the digest of an empty stream. Such elements share
    // this digest and are told apart by the element address that feed_content writes.
    if (c.elem->hash) with_stack_room([&] { c.elem->hash(*c.header, h); });
    return h.finish();
  });
}

}  // namespace orvel::library
