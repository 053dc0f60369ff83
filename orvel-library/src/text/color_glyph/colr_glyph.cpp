// COLR glyphs written as SVG documents. FreeType reads the palette and the
// layers of version 0; the paint graphs of version 1 are read here, every
// offset checked (Debian's FreeType 2.12 finds no paint for the graphs
// fontTools writes). Outlines come from the font's own outline reader, in
// font units with y up (the document's flipping group turns them over).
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
  // Callers hold this for as long as they use a Painter, because the selected palette and the
  // layer lookups belong to the shared face.
  std::mutex mutex;
  Rc<ByteSource> bytes;  // read by the face, so held as long as it lives
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  // The face must go before the library that made it. The bytes are a member, so they are released
  // only after this body has run.
  ~FtFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The result is never null; a failure shows as a null face, which both callers test. A failed
// entry is remembered like any other, so a font that cannot be opened is not tried again until it
// is evicted.
std::shared_ptr<FtFace> open_face(const Font& font) {
  auto f = std::make_shared<FtFace>();
  f->bytes = font.bytes();
  if (FT_Init_FreeType(&f->library) != 0) {
    // Reset so that the destructor does not shut down a library that never started.
    f->library = nullptr;
    return f;
  }
  std::span<const uint8_t> data = f->bytes->bytes();
  // FreeType reads the memory in place and does not copy it, which is why the bytes were stored in
  // the entry first.
  if (FT_New_Memory_Face(f->library, data.data(), static_cast<FT_Long>(data.size()),
                         static_cast<FT_Long>(font.index()), &f->face) != 0)
    f->face = nullptr;
  return f;
}

// The list runs from least to most recently used: a hit moves to the back and a miss drops the
// front once 16 are held. Opening happens under the memo's lock, so two threads cannot open the
// same font twice. That lock is released on return, before the caller takes the face's own mutex.
std::shared_ptr<FtFace> face_of(const Font& font) {
  static std::mutex mutex;
  static std::vector<std::pair<Hash128, std::shared_ptr<FtFace>>> recent;
  constexpr size_t kKept = 16;
  std::lock_guard lock(mutex);
  const Hash128 key = font.hash();
  for (size_t i = 0; i < recent.size(); ++i) {
    if (recent[i].first != key) continue;
    // Copied, not referenced, because the erase below would leave a reference pointing at another
    // element.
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
  // A point maps to x' = a·x + c·y + e and y' = b·x + d·y + f, and the defaults are the identity.
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
};

// `l` applied after `r`: the matrix product l · r.
Xf mul(const Xf& l, const Xf& r) {
  // With l a shift by 10 in x and r a scale by 2, the product has a = 2 and e = 10, so x = 3 goes
  // to 6 and then to 16.
  return {l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
          l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e, l.b * r.e + l.d * r.f + l.f};
}

// Gives nothing for a transform that flattens the plane, such as a scale by 0. For a scale by 2
// with e = 10 the inverse has a = 0.5 and e = -5, which takes 16 back to 3.
std::optional<Xf> invert(const Xf& m) {
  const float det = m.a * m.d - m.b * m.c;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  const float i = 1 / det;
  return Xf{m.d * i, -m.b * i, -m.c * i, m.a * i, (m.c * m.f - m.d * m.e) * i, (m.b * m.e - m.a * m.f) * i};
}

// Signed fixed point with 14 fraction bits: 16384 is 1, 8192 is 0.5, and the range runs from -2 to
// just under 2.
float f2dot14(int16_t v) { return static_cast<float>(v / 16384.0); }

// Writes an outline as SVG path data. Every command ends in a space, and outline_glyph relies on
// that when it drops the last character.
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

// Draws one glyph into doc_. An outline is first read into path_, and the paints that follow fill
// whatever outline is there. A false result from layers or walk_root leaves doc_ half written, so
// the caller must discard it.
class Painter {
 public:
  Painter(const Font& font, FT_Face face)
      : font_(font), face_(face), colr_(font.tables().table(font_tag("COLR"))) {
    // The two list offsets lie beyond the 14-byte header of version 0, so they are read only from
    // a long enough later version. Left at zero they mean that there is no such list.
    if (colr_.u16(0) >= 1 && colr_.has(0, 34)) {
      base_list_ = colr_.u32(14);
      layer_list_ = colr_.u32(18);
    }
    FT_Palette_Data data;
    // Palette 0 is the one used. The pointer FreeType hands back belongs to the face; if any step
    // fails, it stays null and color_of answers with black.
    if (FT_Palette_Data_Get(face, &data) == 0 && data.num_palettes > 0 &&
        FT_Palette_Select(face, 0, &palette_) == 0)
      palette_size_ = data.num_palette_entries;
    else
      palette_ = nullptr;
  }

  // Handed out for writing, so that colr_document can put the svg element around what the painter
  // appends.
  std::string& doc() { return doc_; }

  // Version 0: each layer an outline filled with one colour.
  bool layers(GlyphId glyph) {
    FT_UInt layer = 0, color = 0;
    FT_LayerIterator it{};
    // A null pointer makes FreeType start at the first layer. Layers come from the bottom up, the
    // order in which SVG paints its elements.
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

  bool walk_root(GlyphId glyph, size_t root) {
    // The root glyph goes on the path too, so a graph that refers back to its own glyph is refused
    // at the first return.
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

  // The two alphas multiply: a palette alpha of 128 with a paint alpha of 0.5 gives about 0.25.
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

  // Leaves the tag unfinished so that attr can follow; the caller writes the closing bracket.
  void open(const char* name) {
    doc_ += '<';
    doc_ += name;
  }
  // The value is written without escaping, so it must not hold quotes or markup. The callers pass
  // numbers, keywords, path data and generated ids.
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
    // Turns the space after the last number into the closing bracket.
    s.back() = ')';
    return s;
  }
  void outline_transform() {
    if (!o_.identity()) attr("transform", matrix(o_));
  }
  std::string rgb(const Rgba& c) {
    return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
  }

  // Replaces path_ even when the glyph has no outline, so a blank glyph never gets filled with the
  // shape of the one before.
  void outline_glyph(GlyphId glyph) {
    path_.clear();
    PathWriter w(path_);
    font_.glyph_outline(glyph, w);
    // An empty string has no last character to remove. In this case o_ keeps its earlier value.
    if (path_.empty()) return;
    path_.pop_back();
    // Freezes the transform in force for the outline. Transforms met further down, between the
    // outline and its fill, change c_ only and so move the gradient but not the shape.
    o_ = c_;
  }

  // Gradients pass no opacity, since their stops carry their own.
  void paint_path(std::string_view fill, std::optional<float> opacity) {
    open("path");
    attr("fill", fill);
    if (opacity) attr_f32("fill-opacity", *opacity);
    outline_transform();
    attr("d", path_);
    doc_ += "/>";
  }

  void paint_solid(const Rgba& c) { paint_path(rgb(c), c.a); }

  // The path element already carries o_, and a gradient in user space inherits it. Writing
  // inverse(o_) · c_ cancels that, leaving c_ in total. If o_ is a shift by 10 and c_ is that
  // shift times a scale by 2, the gradient gets just the scale. When o_ cannot be inverted, c_ is
  // used as it is.
  Xf gradient_transform() const {
    std::optional<Xf> inv = invert(o_);
    return inv ? mul(*inv, c_) : c_;
  }

  // A colour line: its extend mode and stops, 6 bytes each (10 in the
  // variable form, whose deltas are not applied).
  struct ColorLine {
    uint8_t extend = 0;
    size_t stops = 0, count = 0, stride = 6;
  };
  std::optional<ColorLine> color_line(size_t at, bool var) const {
    if (at == 0 || !colr_.has(at, 3)) return std::nullopt;
    ColorLine l{colr_.u8(at), at + 3, colr_.u16(at + 1), var ? size_t{10} : size_t{6}};
    // Checking the whole array here lets stops_and_close read without further tests. Three plain
    // stops need 18 bytes and three variable ones 30.
    if (!colr_.has(l.stops, l.count * l.stride)) return std::nullopt;
    return l;
  }

  // Expects the gradient's start tag to be finished, and closes the element. A stop record holds
  // its offset at byte 0, its palette index at 2 and its alpha at 4.
  void stops_and_close(const ColorLine& line, const char* element) {
    for (size_t i = 0; i < line.count; ++i) {
      const size_t at = line.stops + i * line.stride;
      const Rgba c = color_of(colr_.u16(at + 2), f2dot14(colr_.i16(at + 4)));
      open("stop");
      attr_f32("offset", f2dot14(colr_.i16(at)));
      attr("stop-color", rgb(c));
      attr_f32("stop-opacity", c.a);
      doc_ += "/>";
    }
    doc_ += "</";
    doc_ += element;
    doc_ += '>';
  }

  static const char* spread(uint8_t e) {
    switch (e) {
      case 1: return "repeat";
      case 2: return "reflect";
      default: return "pad";
    }
  }

  void gradient_tail(const ColorLine& line, const char* element) {
    // The coordinates are font units; SVG's default would take them as fractions of the shape's
    // box.
    attr("gradientUnits", "userSpaceOnUse");
    attr("spreadMethod", spread(line.extend));
    const Xf g = gradient_transform();
    if (!g.identity()) attr("gradientTransform", matrix(g));
    doc_ += '>';
    stops_and_close(line, element);
  }

  void paint_gradient_path(const std::string& id) { paint_path("url(#" + id + ")", std::nullopt); }

  void paint_linear(const ColorLine& line, float x0, float y0, float x1, float y1) {
    // Both gradient kinds draw on one counter, so a linear gradient followed by a radial one gives
    // lg1 and rg2.
    const std::string id = "lg" + std::to_string(gradients_++);
    open("linearGradient");
    attr("id", id);
    attr_f32("x1", x0);
    attr_f32("y1", y0);
    attr_f32("x2", x1);
    attr_f32("y2", y1);
    gradient_tail(line, "linearGradient");
    paint_gradient_path(id);
  }

  // The first circle becomes SVG's focal circle (fx, fy, fr) and the second the outer one (cx, cy,
  // r), so that offset 0 falls on the first.
  void paint_radial(const ColorLine& line, float x0, float y0, float r0, float x1, float y1, float r1) {
    const std::string id = "rg" + std::to_string(gradients_++);
    open("radialGradient");
    attr("id", id);
    attr_f32("cx", x1);
    attr_f32("cy", y1);
    attr_f32("r", r1);
    attr_f32("fr", r0);
    attr_f32("fx", x0);
    attr_f32("fy", y0);
    gradient_tail(line, "radialGradient");
    paint_gradient_path(id);
  }

  // Leaves a group open that the caller must end with close_g. The clip shape gets o_ as its own
  // transform, because its path data stays in untransformed font units.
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

  void push_layer(int m) {
    static constexpr const char* kModes[] = {"screen",     "overlay",    "darken",     "lighten",   "color-dodge",
                                             "color-burn", "hard-light", "soft-light", "difference", "exclusion",
                                             "multiply",   "hue",        "saturation", "color",      "luminosity"};
    // Modes 13 to 27 index the table, so 13 is screen and 23 is multiply. Any other mode is
    // written as normal.
    const char* name = m >= 13 && m <= 27 ? kModes[m - 13] : "normal";
    open("g");
    attr("style", std::string("mix-blend-mode: ") + name + "; isolation: isolate");
    doc_ += '>';
  }
  void close_g() { doc_ += "</g>"; }

  // The new transform goes on the right, so it acts on the child's points before those already in
  // force. c_ is restored on failure as well.
  bool transformed(const Xf& t, size_t child, int depth) {
    saved_.push_back(c_);
    c_ = mul(c_, t);
    const bool ok = walk(child, depth + 1);
    c_ = saved_.back();
    saved_.pop_back();
    return ok;
  }

  // Moves the centre to the origin, applies `t` and moves it back. A scale by 2 about x = 100
  // gives a = 2 and e = -100: 100 stays put and 110 goes to 120.
  static Xf about(const Xf& t, float cx, float cy) {
    return mul(mul(Xf{1, 0, 0, 1, cx, cy}, t), Xf{1, 0, 0, 1, -cx, -cy});
  }

  uint32_t u24(size_t at) const { return uint32_t{colr_.u8(at)} << 16 | colr_.u16(at + 1); }
  // A child paint at a 24-bit offset from its parent; 0 when absent.
  size_t child(size_t paint, size_t field) const {
    // `field` is the place of the offset within the parent. The caller has already checked that
    // those bytes exist, and walk refuses the 0 that stands for an absent child.
    const uint32_t off = u24(paint + field);
    return off == 0 ? 0 : paint + off;
  }
  float fword(size_t at) const { return colr_.i16(at); }
  float f2(size_t at) const { return f2dot14(colr_.i16(at)); }

  // Version 1: the paint table at `at`. Variable forms (odd formats) are
  // read as their default instances.
  bool walk(size_t at, int depth) {
    // Every visit counts, including repeat visits to a shared paint. A false result passes up
    // through all the callers and ends the whole glyph.
    if (depth > kMaxDepth || ++budget_ > kBudget) return false;
    if (at == 0 || !colr_.has(at, 1)) return false;
    const uint8_t format = colr_.u8(at);
    // Format 1 is odd but has no variable form, hence the lower bound. The flag matters only for
    // the stop size of colour lines.
    const bool var = format % 2 == 1 && format >= 3;
    auto need = [&](size_t n) { return colr_.has(at, n); };
    switch (format) {
      case 1: {  // layers
        if (!need(6) || layer_list_ == 0) return false;
        const size_t n = colr_.u8(at + 1), first = colr_.u32(at + 2);
        const size_t count = colr_.u32(layer_list_);
        // Compared by subtraction so that the sum cannot overflow. With 10 layers in the list,
        // first = 8 and n = 3 is refused because only 2 remain.
        if (first > count || n > count - first) return false;
        for (size_t i = 0; i < n; ++i) {
          // Layer offsets count from the start of the list, not from the paint that names them.
          const size_t off = colr_.u32(layer_list_ + 4 + (first + i) * 4);
          if (off == 0 || !walk(layer_list_ + off, depth + 1)) return false;
        }
        return true;
      }
      case 2:
      case 3:
        if (!need(5)) return false;
        // A solid has no shape of its own; it fills the outline most recently read.
        paint_solid(color_of(colr_.u16(at + 1), f2(at + 3)));
        return true;
      case 4:
      case 5: {
        if (!need(16)) return false;
        std::optional<ColorLine> line = color_line(child(at, 1), var);
        if (!line) return false;
        paint_linear(*line, fword(at + 4), fword(at + 6), fword(at + 8), fword(at + 10));
        return true;
      }
      case 6:
      case 7: {
        if (!need(16)) return false;
        std::optional<ColorLine> line = color_line(child(at, 1), var);
        if (!line) return false;
        paint_radial(*line, fword(at + 4), fword(at + 6), colr_.u16(at + 8), fword(at + 10), fword(at + 12),
                     colr_.u16(at + 14));
        return true;
      }
      case 8:
      // A complete table counts as success with nothing drawn, so the glyph's other layers still
      // appear.
      case 9: return need(12);  // sweeps have no SVG form
      case 10: {
        if (!need(6)) return false;
        outline_glyph(colr_.u16(at + 4));
        // The clip keeps everything below inside this outline, even when the child reads outlines
        // of its own and replaces path_.
        push_clip_path(path_);
        const bool ok = walk(child(at, 1), depth + 1);
        // Runs whether or not the child succeeded, to match the group that push_clip_path opened.
        close_g();
        return ok;
      }
      case 11: {
        if (!need(3)) return false;
        const GlyphId g = colr_.u16(at + 1);
        // Only the glyphs on the way down to this paint are compared, so one glyph may still be
        // used several times side by side.
        for (GlyphId on : on_path_)
          if (on == g) return false;
        const size_t root = base_paint(g);
        if (root == 0) return false;
        on_path_.push_back(g);
        const bool ok = walk(root, depth + 1);
        on_path_.pop_back();
        return ok;
      }
      case 12:
      case 13: {
        if (!need(7)) return false;
        const size_t m = child(at, 4);
        if (m == 0 || !colr_.has(m, 24)) return false;
        // xx, yx, xy, yy, dx, dy: the order of SVG's matrix.
        return transformed({colr_.fixed(m), colr_.fixed(m + 4), colr_.fixed(m + 8), colr_.fixed(m + 12),
                            colr_.fixed(m + 16), colr_.fixed(m + 20)},
                           child(at, 1), depth);
      }
      case 14:
      case 15:
        if (!need(8)) return false;
        return transformed({1, 0, 0, 1, fword(at + 4), fword(at + 6)}, child(at, 1), depth);
      case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: {
        const bool uniform = format >= 20, centred = format == 18 || format == 19 || format >= 22;
        // The size follows from the form: 8 bytes for two factors, 12 with a centre, 6 for a
        // single factor and 10 for that with a centre.
        const size_t size = 4 + (uniform ? 2 : 4) + (centred ? 4 : 0);
        if (!need(size)) return false;
        const float sx = f2(at + 4), sy = uniform ? sx : f2(at + 6);
        const size_t centre = at + (uniform ? 6 : 8);
        const float cx = centred ? fword(centre) : 0, cy = centred ? fword(centre + 2) : 0;
        return transformed(about({sx, 0, 0, sy, 0, 0}, cx, cy), child(at, 1), depth);
      }
      case 24: case 25: case 26: case 27: {
        const bool centred = format >= 26;
        if (!need(centred ? 10 : 6)) return false;
        // Angles are in half turns.
        const double a = f2(at + 4) * std::numbers::pi;
        // With y up a positive angle turns anticlockwise: a stored 0.5 is 90 degrees and takes (1,
        // 0) to (0, 1).
        const float cs = static_cast<float>(std::cos(a)), sn = static_cast<float>(std::sin(a));
        const float cx = centred ? fword(at + 6) : 0, cy = centred ? fword(at + 8) : 0;
        return transformed(about({cs, sn, -sn, cs, 0, 0}, cx, cy), child(at, 1), depth);
      }
      case 28: case 29: case 30: case 31: {
        const bool centred = format >= 30;
        if (!need(centred ? 12 : 8)) return false;
        // The x skew enters the matrix negated, so a stored 0.25 (45 degrees) takes (0, 1) to (-1,
        // 1).
        const float tx = static_cast<float>(std::tan(f2(at + 4) * std::numbers::pi));
        const float ty = static_cast<float>(std::tan(f2(at + 6) * std::numbers::pi));
        const float cx = centred ? fword(at + 8) : 0, cy = centred ? fword(at + 10) : 0;
        return transformed(about({1, ty, -tx, 1, 0, 0}, cx, cy), child(at, 1), depth);
      }
      case 32: {
        if (!need(8)) return false;
        push_layer(3);  // source over: the backdrop's own group
        // The backdrop is walked first although its offset is stored last, since SVG paints in
        // document order and the source must blend onto it.
        bool ok = walk(child(at, 5), depth + 1);
        // Opened even if the backdrop failed, so that the two closes below always match.
        push_layer(colr_.u8(at + 4));
        ok = ok && walk(child(at, 1), depth + 1);
        close_g();
        close_g();
        return ok;
      }
      default: return false;
    }
  }

 public:
  // The root paint of a version 1 base glyph; 0 when it has none.
  size_t base_paint(GlyphId glyph) const {
    if (base_list_ == 0 || !colr_.has(base_list_, 4)) return 0;
    // Binary search, which relies on the records being sorted by glyph. A record is a 2-byte glyph
    // and a 4-byte offset from the list's start, so in a list of 5 the first probe is record 2, at
    // byte 16. Each probe is checked, so an inflated count cannot lead past the table.
    size_t lo = 0, hi = colr_.u32(base_list_);
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const size_t rec = base_list_ + 4 + mid * 6;
      if (!colr_.has(rec, 6)) return 0;
      const GlyphId g = colr_.u16(rec);
      if (g == glyph) {
        const size_t off = colr_.u32(rec + 2);
        return off == 0 ? 0 : base_list_ + off;
      }
      if (g < glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
    return 0;
  }

 private:
  const Font& font_;
  FT_Face face_;
  TableReader colr_;
  size_t base_list_ = 0, layer_list_ = 0;
  // Owned by the FreeType face, not by the painter; null when there is no usable palette.
  FT_Color* palette_ = nullptr;
  size_t palette_size_ = 0;
  std::string doc_;
  std::string path_;
  // o_ is the transform the outline in path_ was read under, and c_ the one in force at the
  // current paint.
  Xf o_, c_;
  std::vector<Xf> saved_;
  size_t gradients_ = 1, clips_ = 1;
  std::vector<GlyphId> on_path_;
  // Never reset, so it covers everything one painter draws.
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

namespace {

// The glyph is a base glyph of the paint graph (version 1) or of the
// layer list (version 0). The face's lock is held by the caller.
bool has_colr_paint(Painter& painter, FT_Face face, GlyphId glyph, size_t& root) {
  // Version 1 wins when a glyph has both forms, and a root left at 0 tells the caller to use the
  // version 0 layers.
  root = painter.base_paint(glyph);
  if (root != 0) return true;
  FT_UInt layer = 0, color = 0;
  FT_LayerIterator probe{};
  probe.p = nullptr;
  return FT_Get_Color_Glyph_Layer(face, glyph, &layer, &color, &probe);
}

}  // namespace

// Only looks the glyph up. It can answer true for a glyph whose paint colr_document then fails to
// draw.
bool colr_glyph_present(const Font& font, GlyphId glyph) {
  if (!font.tables().has_table(font_tag("COLR"))) return false;
  std::shared_ptr<FtFace> f = face_of(font);
  if (!f->face) return false;
  std::lock_guard lock(f->mutex);
  Painter painter(font, f->face);
  size_t root = 0;
  return has_colr_paint(painter, f->face, glyph, root);
}

// There are three outcomes: not present, present with a document, and present without one when the
// paint is malformed or over budget.
ColrResult colr_document(const Font& font, GlyphId glyph) {
  ColrResult result;
  if (!font.tables().has_table(font_tag("COLR"))) return result;
  std::shared_ptr<FtFace> f = face_of(font);
  if (!f->face) return result;
  // Declared after `f` and before the painter, so the painter goes first, then the lock, and the
  // face's mutex is still alive when it is released.
  std::lock_guard lock(f->mutex);
  Painter painter(font, f->face);
  size_t root = 0;
  if (!has_colr_paint(painter, f->face, glyph, root)) return result;
  const bool v1 = root != 0;
  result.present = true;

  const HeadTable head = read_head(font.tables().table(font_tag("head")));
  const double w = static_cast<double>(head.x_max) - head.x_min, h = static_cast<double>(head.y_max) - head.y_min;
  std::string& doc = painter.doc();
  doc += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
  append_attr_f64(doc, "width", w);
  append_attr_f64(doc, "height", h);
  doc += " viewBox=\"0 0 ";
  append_f64(doc, w);
  doc += ' ';
  append_f64(doc, h);
  // The right-hand matrix acts first: it shifts the box's top left corner to the origin, and the
  // left one then flips y. With y_max = 800, a point at 800 lands on 0 and one at -200 on 1000.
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
