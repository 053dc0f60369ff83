// COLR glyphs written as SVG documents. FreeType walks the paint graph
// (layers of version 0, paints of version 1); outlines come from the
// font's own outline reader, in font units with y up (the document's
// flipping group turns them over).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H

#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "color_glyph_parts.h"

namespace orvel::library::color_glyph {
namespace {

// ---- FreeType faces ----

// FreeType faces are not safe across threads: each has its own library
// and is used under its mutex. The memo keeps calls rare, so a few recent
// faces suffice; one still in use outlives its eviction.
struct FtFace {
  std::mutex mutex;
  Rc<ByteSource> bytes;  // read by the face, so held as long as it lives
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  ~FtFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::shared_ptr<FtFace> open_face(const Font& font) {
  auto f = std::make_shared<FtFace>();
  f->bytes = font.bytes();
  if (FT_Init_FreeType(&f->library) != 0) {
    f->library = nullptr;
    return f;
  }
  std::span<const uint8_t> data = f->bytes->bytes();
  if (FT_New_Memory_Face(f->library, data.data(), static_cast<FT_Long>(data.size()),
                         static_cast<FT_Long>(font.index()), &f->face) != 0)
    f->face = nullptr;
  return f;
}

std::shared_ptr<FtFace> face_of(const Font& font) {
  static std::mutex mutex;
  static std::vector<std::pair<Hash128, std::shared_ptr<FtFace>>> recent;
  constexpr size_t kKept = 16;
  std::lock_guard lock(mutex);
  const Hash128 key = font.hash();
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].first != key) continue;
    auto entry = recent[i];
    recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
    recent.push_back(entry);
    return entry.second;
  }
  if (recent.size() == kKept) recent.erase(recent.begin());
  recent.emplace_back(key, open_face(font));
  return recent.back().second;
}

// ---- The painter ----

struct Xf {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

// `l` applied after `r`: the matrix product l · r.
Xf mul(const Xf& l, const Xf& r) {
  return {l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
          l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e, l.b * r.e + l.d * r.f + l.f};
}

std::optional<Xf> invert(const Xf& m) {
  const float det = m.a * m.d - m.b * m.c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const float i = 1 / det;
  return Xf{m.d * i, -m.b * i, -m.c * i, m.a * i, (m.c * m.f - m.d * m.e) * i, (m.b * m.e - m.a * m.f) * i};
}

float fixed(FT_Fixed v) { return static_cast<float>(static_cast<double>(v) / 65536.0); }
float f2dot14(FT_F2Dot14 v) { return static_cast<float>(v / 16384.0); }

class PathWriter final : public OutlineSink {
 public:
  explicit PathWriter(std::string& out) : out_(out) {}
  void move_to(float x, float y) override { cmd("M ", {x, y}); }
  void line_to(float x, float y) override { cmd("L ", {x, y}); }
  void quad_to(float cx, float cy, float x, float y) override { cmd("Q ", {cx, cy, x, y}); }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    cmd("C ", {c1x, c1y, c2x, c2y, x, y});
  }
  void close() override { out_ += "Z "; }

 private:
  void cmd(const char* name, std::initializer_list<float> vs) {
    out_ += name;
    for (float v : vs) {
      append_f32(out_, v);
      out_ += ' ';
    }
  }
  std::string& out_;
};

class Painter {
 public:
  Painter(const Font& font, FT_Face face) : font_(font), face_(face) {
    FT_Palette_Data data;
    if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0 &&
        FT_Palette_Select(face, 0, &palette_) == 0)
      palette_size_ = data.num_palette_entries;
    else
      palette_ = nullptr;
  }

  std::string& doc() { return doc_; }

  // Version 0: each layer an outline filled with one colour.
  bool layers(GlyphId glyph) {
    FT_UInt layer = 0, color = 0;
    FT_LayerIterator it{};
    it.p = nullptr;
    bool any = false;
    while (FT_Get_Color_Glyph_Layer(face_, glyph, &layer, &color, &it)) {
      any = true;
      if (++budget_ > kBudget) return false;
      outline_glyph(layer);
      paint_solid(color_of(static_cast<uint16_t>(color), 1));
    }
    return any;
  }

  bool walk_root(GlyphId glyph, FT_OpaquePaint root) {
    on_path_.push_back(glyph);
    const bool ok = walk(root, 0);
    on_path_.pop_back();
    return ok;
  }

 private:
  // Deep enough for every real font; a deeper or cyclic graph is broken.
  static constexpr int kMaxDepth = 64;
  // Shared layers can make a small graph huge; past this many paints the
  // glyph is given up.
  static constexpr size_t kBudget = 100000;

  struct Rgba {
    uint8_t r = 0, g = 0, b = 0;
    float a = 1;
  };

  Rgba color_of(uint16_t index, float alpha) const {
    Rgba c;
    if (index != 0xFFFF && palette_ && index < palette_size_) {
      const FT_Color& p = palette_[index];
      c = {p.red, p.green, p.blue, p.alpha / 255.0f};
    }
    // Index 0xFFFF (and an index past the palette) is the foreground,
    // opaque black.
    c.a *= alpha;
    return c;
  }

  void open(const char* name) {
    doc_ += '<';
    doc_ += name;
  }
  void attr(const char* name, std::string_view value) {
    doc_ += ' ';
    doc_ += name;
    doc_ += "=\"";
    doc_ += value;
    doc_ += '"';
  }
  void attr_f32(const char* name, float v) {
    std::string s;
    append_f32(s, v);
    attr(name, s);
  }
  static std::string matrix(const Xf& m) {
    std::string s = "matrix(";
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) {
      append_f32(s, v);
      s += ' ';
    }
    s.back() = ')';
    return s;
  }
  void outline_transform() {
    if (!o_.identity()) attr("transform", matrix(o_));
  }
  std::string rgb(const Rgba& c) {
    return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
  }

  void outline_glyph(GlyphId glyph) {
    path_.clear();
    PathWriter w(path_);
    font_.glyph_outline(glyph, w);
    if (path_.empty()) return;
    path_.pop_back();
    o_ = c_;
  }

  void paint_path(std::string_view fill, std::optional<float> opacity) {
    open("path");
    attr("fill", fill);
    if (opacity) attr_f32("fill-opacity", *opacity);
    outline_transform();
    attr("d", path_);
    doc_ += "/>";
  }

  void paint_solid(const Rgba& c) { paint_path(rgb(c), c.a); }

  Xf gradient_transform() const {
    std::optional<Xf> inv = invert(o_);
    return inv ? mul(*inv, c_) : c_;
  }

  void stops_and_close(FT_ColorLine& line, const char* element) {
    FT_ColorStop stop;
    size_t n = 0;
    while (FT_Get_Colorline_Stops(face_, &stop, &line.color_stop_iterator) && ++n < 65536) {
      const Rgba c = color_of(stop.color.palette_index, f2dot14(stop.color.alpha));
      open("stop");
      attr_f32("offset", f2dot14(stop.stop_offset));
      attr("stop-color", rgb(c));
      attr_f32("stop-opacity", c.a);
      doc_ += "/>";
    }
    doc_ += "</";
    doc_ += element;
    doc_ += '>';
  }

  static const char* spread(FT_PaintExtend e) {
    switch (e) {
      case FT_COLR_PAINT_EXTEND_REPEAT: return "repeat";
      case FT_COLR_PAINT_EXTEND_REFLECT: return "reflect";
      default: return "pad";
    }
  }

  void gradient_tail(FT_ColorLine& line, const char* element) {
    attr("gradientUnits", "userSpaceOnUse");
    attr("spreadMethod", spread(line.extend));
    const Xf g = gradient_transform();
    if (!g.identity()) attr("gradientTransform", matrix(g));
    doc_ += '>';
    stops_and_close(line, element);
  }

  void paint_gradient_path(const std::string& id) { paint_path("url(#" + id + ")", std::nullopt); }

  void paint_linear(FT_PaintLinearGradient& g) {
    const std::string id = "lg" + std::to_string(gradients_++);
    open("linearGradient");
    attr("id", id);
    attr_f32("x1", fixed(g.p0.x));
    attr_f32("y1", fixed(g.p0.y));
    attr_f32("x2", fixed(g.p1.x));
    attr_f32("y2", fixed(g.p1.y));
    gradient_tail(g.colorline, "linearGradient");
    paint_gradient_path(id);
  }

  void paint_radial(FT_PaintRadialGradient& g) {
    const std::string id = "rg" + std::to_string(gradients_++);
    open("radialGradient");
    attr("id", id);
    attr_f32("cx", fixed(g.c1.x));
    attr_f32("cy", fixed(g.c1.y));
    attr_f32("r", fixed(g.r1));
    attr_f32("fr", fixed(g.r0));
    attr_f32("fx", fixed(g.c0.x));
    attr_f32("fy", fixed(g.c0.y));
    gradient_tail(g.colorline, "radialGradient");
    paint_gradient_path(id);
  }

  void push_clip_path(const std::string& d) {
    const std::string id = "cp" + std::to_string(clips_++);
    open("clipPath");
    attr("id", id);
    doc_ += '>';
    open("path");
    outline_transform();
    attr("d", d);
    doc_ += "/></clipPath>";
    open("g");
    attr("clip-path", "url(#" + id + ")");
    doc_ += '>';
  }

  void push_layer(FT_Composite_Mode mode) {
    static constexpr const char* kModes[] = {"screen",     "overlay",    "darken",     "lighten",   "color-dodge",
                                             "color-burn", "hard-light", "soft-light", "difference", "exclusion",
                                             "multiply",   "hue",        "saturation", "color",      "luminosity"};
    const int m = static_cast<int>(mode);
    const char* name = m >= 13 && m <= 27 ? kModes[m - 13] : "normal";
    open("g");
    attr("style", std::string("mix-blend-mode: ") + name + "; isolation: isolate");
    doc_ += '>';
  }
  void close_g() { doc_ += "</g>"; }

  bool transformed(const Xf& t, FT_OpaquePaint child, int depth) {
    saved_.push_back(c_);
    c_ = mul(c_, t);
    const bool ok = walk(child, depth + 1);
    c_ = saved_.back();
    saved_.pop_back();
    return ok;
  }

  static Xf about(const Xf& t, float cx, float cy) {
    return mul(mul(Xf{1, 0, 0, 1, cx, cy}, t), Xf{1, 0, 0, 1, -cx, -cy});
  }

  bool walk(FT_OpaquePaint opaque, int depth) {
    if (depth > kMaxDepth || ++budget_ > kBudget) return false;
    FT_COLR_Paint p;
    if (!FT_Get_Paint(face_, opaque, &p)) return false;
    switch (p.format) {
      case FT_COLR_PAINTFORMAT_COLR_LAYERS: {
        FT_OpaquePaint layer;
        layer.p = nullptr;
        while (FT_Get_Paint_Layers(face_, &p.u.colr_layers.layer_iterator, &layer))
          if (!walk(layer, depth + 1)) return false;
        return true;
      }
      case FT_COLR_PAINTFORMAT_SOLID:
        paint_solid(color_of(p.u.solid.color.palette_index, f2dot14(p.u.solid.color.alpha)));
        return true;
      case FT_COLR_PAINTFORMAT_LINEAR_GRADIENT: paint_linear(p.u.linear_gradient); return true;
      case FT_COLR_PAINTFORMAT_RADIAL_GRADIENT: paint_radial(p.u.radial_gradient); return true;
      case FT_COLR_PAINTFORMAT_SWEEP_GRADIENT: return true;  // no SVG form
      case FT_COLR_PAINTFORMAT_GLYPH: {
        outline_glyph(static_cast<GlyphId>(p.u.glyph.glyphID));
        push_clip_path(path_);
        const bool ok = walk(p.u.glyph.paint, depth + 1);
        close_g();
        return ok;
      }
      case FT_COLR_PAINTFORMAT_COLR_GLYPH: {
        const FT_UInt g = p.u.colr_glyph.glyphID;
        for (GlyphId on : on_path_)
          if (on == g) return false;
        FT_OpaquePaint root;
        root.p = nullptr;
        if (g > 0xFFFF || !FT_Get_Color_Glyph_Paint(face_, g, FT_COLOR_NO_ROOT_TRANSFORM, &root)) return false;
        on_path_.push_back(static_cast<GlyphId>(g));
        const bool ok = walk(root, depth + 1);
        on_path_.pop_back();
        return ok;
      }
      case FT_COLR_PAINTFORMAT_TRANSFORM: {
        const FT_Affine23& m = p.u.transform.affine;
        return transformed({fixed(m.xx), fixed(m.yx), fixed(m.xy), fixed(m.yy), fixed(m.dx), fixed(m.dy)},
                           p.u.transform.paint, depth);
      }
      case FT_COLR_PAINTFORMAT_TRANSLATE:
        return transformed({1, 0, 0, 1, fixed(p.u.translate.dx), fixed(p.u.translate.dy)}, p.u.translate.paint,
                           depth);
      case FT_COLR_PAINTFORMAT_SCALE: {
        const auto& s = p.u.scale;
        return transformed(about({fixed(s.scale_x), 0, 0, fixed(s.scale_y), 0, 0}, fixed(s.center_x),
                                 fixed(s.center_y)),
                           s.paint, depth);
      }
      case FT_COLR_PAINTFORMAT_ROTATE: {
        const auto& r = p.u.rotate;
        // Angles are in half turns.
        const double a = fixed(r.angle) * std::numbers::pi;
        const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
        return transformed(about({cs, sn, -sn, cs, 0, 0}, fixed(r.center_x), fixed(r.center_y)), r.paint, depth);
      }
      case FT_COLR_PAINTFORMAT_SKEW: {
        const auto& s = p.u.skew;
        const float tx = static_cast<float>(std::tan(fixed(s.x_skew_angle) * std::numbers::pi));
        const float ty = static_cast<float>(std::tan(fixed(s.y_skew_angle) * std::numbers::pi));
        return transformed(about({1, ty, -tx, 1, 0, 0}, fixed(s.center_x), fixed(s.center_y)), s.paint, depth);
      }
      case FT_COLR_PAINTFORMAT_COMPOSITE: {
        const auto& c = p.u.composite;
        push_layer(FT_COLR_COMPOSITE_SRC_OVER);
        bool ok = walk(c.backdrop_paint, depth + 1);
        push_layer(c.composite_mode);
        ok = ok && walk(c.source_paint, depth + 1);
        close_g();
        close_g();
        return ok;
      }
      default: return false;
    }
  }

  const Font& font_;
  FT_Face face_;
  FT_Color* palette_ = nullptr;
  size_t palette_size_ = 0;
  std::string doc_;
  std::string path_;
  Xf o_, c_;
  std::vector<Xf> saved_;
  size_t gradients_ = 1, clips_ = 1;
  std::vector<GlyphId> on_path_;
  size_t budget_ = 0;
};

void append_attr_f64(std::string& out, const char* name, double v) {
  out += ' ';
  out += name;
  out += "=\"";
  append_f64(out, v);
  out += '"';
}

}  // namespace

ColrResult colr_document(const Font& font, GlyphId glyph) {
  ColrResult result;
  if (!font.tables().has_table(font_tag("COLR"))) return result;
  std::shared_ptr<FtFace> f = face_of(font);
  if (!f->face) return result;
  std::lock_guard lock(f->mutex);
  FT_OpaquePaint root;
  root.p = nullptr;
  const bool v1 = FT_Get_Color_Glyph_Paint(f->face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root);
  FT_UInt layer = 0, color = 0;
  FT_LayerIterator probe{};
  probe.p = nullptr;
  const bool v0 = !v1 && FT_Get_Color_Glyph_Layer(f->face, glyph, &layer, &color, &probe);
  if (!v1 && !v0) return result;
  result.present = true;

  const HeadTable head = read_head(font.tables().table(font_tag("head")));
  const double w = static_cast<double>(head.x_max) - head.x_min, h = static_cast<double>(head.y_max) - head.y_min;
  Painter painter(font, f->face);
  std::string& doc = painter.doc();
  doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  append_attr_f64(doc, "width", w);
  append_attr_f64(doc, "height", h);
  doc += " viewBox=\"0 0 ";
  append_f64(doc, w);
  doc += ' ';
  append_f64(doc, h);
  doc += "\"><g transform=\"matrix(1 0 0 -1 0 0) matrix(1 0 0 1 ";
  append_f64(doc, -static_cast<double>(head.x_min));
  doc += ' ';
  append_f64(doc, -static_cast<double>(head.y_max));
  doc += ")\">";
  const bool ok = v1 ? painter.walk_root(glyph, root) : painter.layers(glyph);
  if (!ok) return result;
  doc += "</g></svg>";
  result.document = std::move(doc);
  return result;
}

}  // namespace orvel::library::color_glyph
