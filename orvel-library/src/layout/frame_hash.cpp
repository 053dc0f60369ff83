#include "orvel-library/layout/frame_hash.h"

#include <variant>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/text/font.h"

namespace orvel::library {

namespace {

void hash_point(Hasher& h, library::Point p) {
  h.write_f64(p.x);
  h.write_f64(p.y);
}

void hash_curve_items(Hasher& h, const library::Curve& c) {
  h.write_len(c.items.size());
  for (const library::CurveItem& item : c.items) {
    h.write_u8(static_cast<uint8_t>(item.kind));
    switch (item.kind) {
      case library::CurveItem::Kind::Move:
      case library::CurveItem::Kind::Line:
        hash_point(h, item.p[0]);
        break;
      case library::CurveItem::Kind::Cubic:
        for (const library::Point& p : item.p) hash_point(h, p);
        break;
      case library::CurveItem::Kind::Close:
        break;
    }
  }
}

// The kind index, then the colour, or the gradient or tiling by its value.
void hash_paint(Hasher& h, const library::Paint& p) {
  h.write_u64(p.kind());
  if (const auto* c = std::get_if<library::Color>(&p.data()))
    library::hash_color(h, *c);
  else
    library::hash_value(h, library::paint_to_value(p));
}

void hash_shape(Hasher& h, const library::Shape& s) {
  const library::Geometry& g = s.geometry;
  h.write_u8(static_cast<uint8_t>(g.kind));
  switch (g.kind) {
    case library::Geometry::Kind::Line:
      hash_point(h, g.line_to);
      break;
    case library::Geometry::Kind::Rect:
      h.write_f64(g.rect.x);
      h.write_f64(g.rect.y);
      break;
    case library::Geometry::Kind::Curve:
      hash_curve_items(h, g.curve);
      break;
  }
  h.write_presence(s.fill.has_value());
  if (s.fill) hash_paint(h, *s.fill);
  h.write_u8(static_cast<uint8_t>(s.fill_rule));
  h.write_presence(s.stroke.has_value());
  if (s.stroke) hash_fixed_stroke(h, *s.stroke);
}

void hash_text(Hasher& h, const library::TextItem& t) {
  h.write_hash(t.font.hash());
  h.write_f64(t.size);
  hash_paint(h, t.fill);
  h.write_presence(t.stroke.has_value());
  if (t.stroke) hash_fixed_stroke(h, *t.stroke);
  h.write_str(t.lang.view());
  h.write_presence(t.region.has_value());
  if (t.region) h.write_str(t.region->view());
  h.write_str(t.text.view());
  h.write_len(t.glyphs.size());
  for (const library::Glyph& g : t.glyphs) {
    h.write_u32(static_cast<uint32_t>(g.id));
    h.write_f64(g.x_advance);
    h.write_f64(g.x_offset);
    h.write_f64(g.y_advance);
    h.write_f64(g.y_offset);
    h.write_u32(g.range_start);
    h.write_u32(g.range_end);
    h.write_u64(g.span);
    h.write_u16(g.span_offset);
  }
}

void hash_destination(Hasher& h, const library::Destination& d) {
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

void hash_tag(Hasher& h, const library::Tag& t) {
  h.write_u8(static_cast<uint8_t>(t.kind));
  h.write_bool(t.introspectable);
  h.write_bool(t.tagged);
  if (t.kind == library::Tag::Kind::Start) {
    library::hash_value(h, t.content);
  } else {
    h.write_hash(t.location.hash);
    h.write_hash(t.key);
  }
}

void hash_group(Hasher& h, const library::GroupItem& g) {
  hash_frame(h, g.frame);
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
    Hasher h;
    h.write_f64(frame.size.x);
    h.write_f64(frame.size.y);
    for (const library::FrameEntry& e : frame.entries()) {
      hash_point(h, e.pos);
      hash_frame_item(h, e.item);
    }
    return h.finish();
  };
  const library::HashCell* cell = frame.hash_cell();
  return cell ? cell->get_or_compute(compute) : compute();
}

}  // namespace

void hash_fixed_stroke(Hasher& h, const library::FixedStroke& s) {
  hash_paint(h, s.paint);
  h.write_f64(s.thickness);
  h.write_u8(static_cast<uint8_t>(s.cap));
  h.write_u8(static_cast<uint8_t>(s.join));
  h.write_presence(s.dash.has_value());
  if (s.dash) {
    h.write_len(s.dash->array.size());
    for (double d : s.dash->array) h.write_f64(d);
    h.write_f64(s.dash->phase);
  }
  h.write_f64(s.miter_limit);
}

void hash_frame_item(Hasher& h, const FrameItem& item) {
  h.write_u8(static_cast<uint8_t>(item.kind()));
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

void hash_frame(Hasher& h, const library::Frame& frame) {
  h.write_presence(frame.baseline.has_value());
  if (frame.baseline) h.write_f64(*frame.baseline);
  h.write_u8(static_cast<uint8_t>(frame.kind));
  h.write_hash(items_hash(frame));
}

library::Hash128 frame_hash(const library::Frame& frame) {
  Hasher h;
  hash_frame(h, frame);
  return h.finish();
}

Hash128 tiling_frame_hash(const TilingRecord& t) {
  return t.frame_hash.get_or_compute([&] { return t.frame ? frame_hash(*t.frame) : frame_hash(Frame{}); });
}

TilingRecord::TilingRecord() = default;
TilingRecord::~TilingRecord() = default;

}  // namespace orvel::library
