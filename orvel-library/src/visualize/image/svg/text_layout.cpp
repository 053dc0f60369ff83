/*
 * Turns a text element into glyph outlines in two passes. The first, text_runs, walks the element
 * and its tspans with a Collector, which appends characters to one flat run and notes the range
 * each element covers, then lays the x, y, dx and dy lists over those ranges. The second,
 * text_to_paths, picks a face per character through the hooks, cuts the run into stretches for
 * HarfBuzz to shape, and moves a pen along while PlacingSink writes the outlines. Anchoring comes
 * last for each chunk, since its width is known only once its glyphs are placed.
 */
#include "text_layout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "orvel-utils/utf8.h"
#include "path_data.h"

namespace orvel::library::svg {

namespace {

// The lead byte gives the length and the top bits, and each following byte adds six more: C3 A9
// becomes 3 << 6 | 0x29 = 0xE9. The index moves by the full length even if the text ends early, so
// it can pass the end and callers must test it with <.
char32_t decode_utf8(std::string_view s, size_t& i) {
  auto b = static_cast<uint8_t>(s[i]);
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
  i += len;
  return c;
}

// The run's style list must hold the root style before walk starts, because characters and child
// cascades refer to styles by index.
struct Collector {
  const Document& doc;
  const Cascade& cascade;
  TextRun run;
  bool last_space = true;  // drops leading white space
  struct Span {
    uint32_t node;
    size_t start, end;
  };
  std::vector<Span> spans;

  void add_text(std::string_view text, uint32_t style, bool preserve) {
    size_t i = 0;
    while (i < text.size()) {
      char32_t c = decode_utf8(text, i);
      // By default a line break vanishes instead of becoming a space, so "a", break, "b" gives
      // "ab".
      if (c == '\n' || c == '\r') {
        if (!preserve) continue;
        c = ' ';
      }
      if (c == '\t') c = ' ';
      if (c == ' ' && !preserve) {
        // The flag outlives one call, so spaces also collapse across element borders: "a "
        // followed by a tspan " b" gives "a b".
        if (last_space) continue;
        last_space = true;
      } else {
        last_space = false;
      }
      run.chars.push_back({c, style, {}, {}, 0, 0});
    }
  }

  void walk(uint32_t node, uint32_t style, bool preserve) {
    if (const std::string* space = doc.attr(node, "space")) preserve = *space == "preserve";
    size_t start = run.chars.size();
    for (uint32_t c : doc.nodes[node].children) {
      const Element& e = doc.nodes[c];
      if (e.tag.empty()) {
        add_text(e.text, style, preserve);
      } else if (e.tag == "tspan" && !e.foreign) {
        Style s = cascade(c, run.styles[style]);
        // A hidden tspan leaves no characters, no style and no span, so it uses up no entry of its
        // parent's position lists.
        if (!s.display) continue;
        // The child gets an index and not a reference, since a later push_back may move the
        // styles.
        run.styles.push_back(std::move(s));
        walk(c, static_cast<uint32_t>(run.styles.size() - 1), preserve);
      }
    }
    // Recorded after the children, so inner spans precede the outer span that contains them;
    // text_runs relies on this when it reverses the list.
    spans.push_back({node, start, run.chars.size()});
  }
};

// Entry k of each list goes to the k-th character of the span, counted with the characters of
// nested tspans. Characters beyond a list's end keep what an outer span gave them.
void apply_positions(const Document& doc, const Collector::Span& span, TextRun& run) {
  auto list = [&](const char* name, LengthAxis axis) {
    std::vector<double> out;
    const std::string* a = doc.attr(span.node, name);
    if (!a) return out;
    std::string_view s = trim(*a);
    while (!s.empty()) {
      size_t end = 0;
      while (end < s.size() && !is_space(s[end]) && s[end] != ',') ++end;
      auto l = parse_length(s.substr(0, end));
      // An unreadable entry ends the list, but the values before it still count.
      if (!l) break;
      out.push_back(resolve_length(*l, run.ctx, axis));
      s.remove_prefix(end);
      skip_comma_space(s);
    }
    return out;
  };
  std::vector<double> xs = list("x", LengthAxis::X), ys = list("y", LengthAxis::Y);
  std::vector<double> dxs = list("dx", LengthAxis::X), dys = list("dy", LengthAxis::Y);
  for (size_t i = span.start, k = 0; i < span.end; ++i, ++k) {
    TextChar& ch = run.chars[i];
    if (k < xs.size()) ch.x = xs[k];
    if (k < ys.size()) ch.y = ys[k];
    if (k < dxs.size()) ch.dx = dxs[k];
    if (k < dys.size()) ch.dy = dys[k];
  }
}

// Glyph outlines in font units become segments in user units.
class PlacingSink final : public OutlineSink {
 public:
  PlacingSink(std::vector<SvgSegment>& out, double x, double y, double scale) : out_(out), x_(x), y_(y), s_(scale) {}
  void move_to(float x, float y) override { push(SvgSegment::Kind::Move, x, y); }
  void line_to(float x, float y) override { push(SvgSegment::Kind::Line, x, y); }
  // SvgSegment gets curves as cubics, so the quadratic is raised in degree: each control point
  // lies two thirds of the way from an end point to the quadratic's control. With start 0, control
  // 3 and end 6 they are 2 and 4.
  void quad_to(float cx, float cy, float x, float y) override {
    double qx = mx(cx), qy = my(cy), ex = mx(x), ey = my(y);
    out_.push_back({SvgSegment::Kind::Cubic, lx_ + 2.0 / 3 * (qx - lx_), ly_ + 2.0 / 3 * (qy - ly_),
                    ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex, ey});
    lx_ = ex, ly_ = ey;
  }
  void cubic_to(float c1x, float c1y, float c2x, float c2y, float x, float y) override {
    out_.push_back({SvgSegment::Kind::Cubic, mx(c1x), my(c1y), mx(c2x), my(c2y), mx(x), my(y)});
    lx_ = mx(x), ly_ = my(y);
  }
  void close() override { out_.push_back({SvgSegment::Kind::Close, 0, 0, 0, 0, 0, 0}); }

 private:
  double mx(float x) const { return x_ + x * s_; }
  // Font y grows upwards and picture y downwards, hence the minus.
  double my(float y) const { return y_ - y * s_; }
  void push(SvgSegment::Kind k, float x, float y) {
    lx_ = mx(x), ly_ = my(y);
    out_.push_back({k, 0, 0, 0, 0, lx_, ly_});
  }
  std::vector<SvgSegment>& out_;
  double x_, y_, s_;
  // The last end point in user units, which quad_to needs as the start of its curve.
  double lx_ = 0, ly_ = 0;
};

// Holds one HarfBuzz reference to each object. The create calls take references of their own, so
// all three must be released here.
struct HbFont {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  ~HbFont() {
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
  }
};

std::unique_ptr<HbFont> make_hb_font(const Font& f) {
  auto h = std::make_unique<HbFont>();
  auto bytes = f.bytes()->bytes();
  // The blob borrows the font's bytes without copying them, so they must outlive the HbFont.
  h->blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  h->face = hb_face_create(h->blob, f.index());
  h->font = hb_font_create(h->face);
  return h;
}

}  // namespace

std::vector<std::string> split_font_families(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view name = trim(list.substr(0, comma));
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
      name = name.substr(1, name.size() - 2);
    // Empty entries, as between two commas, are dropped.
    if (!name.empty()) out.emplace_back(name);
    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
  }
  return out;
}

TextRun text_runs(const Document& doc, uint32_t text, const Style& style, const LengthContext& ctx,
                  const Cascade& cascade) {
  Collector c{doc, cascade, {}, true, {}};
  c.run.ctx = ctx;
  c.run.styles.push_back(style);
  c.walk(text, 0, false);
  if (!c.run.chars.empty() && c.run.chars.back().c == ' ') c.run.chars.pop_back();
  // Outer elements first, so that an inner tspan's positions win.
  std::reverse(c.spans.begin(), c.spans.end());
  for (const auto& span : c.spans) apply_positions(doc, span, c.run);
  return c.run;
}

std::vector<TextPath> text_to_paths(const TextRun& run, const TextHooks& hooks) {
  std::vector<TextPath> out;
  if (run.chars.empty()) return out;
  std::map<uint32_t, std::unique_ptr<HbFont>> hb_fonts;
  std::vector<std::optional<uint32_t>> primary(run.styles.size());
  // Kept apart from the result because "no face" is a valid answer that must not be asked for
  // again.
  std::vector<bool> asked(run.styles.size(), false);
  auto primary_of = [&](uint32_t style) -> std::optional<uint32_t> {
    if (!asked[style]) {
      asked[style] = true;
      const Style& s = run.styles[style];
      FontRequest req{split_font_families(s.font_family), s.font_weight, s.font_style, s.font_stretch};
      primary[style] = hooks.select_font(req);
    }
    return primary[style];
  };
  // The face of each character.
  std::vector<std::optional<uint32_t>> face(run.chars.size());
  for (size_t i = 0; i < run.chars.size(); ++i) {
    const TextChar& ch = run.chars[i];
    std::optional<uint32_t> p = primary_of(ch.style);
    const Font* f = p ? hooks.font_of(*p) : nullptr;
    // A space stays with the primary face even without a glyph there, so that it does not split
    // the stretch.
    if (f && (ch.c == ' ' || f->glyph(ch.c))) {
      face[i] = p;
      continue;
    }
    if (!hooks.select_fallback) continue;
    std::vector<uint32_t> tried;
    if (p) tried.push_back(*p);
    face[i] = hooks.select_fallback(ch.c, tried);
  }

  double pen_x = 0, pen_y = 0;
  size_t chunk_start_path = 0;
  double chunk_start_x = 0;
  TextAnchor chunk_anchor = run.styles[run.chars[0].style].anchor;
  // Shifts the paths added since the chunk began. A middle-anchored chunk running from 100 to 160
  // moves by -30.
  auto finish_chunk = [&](double end_x) {
    double width = end_x - chunk_start_x;
    double shift = chunk_anchor == TextAnchor::Middle ? -width / 2 : chunk_anchor == TextAnchor::End ? -width : 0;
    if (shift != 0)
      for (size_t k = chunk_start_path; k < out.size(); ++k)
        out[k].path.segments = transform_segments(std::move(out[k].path.segments), SvgTransform::translate(shift, 0));
  };

  size_t i = 0;
  while (i < run.chars.size()) {
    const TextChar& first = run.chars[i];
    if (first.x || first.y) {
      if (i > 0) finish_chunk(pen_x);
      if (first.x) pen_x = *first.x;
      if (first.y) pen_y = *first.y;
      chunk_start_path = out.size();
      // Taken before dx is added, so a leading dx counts towards the chunk's width.
      chunk_start_x = pen_x;
      chunk_anchor = run.styles[first.style].anchor;
    }
    // A stretch of one style and one face, with no positioning inside.
    size_t j = i + 1;
    while (j < run.chars.size() && run.chars[j].style == first.style && face[j] == face[i] && !run.chars[j].x &&
           !run.chars[j].y && run.chars[j].dx == 0 && run.chars[j].dy == 0)
      ++j;
    pen_x += first.dx;
    pen_y += first.dy;
    const Style& st = run.styles[first.style];
    double letter = st.letter_spacing ? resolve_length(*st.letter_spacing, run.ctx, LengthAxis::Other) : 0;
    double word = st.word_spacing ? resolve_length(*st.word_spacing, run.ctx, LengthAxis::Other) : 0;
    const Font* font = face[i] ? hooks.font_of(*face[i]) : nullptr;
    // Characters without a face are skipped and do not advance the pen, though their dx and dy
    // have already moved it.
    if (!font) {
      i = j;
      continue;
    }
    auto& hb = hb_fonts[*face[i]];
    if (!hb) hb = make_hb_font(*font);
    std::string utf8;
    std::vector<uint32_t> cluster_char;
    for (size_t k = i; k < j; ++k) {
      // HarfBuzz reports clusters as byte offsets into the UTF-8 text, so each character's offset
      // is kept to map them back.
      cluster_char.push_back(static_cast<uint32_t>(utf8.size()));
      utils::append_utf8(utf8, run.chars[k].c);
    }
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(hb->font, buf, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    int upem = static_cast<int>(hb_face_get_upem(hb->face));
    // The font keeps HarfBuzz's default scale, so positions come in font units: size 20 at 1000
    // units per em gives 0.02.
    double scale = st.font_size / (upem > 0 ? upem : 1000);
    TextPath tp;
    tp.style = first.style;
    for (unsigned g = 0; g < n; ++g) {
      // Offsets move only this glyph, while the advances below move the pen.
      PlacingSink sink(tp.path.segments, pen_x + pos[g].x_offset * scale, pen_y - pos[g].y_offset * scale, scale);
      // After shaping, codepoint holds a glyph index and no longer a character.
      font->glyph_outline(static_cast<GlyphId>(info[g].codepoint), sink);
      pen_x += pos[g].x_advance * scale + letter;
      pen_y -= pos[g].y_advance * scale;
      // The character at the start of this glyph's cluster.
      auto it = std::upper_bound(cluster_char.begin(), cluster_char.end(), info[g].cluster);
      // For "aé b" the offsets are 0, 1, 3, 4. Cluster 3 finds the entry after it, index 3, and
      // one less is 2, the space.
      size_t ci = i + static_cast<size_t>(it - cluster_char.begin()) - 1;
      if (ci < run.chars.size() && run.chars[ci].c == ' ') pen_x += word;
    }
    // The info and pos arrays belong to the buffer, so it is destroyed only after the loop.
    hb_buffer_destroy(buf);
    // A stretch of blanks yields no path but has still moved the pen.
    if (!tp.path.segments.empty()) out.push_back(std::move(tp));
    i = j;
  }
  finish_chunk(pen_x);
  return out;
}

}  // namespace orvel::library::svg
