/*
 * Renders frames, their items and tilings as debug text, appending to the caller's formatter. A
 * frame becomes a list of its items, and a group item goes back into the frame writer, so nested
 * groups unfold recursively. Composite values open a builder, add parts through callbacks that
 * receive the formatter to write to, and must end with finish. The text is a summary: entry
 * positions, frame sizes, group transforms and glyphs are left out, so frames that differ can
 * print alike.
 */
#include "orvel-library/layout/frame_debug.h"

#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/visualize/color_debug.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/paint.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-library/visualize/visual_debug.h"

namespace orvel::library {

namespace {

// The caller supplies the printed name, which lets points, sizes and the raw number pairs of a
// tiling share one layout with both parts formatted as absolute lengths.
void debug_pair(DebugFormatter& f, std::string_view name, double x, double y) {
  DebugBuilder::tuple(f, name)
      .item([&](DebugFormatter& g) { debug_abs_pt(g, x); })
      .item([&](DebugFormatter& g) { debug_abs_pt(g, y); })
      .finish();
}
void debug_point(DebugFormatter& f, Point p) { debug_pair(f, "Point", p.x, p.y); }
void debug_size(DebugFormatter& f, Size s) { debug_pair(f, "Size", s.x, s.y); }

// Going through a string Value gives text here the same quoting and escaping as string values
// printed elsewhere.
void debug_quoted(DebugFormatter& f, const Str& text) { debug_value(f, Value::str(text)); }

void debug_curve(DebugFormatter& f, const Curve& c) {
  DebugBuilder::tuple(f, "Curve")
      .item([&](DebugFormatter& g) {
        DebugBuilder list = DebugBuilder::list(g);
        for (const CurveItem& item : c.items) {
          list.item([&](DebugFormatter& h) {
            switch (item.kind) {
              case CurveItem::Kind::Move:
              case CurveItem::Kind::Line:
                // Both kinds carry a single target point, so only p[0] is read.
                DebugBuilder::tuple(h, item.kind == CurveItem::Kind::Move ? "Move" : "Line")
                    .item([&](DebugFormatter& k) { debug_point(k, item.p[0]); })
                    .finish();
                return;
              case CurveItem::Kind::Cubic: {
                DebugBuilder t = DebugBuilder::tuple(h, "Cubic");
                // The points print in array order, which is also the order the frame hash reads
                // them in.
                for (const Point& p : item.p) t.item([&](DebugFormatter& k) { debug_point(k, p); });
                t.finish();
                return;
              }
              case CurveItem::Kind::Close:
                // Closing a path has no points, so it is a bare word without parentheses.
                h.write("Close");
                return;
            }
          });
        }
        list.finish();
      })
      .finish();
}

// The outer name is the geometry kind and the payload adds its own, so a curve prints as a Curve
// tuple inside a Curve tuple.
void debug_geometry(DebugFormatter& f, const Geometry& g) {
  switch (g.kind) {
    case Geometry::Kind::Line:
      DebugBuilder::tuple(f, "Line").item([&](DebugFormatter& h) { debug_point(h, g.line_to); }).finish();
      return;
    case Geometry::Kind::Rect:
      DebugBuilder::tuple(f, "Rect").item([&](DebugFormatter& h) { debug_size(h, g.rect); }).finish();
      return;
    case Geometry::Kind::Curve:
      DebugBuilder::tuple(f, "Curve").item([&](DebugFormatter& h) { debug_curve(h, g.curve); }).finish();
      return;
  }
}

// The write callback runs only for a set value and receives the formatter inside the Some tuple,
// so it never has to handle the empty case.
template <class T, class W>
void debug_option(DebugFormatter& f, const std::optional<T>& o, W&& write) {
  if (!o) return f.write("None");
  DebugBuilder::tuple(f, "Some").item([&](DebugFormatter& g) { write(g, *o); }).finish();
}

void debug_shape(DebugFormatter& f, const Shape& s) {
  DebugBuilder::record(f, "Shape")
      .field("geometry", [&](DebugFormatter& g) { debug_geometry(g, s.geometry); })
      .field("fill", [&](DebugFormatter& g) {
        debug_option(g, s.fill, [](DebugFormatter& h, const Paint& p) { debug_paint(h, p); });
      })
      .field("fill_rule", [&](DebugFormatter& g) {
        g.write(s.fill_rule == FillRule::NonZero ? "NonZero" : "EvenOdd");
      })
      .field("stroke", [&](DebugFormatter& g) {
        debug_option(g, s.stroke, [](DebugFormatter& h, const FixedStroke& k) { debug_fixed_stroke(h, k); });
      })
      .finish();
}

// The field texts of the image element wrap a set value in Custom(…); a
// frame's image always has one.
std::string_view unwrap_custom(std::string_view text) {
  constexpr std::string_view kOpen = "Custom(";
  // Both tests together guarantee at least eight characters, so the length cannot wrap below zero.
  // For "Custom(abc)", 11 characters, this takes 11 - 7 - 1 = 3 from index 7, giving "abc".
  if (text.starts_with(kOpen) && text.ends_with(')'))
    return text.substr(kOpen.size(), text.size() - kOpen.size() - 1);
  return text;
}

void debug_image(DebugFormatter& f, const ImageItem& item) {
  DebugBuilder b = DebugBuilder::record(f, "Image");
  // An item without a picture still prints an Image record, just with no fields.
  if (item.image) {
    const Image& image = *item.image;
    // unwrap_custom returns a view into this string, so the string has to stay alive until the
    // field has been written.
    const std::string format = FieldType<Smart<ImageFormat>>::debug(Smart<ImageFormat>::of(image.format()));
    b.field("format", [&](DebugFormatter& g) { g.write(unwrap_custom(format)); });
    b.field("width", [&](DebugFormatter& g) { debug_value(g, Value::float_(image.width())); });
    b.field("height", [&](DebugFormatter& g) { debug_value(g, Value::float_(image.height())); });
    b.field("alt", [&](DebugFormatter& g) { debug_optional_str(g, image.alt); });
    // An unset scaling stays a default Smart and prints in that form. The wrapper is kept for this
    // field, unlike for the format, because it tells a set value from an unset one.
    Smart<ImageScaling> scaling;
    if (image.scaling) scaling = Smart<ImageScaling>::of(*image.scaling);
    const std::string scaling_text = FieldType<Smart<ImageScaling>>::debug(scaling);
    b.field("scaling", [&](DebugFormatter& g) { g.write(scaling_text); });
  }
  b.finish();
}

// Only the low 16 bits of the hash are printed, which keeps the text short: 0x12345 gives 0x2345,
// shown as 9029. Locations that differ only in higher bits print the same, so this number cannot
// serve as an identity.
void debug_location(DebugFormatter& f, const Location& l) {
  DebugBuilder::tuple(f, "Location")
      .item([&](DebugFormatter& g) { g.write(std::to_string(l.hash.lo & 0xFFFF)); })
      .finish();
}

void debug_destination(DebugFormatter& f, const Destination& d) {
  switch (d.kind) {
    case Destination::Kind::Url:
      DebugBuilder::tuple(f, "Url")
          .item([&](DebugFormatter& g) {
            // The inner tuple names the address type and the outer one the destination kind, hence
            // the repeated name.
            DebugBuilder::tuple(g, "Url").item([&](DebugFormatter& h) { debug_quoted(h, d.url); }).finish();
          })
          .finish();
      return;
    case Destination::Kind::Position:
      DebugBuilder::tuple(f, "Position")
          .item([&](DebugFormatter& g) {
            DebugBuilder::record(g, "PagedPosition")
                .field("page", [&](DebugFormatter& h) { h.write(std::to_string(d.page)); })
                .field("point", [&](DebugFormatter& h) { debug_point(h, d.point); })
                .finish();
          })
          .finish();
      return;
    case Destination::Kind::Location:
      DebugBuilder::tuple(f, "Location").item([&](DebugFormatter& g) { debug_location(g, d.location); }).finish();
      return;
  }
}

void debug_tag(DebugFormatter& f, const Tag& t) {
  // An end tag has only its location to show here; its key is not printed.
  if (t.kind == Tag::Kind::End) {
    DebugBuilder::tuple(f, "End").item([&](DebugFormatter& g) { debug_location(g, t.location); }).finish();
    return;
  }
  // A start tag's content must hold an element, since the name and location are read from it. An
  // element without a location prints as a default Location.
  const ContentRef c = t.content.as_content();
  DebugBuilder::tuple(f, "Start")
      .item([&](DebugFormatter& g) { debug_quoted(g, Str(c.elem->name)); })
      .item([&](DebugFormatter& g) { debug_location(g, c.header->location.value_or(Location{})); })
      .finish();
}

}  // namespace

void debug_frame_item(DebugFormatter& f, const FrameItem& item) {
  switch (item.kind()) {
    case FrameItem::Kind::Group:
      // The frame writer adds its own prefix, so a group reads "Group Frame " followed by the
      // list. Clip, label and parent are not shown.
      f.write("Group ");
      return debug_frame(f, item.as_group().frame);
    case FrameItem::Kind::Text:
      DebugBuilder::tuple(f, "Text").item([&](DebugFormatter& g) { debug_quoted(g, item.as_text().text); }).finish();
      return;
    case FrameItem::Kind::Shape:
      return debug_shape(f, item.as_shape());
    case FrameItem::Kind::Image:
      return debug_image(f, item.as_image());
    case FrameItem::Kind::Link:
      DebugBuilder::tuple(f, "Link")
          .item([&](DebugFormatter& g) { debug_destination(g, item.as_link().dest); })
          .finish();
      return;
    case FrameItem::Kind::Tag:
      return debug_tag(f, item.as_tag());
  }
}

void debug_frame(DebugFormatter& f, const Frame& frame) {
  f.write("Frame ");
  DebugBuilder list = DebugBuilder::list(f);
  for (const FrameEntry& e : frame.entries())
    list.item([&](DebugFormatter& g) { debug_frame_item(g, e.item); });
  // With no entries the loop adds nothing and this closes an empty list.
  list.finish();
}

// A tiling without a frame prints as an empty one, matching how tiling_frame_hash treats it. The
// offset is printed under the name Size, like the size and spacing.
void debug_tiling(DebugFormatter& f, const TilingRecord& t) {
  DebugBuilder::tuple(f, "Tiling")
      .item([&](DebugFormatter& g) {
        DebugBuilder::record(g, "TilingInner")
            .field("frame", [&](DebugFormatter& h) { debug_frame(h, t.frame ? *t.frame : Frame{}); })
            .field("size", [&](DebugFormatter& h) { debug_pair(h, "Size", t.size[0], t.size[1]); })
            .field("spacing", [&](DebugFormatter& h) { debug_pair(h, "Size", t.spacing[0], t.spacing[1]); })
            .field("offset", [&](DebugFormatter& h) { debug_pair(h, "Size", t.offset[0], t.offset[1]); })
            .field("relative", [&](DebugFormatter& h) {
              // The cast relies on the stored number using the same values as
              // GradientRecord::Relative; a change to either must keep them in step.
              debug_relative(h, static_cast<GradientRecord::Relative>(t.relative));
            })
            .finish();
      })
      .finish();
}

}  // namespace orvel::library
