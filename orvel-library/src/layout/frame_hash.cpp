#include "orvel-library/layout/frame_hash.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <variant>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/text/font.h"
#include "orvel-utils/debug_expect.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::library {

namespace {

// The frames' own byte stream, gathered here and handed to the hash in
// large pieces. Neither hash depends on how its stream is cut, so the value
// is the one the fields written one by one would give, without a call and a
// merge into the hasher's partial word per field. Kinds and presence flags
// take one byte each, not the stored hashes' machine word: the stream is
// hashed in this process only, and a page's shapes are most of its bytes.
//
// Two sinks take the same bytes: SipHash, for callers that feed a frame or
// stroke into a key of their own, and the quick 128-bit hash for the kept
// hashes of item lists, frames and text runs, which are memo keys and
// equality shortcuts inside one process and never leave it.
class Stream final : public DynHasher {
 public:
  explicit Stream(Hasher& h) : sip_(&h) {}
  explicit Stream(utils::QuickHasher128& h) : quick_(&h) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream() { flush(); }

  void write_u8(uint8_t v) override { put(&v, 1); }
  void write_u16(uint16_t v) { put(&v, 2); }
  void write_u32(uint32_t v) { put(&v, 4); }
  void write_u64(uint64_t v) override { put(&v, 8); }
  void write_bool(bool v) { write_u8(v ? 1 : 0); }
  void write_f32(float v) { write_u32(std::bit_cast<uint32_t>(v)); }
  void write_f64(double v) { write_u64(std::bit_cast<uint64_t>(v)); }
  void write_len(uint64_t n) override { write_u64(n); }
  void write_presence(bool present) { write_u8(present ? 1 : 0); }
  void write_hash(Hash128 x) override {
    write_u64(x.lo);
    write_u64(x.hi);
  }
  void write_str(std::string_view text) override {
    if (text.size() > kRoom / 2) {
      flush();
      sink(text.data(), text.size());
    } else {
      put(text.data(), text.size());
    }
    write_u8(0xFF);
  }
  // The SipHash sink, up to date, for feeds that write to it directly;
  // null when the stream feeds the quick hash, where such feeds go through
  // this stream's own writes instead (the same bytes).
  Hasher* sip_hasher() {
    flush();
    return sip_;
  }
  // Room for `n` bytes the caller writes at once (n <= kRoom).
  unsigned char* reserve(size_t n) {
    if (n_ + n > kRoom) flush();
    unsigned char* at = buf_ + n_;
    n_ += n;
    return at;
  }

 private:
  static constexpr size_t kRoom = 4096;
  void put(const void* data, size_t n) {
    if (n_ + n > kRoom) flush();
    std::memcpy(buf_ + n_, data, n);
    n_ += n;
  }
  void sink(const void* data, size_t n) {
    if (quick_) {
      quick_->write(data, n);
    } else {
      sip_->write_bytes(data, n);
    }
  }
  void flush() {
    sink(buf_, n_);
    n_ = 0;
  }

  Hasher* sip_ = nullptr;
  utils::QuickHasher128* quick_ = nullptr;
  size_t n_ = 0;
  unsigned char buf_[kRoom];
};

// Fields of a size known up front, written through one reservation: the
// buffer's fill count, which every byte written might alias, is then read
// and written once for all of them instead of once per field.
class Batch {
 public:
  Batch(Stream& s, size_t n) : at_(s.reserve(n)), end_(at_ + n) {}
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() { ORVEL_DEBUG_EXPECT(at_ == end_, "a hash batch filled to its reserved size"); }

  template <class T>
  Batch& put(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
    return *this;
  }
  Batch& put_f64(double v) { return put(std::bit_cast<uint64_t>(v)); }
  Batch& put_point(library::Point p) { return put_f64(p.x).put_f64(p.y); }

 private:
  unsigned char* at_;
  unsigned char* end_;
};

// A colour or a value through the library's feeds, into whichever sink.
void stream_color(Stream& h, const library::Color& c) {
  if (Hasher* sip = h.sip_hasher()) {
    library::hash_color(*sip, c);
  } else {
    library::hash_color_dyn(h, c);
  }
}

void stream_value(Stream& h, const library::Value& v) {
  if (Hasher* sip = h.sip_hasher()) {
    library::hash_value(*sip, v);
  } else {
    library::hash_value_dyn(h, v);
  }
}

void stream_frame(Stream& h, const library::Frame& frame);
void stream_fixed_stroke(Stream& h, const library::FixedStroke& s);
void stream_frame_item(Stream& h, const FrameItem& item);
void stream_frame_entry(Stream& h, library::Point pos, const FrameItem& item);
void stream_payload(Stream& h, const FrameItem& item);

// The quick hash of what `feed` streams.
template <class Feed>
Hash128 quick_hash_of(Feed&& feed) {
  utils::QuickHasher128 quick;
  {
    Stream h(quick);
    feed(h);
  }
  return quick.finish();
}

void hash_point(Stream& h, library::Point p) {
  h.write_f64(p.x);
  h.write_f64(p.y);
}

void hash_curve_items(Stream& h, const library::Curve& c) {
  h.write_len(c.items.size());
  for (const library::CurveItem& item : c.items) {
    const auto kind = static_cast<uint8_t>(item.kind);
    switch (item.kind) {
      case library::CurveItem::Kind::Move:
      case library::CurveItem::Kind::Line:
        Batch(h, 1 + 16).put(kind).put_point(item.p[0]);
        break;
      case library::CurveItem::Kind::Cubic:
        Batch(h, 1 + 3 * 16).put(kind).put_point(item.p[0]).put_point(item.p[1]).put_point(item.p[2]);
        break;
      case library::CurveItem::Kind::Close:
        h.write_u8(kind);
        break;
    }
  }
}

// A process colour held by a paint, or null for every other paint.
const library::ProcessColor* process_of(const library::Paint& p) {
  const auto* c = p.color();
  return c && c->kind == library::ColorKind::Process ? &c->process : nullptr;
}

// The four components as the colour's feed writes them, as two words. A
// grey's spread is written out here rather than asked for (a call per
// paint, and black is most of them); the hue spaces ask. The components
// are read and spread as one vector: read one by one and joined again, they
// cost a paint a dozen instructions.
using FeedFloats4 = float __attribute__((vector_size(16)));
[[gnu::always_inline]] inline std::array<uint64_t, 2> feed_words(const library::ProcessColor& c) {
  FeedFloats4 v;
  std::memcpy(&v, c.c, sizeof v);
  switch (c.space) {
    case library::ColorSpace::Luma:
      v = __builtin_shufflevector(v, v, 0, 0, 0, 1);
      break;
    case library::ColorSpace::Oklch:
    case library::ColorSpace::Hsl:
    case library::ColorSpace::Hsv: {
      const library::ColorQuad q = library::color_components_normalized(c);
      std::memcpy(&v, q.c, sizeof v);
      break;
    }
    case library::ColorSpace::Oklab:
    case library::ColorSpace::Rgb:
    case library::ColorSpace::LinearRgb:
    case library::ColorSpace::Cmyk:
      break;
  }
  // Two words, the bytes the four floats would stream one by one.
  return std::bit_cast<std::array<uint64_t, 2>>(v);
}

// A solid paint of the process colour `c` (what process_of found): the
// paint's kind index, then the colour's own feed (kind, space, components).
// The space is read once, before any byte is stored, since each store might
// alias it. These writers are forced inline: a batch handed to a call lives
// in memory, and every byte stored might then alias its position, reloaded
// and stored again per field.
constexpr size_t kProcessPaintBytes = 3 + 4 * 4;
[[gnu::always_inline]] inline Batch& put_process_paint(Batch& b, const library::ProcessColor& c) {
  const auto space = static_cast<uint8_t>(c.space);
  const std::array<uint64_t, 2> q = feed_words(c);
  return b.put(static_cast<uint8_t>(library::Paint::kSolid))
      .put(static_cast<uint8_t>(library::ColorKind::Process))
      .put(space)
      .put(q[0])
      .put(q[1]);
}

// The kind index, then the colour, or the gradient or tiling by its value.
// Other colours than process ones take the library's colour feed, whose
// first byte (its kind) keeps them apart from the process colours above.
void hash_paint(Stream& h, const library::Paint& p) {
  if (const library::ProcessColor* c = process_of(p)) {
    Batch b(h, kProcessPaintBytes);
    put_process_paint(b, *c);
    return;
  }
  h.write_u8(static_cast<uint8_t>(p.kind()));
  if (const auto* c = p.color()) {
    stream_color(h, *c);
  } else {
    stream_value(h, library::paint_to_value(p));
  }
}

// A stroke's fields after its paint, up to the dash's presence.
constexpr size_t kStrokeHeadBytes = 8 + 1 + 1 + 1;
[[gnu::always_inline]] inline Batch& put_stroke_head(Batch& b, const library::FixedStroke& s) {
  return b.put_f64(s.thickness)
      .put(static_cast<uint8_t>(s.cap))
      .put(static_cast<uint8_t>(s.join))
      .put(uint8_t{s.dash.has_value()});
}

// A line or rectangle whose paints are process colours and whose stroke
// has no dash, nearly every shape a page holds, through one reservation:
// the bytes of the field-by-field feed below, after its entry's position
// and kind when given one. False for any other shape, with nothing written.
// Inline in the entry loop: a call per shape held the buffer's fill count
// and the shape's first loads apart from the work around them.
[[gnu::always_inline]] inline bool hash_plain_shape(Stream& h, const library::Shape& s,
                                                    const library::Point* entry) {
  const library::Geometry& g = s.geometry;
  if (g.kind == library::Geometry::Kind::Curve) return false;
  const library::ProcessColor* fill = s.fill ? process_of(*s.fill) : nullptr;
  const library::ProcessColor* stroke = s.stroke && !s.stroke->dash ? process_of(s.stroke->paint) : nullptr;
  if ((s.fill && !fill) || (s.stroke && !stroke)) return false;
  const size_t n = (entry ? 16 + 1 : 0) + 1 + 16 + 1 + (fill ? kProcessPaintBytes : 0) + 1 + 1 +
                   (stroke ? kProcessPaintBytes + kStrokeHeadBytes + 8 : 0);
  Batch b(h, n);
  if (entry) b.put_point(*entry).put(static_cast<uint8_t>(FrameItem::Kind::Shape));
  const bool line = g.kind == library::Geometry::Kind::Line;
  b.put(static_cast<uint8_t>(g.kind))
      .put_f64(line ? g.line_to.x : g.rect.x)
      .put_f64(line ? g.line_to.y : g.rect.y)
      .put(uint8_t{fill != nullptr});
  if (fill) put_process_paint(b, *fill);
  b.put(static_cast<uint8_t>(s.fill_rule)).put(uint8_t{stroke != nullptr});
  if (stroke) put_stroke_head(put_process_paint(b, *stroke), *s.stroke).put_f64(s.stroke->miter_limit);
  return true;
}

void hash_shape(Stream& h, const library::Shape& s) {
  if (hash_plain_shape(h, s, nullptr)) return;
  const library::Geometry& g = s.geometry;
  const auto kind = static_cast<uint8_t>(g.kind);
  const uint8_t filled = s.fill.has_value();
  switch (g.kind) {
    case library::Geometry::Kind::Line:
      Batch(h, 1 + 16 + 1).put(kind).put_point(g.line_to).put(filled);
      break;
    case library::Geometry::Kind::Rect:
      Batch(h, 1 + 16 + 1).put(kind).put_f64(g.rect.x).put_f64(g.rect.y).put(filled);
      break;
    case library::Geometry::Kind::Curve:
      h.write_u8(kind);
      hash_curve_items(h, g.curve);
      h.write_presence(filled);
      break;
  }
  if (s.fill) hash_paint(h, *s.fill);
  Batch(h, 1 + 1).put(static_cast<uint8_t>(s.fill_rule)).put(uint8_t{s.stroke.has_value()});
  if (s.stroke) stream_fixed_stroke(h, *s.stroke);
}

void hash_text(Stream& h, const library::TextItem& t) {
  h.write_hash(t.font.hash());
  h.write_f64(t.size);
  hash_paint(h, t.fill);
  h.write_presence(t.stroke.has_value());
  if (t.stroke) stream_fixed_stroke(h, *t.stroke);
  h.write_str(t.lang.view());
  h.write_presence(t.region.has_value());
  if (t.region) h.write_str(t.region->view());
  h.write_str(t.text.view());
  h.write_len(t.glyphs.size());
  for (const library::Glyph& g : t.glyphs) {
    Batch(h, 4 + 4 * 8 + 4 + 4 + 8 + 2)
        .put(static_cast<uint32_t>(g.id))
        .put_f64(g.x_advance)
        .put_f64(g.x_offset)
        .put_f64(g.y_advance)
        .put_f64(g.y_offset)
        .put(uint32_t{g.range_start})
        .put(uint32_t{g.range_end})
        .put(static_cast<uint64_t>(g.span))
        .put(uint16_t{g.span_offset});
  }
}

void hash_destination(Stream& h, const library::Destination& d) {
  h.write_u8(static_cast<uint8_t>(d.kind));
  switch (d.kind) {
    case library::Destination::Kind::Url:
      h.write_str(d.url.view());
      break;
    case library::Destination::Kind::Position:
      h.write_u64(d.page);
      hash_point(h, d.point);
      break;
    case library::Destination::Kind::Location:
      h.write_hash(d.location.hash);
      break;
  }
}

void hash_tag(Stream& h, const library::Tag& t) {
  h.write_u8(static_cast<uint8_t>(t.kind));
  h.write_bool(t.introspectable);
  h.write_bool(t.tagged);
  if (t.kind == library::Tag::Kind::Start) {
    stream_value(h, t.content);
  } else {
    h.write_hash(t.location.hash);
    h.write_hash(t.key);
  }
}

void hash_group(Stream& h, const library::GroupItem& g) {
  stream_frame(h, g.frame);
  const library::Transform& t = g.transform;
  for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) h.write_f64(v);
  h.write_presence(g.clip.has_value());
  if (g.clip) hash_curve_items(h, *g.clip);
  h.write_presence(g.label.has_value());
  if (g.label) h.write_u64(*g.label);
  h.write_presence(g.parent.has_value());
  if (g.parent) {
    h.write_hash(g.parent->location.hash);
    h.write_bool(g.parent->inherit);
  }
}

library::Hash128 items_hash(const library::Frame& frame) {
  auto compute = [&] {
    // Only the entries: frames of different sizes may share one list (a
    // copy resized keeps its items), so the size is streamed by the frame.
    return quick_hash_of([&](Stream& h) {
      for (const library::FrameEntry& e : frame.entries()) stream_frame_entry(h, e.pos, e.item);
    });
  };
  const library::HashCell* cell = frame.hash_cell();
  return cell ? cell->get_or_compute(compute) : compute();
}

void stream_fixed_stroke(Stream& h, const library::FixedStroke& s) {
  hash_paint(h, s.paint);
  {
    Batch b(h, kStrokeHeadBytes + 8);
    put_stroke_head(b, s);
    if (!s.dash) {
      b.put_f64(s.miter_limit);
      return;
    }
    b.put(uint64_t{s.dash->array.size()});
  }
  for (double d : s.dash->array) h.write_f64(d);
  h.write_f64(s.dash->phase);
  h.write_f64(s.miter_limit);
}

void stream_frame_item(Stream& h, const FrameItem& item) {
  h.write_u8(static_cast<uint8_t>(item.kind()));
  stream_payload(h, item);
}

void stream_frame_entry(Stream& h, library::Point pos, const FrameItem& item) {
  if (item.kind() == FrameItem::Kind::Shape && hash_plain_shape(h, item.as_shape(), &pos)) return;
  Batch(h, 16 + 1).put_point(pos).put(static_cast<uint8_t>(item.kind()));
  stream_payload(h, item);
}

void stream_payload(Stream& h, const FrameItem& item) {
  switch (item.kind()) {
    case FrameItem::Kind::Group:
      hash_group(h, item.as_group());
      return;
    case FrameItem::Kind::Text:
      hash_text(h, item.as_text());
      return;
    case FrameItem::Kind::Shape:
      hash_shape(h, item.as_shape());
      return;
    case FrameItem::Kind::Image: {
      const library::ImageItem& image = item.as_image();
      // The picture's own cached hash stands for its bytes, format and settings.
      h.write_presence(image.image != nullptr);
      if (image.image) h.write_hash(image.image->hash());
      h.write_f64(image.size.x);
      h.write_f64(image.size.y);
      h.write_u64(image.span);
      return;
    }
    case FrameItem::Kind::Link: {
      const library::LinkItem& link = item.as_link();
      hash_destination(h, link.dest);
      h.write_f64(link.area.x);
      h.write_f64(link.area.y);
      return;
    }
    case FrameItem::Kind::Tag:
      hash_tag(h, item.as_tag());
      return;
  }
}

void stream_frame(Stream& h, const library::Frame& frame) {
  h.write_f64(frame.size.x);
  h.write_f64(frame.size.y);
  h.write_presence(frame.baseline.has_value());
  if (frame.baseline) h.write_f64(*frame.baseline);
  h.write_u8(static_cast<uint8_t>(frame.kind));
  h.write_hash(items_hash(frame));
}

}  // namespace

void hash_fixed_stroke(Hasher& h, const library::FixedStroke& s) {
  Stream stream(h);
  stream_fixed_stroke(stream, s);
}

void hash_frame_item(Hasher& h, const FrameItem& item) {
  Stream stream(h);
  stream_frame_item(stream, item);
}

void hash_frame(Hasher& h, const library::Frame& frame) {
  Stream stream(h);
  stream_frame(stream, frame);
}

library::Hash128 frame_hash(const library::Frame& frame) {
  return quick_hash_of([&](Stream& h) { stream_frame(h, frame); });
}

Hash128 TextItem::hash() const {
  auto compute = [&] { return quick_hash_of([&](Stream& h) { hash_text(h, *this); }); };
  // A field changed after the first hash would leave a stale key in every
  // cache that holds this run: checked where the check is affordable.
  ORVEL_DEBUG_EXPECT(!hash_.get() || *hash_.get() == compute(), "a text run left unchanged once hashed");
  return hash_.get_or_compute(compute);
}

Hash128 tiling_frame_hash(const TilingRecord& t) {
  return t.frame_hash.get_or_compute([&] { return t.frame ? frame_hash(*t.frame) : frame_hash(Frame{}); });
}

TilingRecord::TilingRecord() = default;
TilingRecord::~TilingRecord() = default;

}  // namespace orvel::library
