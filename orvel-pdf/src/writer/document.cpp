/*
 * Turns drawing calls into PDF content streams and collects them, with their fonts, images and
 * structure, into one file. A Surface points at a PageState, which gathers operators and resource
 * names for a page, tiling cell, drawn glyph or transparency group, and opening a group moves the
 * Surface to a child state. Pages are written when finished, but font subsets, links and name
 * trees wait for finish(), since they need the full set of glyphs and pages. Findings and write
 * statistics build up meanwhile, and finish() turns them into errors only after the objects are
 * written.
 */
#include "orvel-pdf/document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "fonts/font_embed.h"
#include "fonts/font_program.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/objects.h"
#include "orvel-pdf/tags/structure.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/parallel.h"
#include "orvel-utils/version.h"
#include "orvel-utils/source_position.h"
#include "srgb_profile.h"
#include "structure_tree.h"
#include "support/expect.h"
#include "orvel-pdf/embedded_pdf.h"
#include "writer/embedded_xobject.h"
#include "writer/image_xobject.h"
#include "writer/shading.h"
#include "xmp.h"

namespace orvel::pdf {

// ---- paths ----

void Path::move_to(float x, float y) {
  // Operators and coordinates live in two lists. PageState::path reads them back in step, taking
  // two numbers for a move or line, six for a curve and four for a rectangle, so each method must
  // append exactly that many.
  ops_.push_back(Move);
  coords_.insert(coords_.end(), {x, y});
}
void Path::line_to(float x, float y) {
  ops_.push_back(Line);
  coords_.insert(coords_.end(), {x, y});
}
void Path::cubic_to(float x1, float y1, float x2, float y2, float x3, float y3) {
  ops_.push_back(Cubic);
  coords_.insert(coords_.end(), {x1, y1, x2, y2, x3, y3});
}
// Adds no coordinates, which is why the reader takes none for this operator.
void Path::close() { ops_.push_back(Close); }
void Path::rect(float x, float y, float w, float h) {
  ops_.push_back(Rectangle);
  coords_.insert(coords_.end(), {x, y, w, h});
}

// ---- pages ----

// What drawing records for validation.
struct Findings {
  // Set for CMYK colours and for separations that fall back to CMYK; validate reports it as a
  // missing CMYK profile.
  bool cmyk = false;
  bool transparency = false;
  // Where transparency was first seen. Later uses do not replace it, and it stays empty when no
  // location was set at that moment.
  std::optional<std::uint64_t> transparency_span;
  // Counts the q operators open at once, including the pairs that are written by hand around masks
  // and group forms.
  std::size_t deepest_q = 0;
  // The outer optional says whether a PDF page was drawn at all, the inner one whether its
  // location was known.
  std::optional<std::optional<std::uint64_t>> embedded_page;  // drawn, at this location
  std::optional<WriterError> embedded_error;                 // the first one
};

// A font of the document: its program, the object pages name, and what was
// drawn with it.
struct FontSlot {
  std::shared_ptr<const FontProgram> program;
  // Reserved in add_font, so pages can name the font long before write_fonts fills the object in.
  Ref type0;
  // Filled while text is drawn and read at the end to choose the subset, so a glyph left out here
  // would be absent from the embedded font.
  UsedGlyphs used;
};

// Declared ahead because Type3Slot holds a PageState by pointer before the type is defined.
struct PageState;

// A font of drawn glyphs: one procedure per code, all drawn against one
// resource dictionary.
struct Type3Slot {
  Ref font;
  bool coloured = true;
  // One state serves all glyphs of the font in turn: its content is emptied between glyphs while
  // its resource names add up.
  std::unique_ptr<PageState> state;
  struct Glyph {
    float advance = 0;
    std::string text;
    std::string procedure;
  };
  // A glyph's index here is its character code, so entries keep their order and there are at most
  // 256.
  std::vector<Glyph> glyphs;
};

// The finished cell of a tiling pattern: a form XObject over its box.
struct TilingCell {
  Ref form;
  float box[4] = {0, 0, 0, 0};
};

// What pages share of the document: its objects and fonts, and separation
// colour spaces and tiling patterns written once each.
struct SharedResources {
  // These pointers lead into members of PdfDocument::Impl, which therefore has to stay at one
  // address.
  Objects* objects = nullptr;
  std::vector<FontSlot>* fonts = nullptr;
  std::vector<Type3Slot>* type3 = nullptr;
  std::vector<Ref>* images = nullptr;  // the image XObjects, by writer image
  const std::vector<std::shared_ptr<const RasterImageData>>* image_data = nullptr;
  const std::vector<std::pair<std::shared_ptr<const EmbeddedPdfPage>, Ref>>* pdf_pages = nullptr;
  const std::vector<TilingCell>* cells = nullptr;
  // Keyed by the raw bytes of the definition, so equal colour spaces on different pages share one
  // object.
  std::map<std::string, Ref> separations;
  // (cell, matrix, steps) -> pattern
  std::map<std::string, Ref> tiling_patterns;
  std::map<std::string, Ref> resources;  // serialized resource dictionary -> object
};

// 2-D affine map sx ky kx sy tx ty, as the surface tracks its CTM.
struct Matrix {
  // A point (x, y) maps to (m0 x + m2 y + m4, m1 x + m3 y + m5), the operand order of the cm
  // operator.
  float m[6] = {1, 0, 0, 1, 0, 0};
  // this × t: t applied first.
  Matrix then_after(const Transform& t) const {
    // Moving by (10, 20) under the flip {1, 0, 0, -1, 0, 800} gives {1, 0, 0, -1, 10, 780}: the
    // downward step of 20 is taken off the height.
    Matrix r;
    r.m[0] = m[0] * t.sx + m[2] * t.ky;
    r.m[1] = m[1] * t.sx + m[3] * t.ky;
    r.m[2] = m[0] * t.kx + m[2] * t.sy;
    r.m[3] = m[1] * t.kx + m[3] * t.sy;
    r.m[4] = m[0] * t.tx + m[2] * t.ty + m[4];
    r.m[5] = m[1] * t.tx + m[3] * t.ty + m[5];
    return r;
  }
  Matrix then_after(const Matrix& t) const { return then_after(Transform{t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5]}); }
  std::optional<Matrix> inverse() const {
    float det = m[0] * m[3] - m[1] * m[2];
    // Written as a negated comparison so that a NaN determinant is refused along with one near
    // zero. Callers get nothing and must cope with a space that cannot be inverted.
    if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return std::nullopt;
    Matrix r;
    r.m[0] = m[3] / det, r.m[1] = -m[1] / det, r.m[2] = -m[2] / det, r.m[3] = m[0] / det;
    // The offset is the old one sent through the inverted linear part and negated, so the old
    // origin lands back on zero.
    r.m[4] = -(r.m[0] * m[4] + r.m[2] * m[5]);
    r.m[5] = -(r.m[1] * m[4] + r.m[3] * m[5]);
    return r;
  }
};

// The box of what can show of the root's `visible` box, seen from a space
// that `to_root` maps into the root's: all zeros when nothing can.
void form_box(const Matrix& to_root, const float visible[4], float box[4]) {
  // The zeros stand if the matrix has no inverse or no corner is finite. Otherwise the four
  // corners of the visible box are mapped back and enclosed; two would not do, since a rotation
  // can make any corner the extreme one. Under {1, 0, 0, -1, 0, 800} a visible box of 0 0 600 800
  // comes out as 0 0 600 800 again, with top and bottom exchanged.
  box[0] = box[1] = box[2] = box[3] = 0;
  std::optional<Matrix> inv = to_root.inverse();
  if (!inv) return;
  bool first = true;
  for (float x : {visible[0], visible[2]})
    for (float y : {visible[1], visible[3]}) {
      const float* m = inv->m;
      float px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
      if (!std::isfinite(px) || !std::isfinite(py)) continue;
      // The first finite corner seeds the box. Growing it from the zeros would pull the origin
      // into a box that lies elsewhere.
      if (first) {
        box[0] = box[2] = px, box[1] = box[3] = py, first = false;
      }
      box[0] = std::min(box[0], px), box[1] = std::min(box[1], py);
      box[2] = std::max(box[2], px), box[3] = std::max(box[3], py);
    }
}

// All that one content stream needs while it is drawn. Resource names are local to the state, so
// write_resources must be run on the same state whose content uses them.
struct PageState {
  std::string content;
  SharedResources* shared = nullptr;
  // The CTM at each open q: patterns live in the page's default space, so
  // a pattern's matrix carries the CTM in force where it is used.
  std::vector<Matrix> ctm{Matrix{}};
  std::map<std::uint32_t, std::string> fonts;             // writer font -> resource name
  std::map<std::uint32_t, std::string> type3_fonts;       // drawn-glyph font -> resource name
  // Each use of a gradient or tiling paint appends an entry, even for a pattern object already in
  // the list, so the size gives the next free name.
  std::vector<std::pair<std::string, Ref>> patterns;       // resource name, pattern
  std::map<std::uint32_t, std::string> spaces;  // colour space object -> resource name
  std::map<std::uint32_t, std::string> images;  // writer image -> resource name
  std::map<std::uint32_t, std::string> forms;   // writer PDF page -> resource name
  std::vector<LinkAnnotation> links;
  WriteStats* stats = nullptr;
  Findings* findings = nullptr;
  std::uint32_t index = 0;
  float height = 0;
  // A page's boxes are given top-down and written bottom-up; a tiling
  // cell's space is top-down already.
  bool flip_boxes = true;
  PdfVersion version = PdfVersion::Pdf17;
  // Includes the levels of the parent when this state is a group, so deepest_q measures real
  // nesting across forms.
  std::size_t q_depth = 0;
  // (stroking, alpha byte) -> graphics state name
  std::map<std::pair<bool, std::uint8_t>, std::string> opacities;
  std::optional<std::uint64_t> location;
  // These flags choose the painting operators. The colours themselves are already in the content
  // and stay there when a flag is cleared.
  bool has_fill = false;
  FillRule fill_rule = FillRule::NonZero;
  bool has_stroke = false;
  // Tagged runs do not nest here: starting a second one before end_content_run fails an
  // expectation.
  bool run_open = false;
  // Spans and figures draw from the same counter, so ids are unique within a page and the final
  // value is their count.
  std::uint32_t next_mcid = 0;

  // Transparency groups. A group's content is drawn by a state of its own
  // (`group`, while open), which becomes a form XObject when it ends.
  // `base` maps this state's space to the root's (the page's default
  // space, or a drawn glyph's space), where `visible` bounds what can show:
  // a form's box is that box seen from inside it.
  std::unique_ptr<PageState> group;
  // Null for a page, tiling cell or drawn glyph, which is how close_group and the tagging methods
  // recognise a group.
  PageState* parent = nullptr;
  Matrix base;
  // Pages and tiling cells replace these bounds with their own box; a drawn glyph's state keeps
  // them.
  float visible[4] = {-4000, -4000, 4000, 4000};
  // The depth at which this state began. pop refuses to go below it, so a group cannot close a q
  // that belongs to its parent.
  std::size_t q_base = 0;
  std::vector<std::pair<std::string, Ref>> groups;  // resource name, group form
  // end_mask returns an index into this list, so a mask id has meaning only for the state in which
  // the mask was made.
  std::vector<Ref> masks;                           // finished masks, by mask id
  // (alpha byte, mask form id or 0) -> graphics state name
  std::map<std::pair<std::uint8_t, std::uint32_t>, std::string> group_states;
  // The graphics states of the soft masks that carry the stop opacities of
  // the current fill's and stroke's gradients; empty when they need none.
  std::string fill_mask, stroke_mask;

  void note_transparency() {
    if (findings->transparency) return;
    findings->transparency = true;
    findings->transparency_span = location;
  }

  // A luminosity mask, in the current space, of the gradient's stop
  // opacities over all that can show: the name of its graphics state, or
  // nothing when every stop is opaque.
  std::string gradient_mask(const Gradient& g) {
    bool translucent = std::any_of(g.stops.begin(), g.stops.end(), [](const GradientStop& s) { return s.opacity < 1; });
    if (!translucent) return {};
    // The mask paints the same gradient with each stop's opacity as its gray level: a stop of
    // opacity 0.25 becomes an opaque gray of 0.25, which lets a quarter of the paint through.
    Gradient gray = g;
    for (GradientStop& s : gray.stops) {
      float a = std::clamp(s.opacity, 0.0f, 1.0f);
      s.color = Color{};
      s.color.c[0] = a;
      s.opacity = 1;
    }
    Objects& objects = *shared->objects;
    // A soft mask's form is placed by the CTM in force when its graphics state is set, so the
    // shading inside needs no matrix of its own.
    static constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
    // A local flag, so that writing the mask's shading leaves the document's CMYK finding alone.
    bool cmyk = false;
    Ref pattern = write_shading_pattern(objects, gray, kIdentity, cmyk);
    Ref resources = objects.alloc();
    {
      Dict d = objects.object(resources).dict();
      d.key("Pattern").dict().ref("P0", pattern);
    }
    float box[4];
    // The current space is first carried to the root's by base and the CTM, so the rectangle
    // covers whatever can show, even inside nested groups.
    form_box(base.then_after(ctm.back()), visible, box);
    std::string fill = "/Pattern cs /P0 scn\n";
    for (float v : {box[0], box[1], box[2] - box[0], box[3] - box[1]}) {
      char buf[kMaxPdfNumber + 1];
      char* end = write_noted_number(buf, v, *stats);
      fill.append(buf, end);
      fill += ' ';
    }
    fill += "re\nf\n";
    Ref form = objects.alloc();
    {
      Dict d = objects.stream(form, std::move(fill), true);
      d.name("Type", "XObject").name("Subtype", "Form");
      d.key("BBox").array().real(box[0]).real(box[1]).real(box[2]).real(box[3]);
      // Luminosity is read in a colour space, which the mask's group has to name.
      d.key("Group").dict().name("Type", "Group").name("S", "Transparency").name("CS", "DeviceRGB");
      d.ref("Resources", resources);
    }
    note_transparency();
    // Pairs the full alpha byte with the mask form, in the same table that end_group uses for its
    // states.
    auto [it, added] = group_states.try_emplace({255, form.id}, "Gm" + std::to_string(group_states.size()));
    return it->second;
  }

  // Paints through a gradient's mask, when there is one.
  template <class Paint>
  void masked(const std::string& mask, Paint paint) {
    // Without a mask the paint goes straight to the content, with no q and Q around it.
    if (mask.empty()) return paint();
    content += "q\n/" + mask + " gs\n";
    // The pair closes within this method and changes no CTM, so only the record of the depth is
    // touched, not q_depth itself.
    findings->deepest_q = std::max(findings->deepest_q, q_depth + 1);
    paint();
    content += "Q\n";
  }

  // Adds the separating space itself, which is what the extra byte of the buffer is for. Callers
  // can write operands one after another and then the operator.
  void number(float v) {
    char buf[kMaxPdfNumber + 1];
    char* end = write_noted_number(buf, v, *stats);
    *end++ = ' ';
    content.append(buf, static_cast<std::size_t>(end - buf));
  }

  // "q" and what follows it on the line.
  void push_q(std::string_view rest) {
    content += "q";
    content += rest;
    // Raises the depth before recording it and duplicates the CTM, so that pop can return to the
    // old matrix by dropping the copy. Code that writes its own Q must undo both by hand.
    findings->deepest_q = std::max(findings->deepest_q, ++q_depth);
    ctm.push_back(ctm.back());
  }

  // The resource name of a separation colour space, written on first use.
  const std::string& separation_space(const Separation& sep) {
    // Built from the kind, the fallback space, the raw bytes of the fallback components and then
    // the name. Two spaces share an object only if all of these match.
    std::string key;
    key += static_cast<char>(sep.kind);
    key += static_cast<char>(sep.fallback_space);
    for (float f : sep.fallback) key.append(reinterpret_cast<const char*>(&f), sizeof f);
    key += sep.name;
    // Two lookups: the object is written once for the document, while the name belongs to this
    // content stream and has to enter its resources even if the object already exists.
    auto [it, added] = shared->separations.try_emplace(std::move(key), Ref{});
    if (added) it->second = write_separation_space(*shared->objects, sep);
    auto [name, fresh] = spaces.try_emplace(it->second.id, "");
    // The new entry is already counted, hence the minus one: the first space is named Cs0.
    if (fresh) name->second = "Cs" + std::to_string(spaces.size() - 1);
    return name->second;
  }

  void color(const Color& c, bool stroking) {
    // A separation colour that comes without its definition fails this test and is written below
    // as a gray from its first component.
    if (c.space == Color::SeparationSpace && c.separation) {
      content += '/' + separation_space(*c.separation) + (stroking ? " CS " : " cs ");
      // A tint is one number from 0 to 1, so values outside are clamped here like the ordinary
      // components.
      number(std::clamp(c.c[0], 0.0f, 1.0f));
      content += stroking ? "SCN\n" : "scn\n";
      if (c.separation->fallback_space == Color::Cmyk) findings->cmyk = true;
    } else {
      auto space = c.space == Color::SeparationSpace ? Color::Gray : c.space;
      // An RGB fill thus writes three clamped numbers and "rg"; a CMYK stroke writes four and "K".
      int n = space == Color::Gray ? 1 : space == Color::Rgb ? 3 : 4;
      for (int i = 0; i < n; ++i) number(std::clamp(c.c[i], 0.0f, 1.0f));
      // Indexed by stroking and then by the space's enum value, so gray, RGB and CMYK must keep
      // the values 0, 1 and 2.
      static constexpr const char* kOps[2][3] = {{"g\n", "rg\n", "k\n"}, {"G\n", "RG\n", "K\n"}};
      content += kOps[stroking][space];
      if (space == Color::Cmyk) findings->cmyk = true;
    }
    // Written for opaque colours too, since a translucent alpha set earlier in the same q would
    // otherwise still apply.
    opacity(c.alpha, stroking);
  }

  // A shading pattern over the gradient, as the fill or the stroke paint.
  void gradient(const Gradient& g, bool stroking) {
    // The matrix is the whole CTM at this moment, so the gradient stays where it was set even if
    // the transform changes before the path is drawn. The call also receives the CMYK finding to
    // update.
    Ref pattern = write_shading_pattern(*shared->objects, g, ctm.back().m, findings->cmyk);
    std::string name = "P" + std::to_string(patterns.size());
    patterns.emplace_back(name, pattern);
    content += stroking ? "/Pattern CS /" : "/Pattern cs /";
    content += name;
    content += stroking ? " SCN\n" : " scn\n";
  }

  // A tiling pattern over the cell, as the fill or the stroke paint. The
  // pattern only places the cell, so one cell drawn under many transforms
  // is written once.
  void tiling(const TilingPaint& t, bool stroking) {
    // The cell must have been finished with finish_tiling, which hands out this index; one out of
    // range throws.
    const TilingCell& cell = shared->cells->at(t.cell);
    Matrix m = ctm.back().then_after(t.transform);
    // A step of 0 would make readers repeat the cell without end: such a
    // step falls back to the cell's own extent.
    auto step = [](float s, float extent) {
      // Infinite and NaN steps are replaced as well, while a negative step is kept. A zero step
      // over a cell 20 wide becomes 20, and over an empty cell it becomes 1.
      if (std::isfinite(s) && s != 0) return s;
      return std::isfinite(extent) && extent != 0 ? extent : 1.0f;
    };
    float x_step = step(t.x_step, cell.box[2] - cell.box[0]), y_step = step(t.y_step, cell.box[3] - cell.box[1]);
    // Cell number, a colon to end its digits, then the raw bytes of matrix and steps. The key uses
    // the steps after their fallback, so an explicit step equal to the extent shares the pattern.
    std::string key = std::to_string(t.cell) + ':';
    for (float v : m.m) key.append(reinterpret_cast<const char*>(&v), sizeof v);
    key.append(reinterpret_cast<const char*>(&x_step), sizeof x_step);
    key.append(reinterpret_cast<const char*>(&y_step), sizeof y_step);
    auto [it, added] = shared->tiling_patterns.try_emplace(std::move(key), Ref{});
    if (added) it->second = write_tiling_pattern(cell, m, x_step, y_step);
    std::string name = "P" + std::to_string(patterns.size());
    patterns.emplace_back(name, it->second);
    content += stroking ? "/Pattern CS /" : "/Pattern cs /";
    content += name;
    content += stroking ? " SCN\n" : " scn\n";
  }

  Ref write_tiling_pattern(const TilingCell& cell, const Matrix& m, float x_step, float y_step) {
    Objects& objects = *shared->objects;
    Ref pattern = objects.alloc();
    // The pattern's own content merely draws the cell's form under the name C, which the resources
    // below define.
    Dict d = objects.stream(pattern, "/C Do\n", true);
    d.name("Type", "Pattern").integer("PatternType", 1).integer("PaintType", 1).integer("TilingType", 1);
    d.key("BBox").array().real(cell.box[0]).real(cell.box[1]).real(cell.box[2]).real(cell.box[3]);
    d.key("XStep").real(x_step);
    d.key("YStep").real(y_step);
    {
      Array a = d.key("Matrix").array();
      for (float v : m.m) a.real(v);
    }
    d.key("Resources").dict().key("XObject").dict().ref("C", cell.form);
    return pattern;
  }

  // Opacity goes through graphics states, one per distinct alpha byte.
  void opacity(float a, bool stroking) {
    // NaN counts as opaque, and the test has to come before the clamp, which would pass NaN
    // through.
    float alpha = std::clamp(std::isnan(a) ? 1.0f : a, 0.0f, 1.0f);
    // An alpha of 0.5 gives 127.5, which rounds to byte 128 and is later written as 128/255, about
    // 0.502.
    auto byte = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    // Judged after rounding: an alpha of 0.999 rounds to 255 and does not count as transparency.
    if (byte != 255 && !findings->transparency) {
      findings->transparency = true;
      findings->transparency_span = location;
    }
    // Fill and stroke alphas are separate entries in a graphics state, so the same byte needs one
    // name for each.
    auto [it, added] = opacities.try_emplace({stroking, byte}, "Gs" + std::to_string(opacities.size()));
    content += '/' + it->second + " gs\n";
  }

  void path(const Path& path) {
    std::size_t k = 0;
    for (Path::Op op : path.ops_) {
      // The count has to match what the Path methods stored for the operator, or all coordinates
      // after it would shift.
      int n = op == Path::Move || op == Path::Line ? 2 : op == Path::Cubic ? 6 : op == Path::Rectangle ? 4 : 0;
      for (int i = 0; i < n; ++i) number(path.coords_[k++]);
      switch (op) {
        case Path::Move: content += "m\n"; break;
        case Path::Line: content += "l\n"; break;
        case Path::Cubic: content += "c\n"; break;
        case Path::Close: content += "h\n"; break;
        case Path::Rectangle: content += "re\n"; break;
      }
    }
  }

  // A text for a content stream's property list: a literal string for
  // printable ASCII (language tags), hex otherwise.
  void text(std::string_view t) {
    // Empty text counts as printable and gives "()". Any byte outside the range turns the whole
    // text to hex, so the bytes C3 A9 become <C3A9>.
    bool printable = std::all_of(t.begin(), t.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
    if (!printable) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      content += '<';
      for (unsigned char c : t) {
        content += kHex[c >> 4];
        content += kHex[c & 15];
      }
      content += '>';
      return;
    }
    content += '(';
    for (char c : t) {
      // Parentheses and backslashes are the characters with a meaning inside a literal string, so
      // they get a backslash.
      if (c == '(' || c == ')' || c == '\\') content += '\\';
      content += c;
    }
    content += ')';
  }
};

void Surface::push_transform(const Transform& t) {
  PageState& p = *page_;
  p.push_q(" ");
  for (float v : {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty}) p.number(v);
  p.content += "cm\n";
  // push_q has already duplicated the CTM, so only the copy changes and the matching pop restores
  // the old one. The tracked matrix must follow the cm operator exactly, because patterns are
  // placed by it.
  p.ctm.back() = p.ctm.back().then_after(t);
}

// The q is opened even for an empty path, so the caller's pop always has a partner.
void Surface::push_clip(const Path& path, FillRule rule) {
  PageState& p = *page_;
  p.push_q("\n");
  // A clip without a path would make "W n" an error: push the state only.
  if (path.empty()) return;
  p.path(path);
  p.content += rule == FillRule::EvenOdd ? "W* n\n" : "W n\n";
}

void Surface::pop() {
  // Checked against q_base rather than zero, so a pop too many inside a group is caught there and
  // does not unbalance the form.
  support::expect(page_->q_depth > page_->q_base, "a surface pops only what it pushed");
  --page_->q_depth;
  page_->ctm.pop_back();
  page_->content += "Q\n";
}

// Drops the mask of an earlier gradient fill, which would otherwise fade this plain colour.
void Surface::set_fill(const Color& c, FillRule rule) {
  page_->color(c, false);
  page_->fill_mask.clear();
  page_->has_fill = true;
  page_->fill_rule = rule;
}

// Writes nothing. The old colour remains in the content stream, but draw_path and draw_glyphs no
// longer fill.
void Surface::clear_fill() {
  page_->has_fill = false;
  page_->fill_mask.clear();
}

void Surface::set_fill_gradient(std::shared_ptr<const Gradient> g, float opacity, FillRule rule) {
  PageState& p = *page_;
  // The pattern and its mask are both built from the current CTM, so the transform the gradient
  // should follow has to be pushed before this call.
  p.gradient(*g, false);
  p.opacity(opacity, false);
  p.fill_mask = p.gradient_mask(*g);
  p.has_fill = true;
  p.fill_rule = rule;
}

void Surface::set_fill_tiling(const TilingPaint& t, float opacity, FillRule rule) {
  PageState& p = *page_;
  p.tiling(t, false);
  p.opacity(opacity, false);
  p.fill_mask.clear();
  p.has_fill = true;
  p.fill_rule = rule;
}

void Surface::set_stroke(const Stroke& s) {
  PageState& p = *page_;
  // A gradient comes before a tiling, and a tiling before the plain colour. The alpha of the
  // colour applies in all three cases, even where its components go unused.
  if (s.gradient) {
    p.gradient(*s.gradient, true);
    p.opacity(s.color.alpha, true);
    p.stroke_mask = p.gradient_mask(*s.gradient);
  } else if (s.tiling) {
    p.tiling(*s.tiling, true);
    p.opacity(s.color.alpha, true);
    p.stroke_mask.clear();
  } else {
    p.color(s.color, true);
    p.stroke_mask.clear();
  }
  p.number(s.thickness);
  p.content += "w ";
  // The enum values are written as PDF's own digits for caps and, below, for joins, so they cannot
  // be renumbered freely.
  p.content += static_cast<char>('0' + static_cast<int>(s.cap));
  p.content += " J ";
  p.content += static_cast<char>('0' + static_cast<int>(s.join));
  p.content += " j ";
  // Readers refuse a miter limit below 1.
  p.number(std::max(s.miter_limit, 1.0f));
  p.content += "M\n[";
  // Without a dash the line comes out as "[] 0 d", which also switches off a dash set earlier in
  // the same graphics state.
  if (s.dash) {
    for (float v : s.dash->lengths) p.number(v);
  }
  p.content += "] ";
  p.number(s.dash ? s.dash->phase : 0.0f);
  p.content += "d\n";
  p.has_stroke = true;
}

void Surface::clear_stroke() {
  page_->has_stroke = false;
  page_->stroke_mask.clear();
}

void Surface::draw_path(const Path& path) {
  PageState& p = *page_;
  if (!p.has_fill && !p.has_stroke) return;
  bool even_odd = p.fill_rule == FillRule::EvenOdd;
  // The conditional yields a temporary copy that the reference keeps alive. A mask left from a
  // paint that is switched off counts as none.
  const std::string& fill_mask = p.has_fill ? p.fill_mask : std::string();
  const std::string& stroke_mask = p.has_stroke ? p.stroke_mask : std::string();
  // One "B" would put both paints under a single graphics state, so differing masks need two
  // passes, and the path is written out twice.
  if (p.has_fill && p.has_stroke && fill_mask != stroke_mask) {
    // Masked apart: the fill first, as "B" paints it.
    p.masked(fill_mask, [&] {
      p.path(path);
      p.content += even_odd ? "f*\n" : "f\n";
    });
    p.masked(stroke_mask, [&] {
      p.path(path);
      p.content += "S\n";
    });
    return;
  }
  // Here either one paint is active or both masks are equal, so a single mask serves whatever is
  // painted.
  p.masked(p.has_fill ? fill_mask : stroke_mask, [&] {
    p.path(path);
    if (p.has_fill && p.has_stroke) {
      p.content += even_odd ? "B*\n" : "B\n";
    } else if (p.has_fill) {
      p.content += even_odd ? "f*\n" : "f\n";
    } else {
      p.content += "S\n";
    }
  });
}

// Fills with whatever colour is set, without looking at has_fill, and takes the rule from its
// argument rather than the stored one. It does not stroke.
void Surface::fill_path(const Path& path, FillRule rule) {
  PageState& p = *page_;
  p.masked(p.fill_mask, [&] {
    p.path(path);
    p.content += rule == FillRule::EvenOdd ? "f*\n" : "f\n";
  });
}

static void glyph_run(PageState& p, FontSlot& slot, std::uint32_t font, std::span<const PdfGlyph> glyphs,
                      std::string_view text, float size);

void Surface::draw_glyphs(std::uint32_t font, std::span<const PdfGlyph> glyphs, std::string_view text, float size) {
  PageState& p = *page_;
  FontSlot& slot = (*p.shared->fonts).at(font);
  // With neither fill nor stroke the run is skipped altogether, and its glyphs are not recorded
  // for the subset either.
  if (glyphs.empty() || !(p.has_fill || p.has_stroke)) return;
  p.masked(p.has_fill && !p.fill_mask.empty() ? p.fill_mask : p.has_stroke ? p.stroke_mask : std::string(),
           [&] { glyph_run(p, slot, font, glyphs, text, size); });
}

// The text object of a run, in the current fill and stroke.
static void glyph_run(PageState& p, FontSlot& slot, std::uint32_t font, std::span<const PdfGlyph> glyphs,
                      std::string_view text, float size) {
  auto [name, added] = p.fonts.try_emplace(font, "");
  // Named by the document's font number and not by order of use, so pages with the same fonts
  // agree on names and can share a resource dictionary.
  if (added) name->second = "F" + std::to_string(font);
  p.content += "BT\n/" + name->second + ' ';
  p.number(size);
  p.content += "Tf\n";
  // Fill and stroke (2), stroke only (1), fill only (0).
  if (p.has_stroke) p.content += p.has_fill ? "2 Tr\n" : "1 Tr\n";
  // Text space is y-up: undo the page's flip.
  p.content += "1 0 0 -1 0 0 Tm\n[<";
  const double upem = slot.program->units_per_em();
  // Positions in thousandths of an em: `pen` where the shaping puts the
  // next glyph, `cursor` where the text position is after what was shown.
  double pen = 0, pen_y = 0, cursor = 0, line_y = 0;
  bool in_string = true;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const PdfGlyph& g : glyphs) {
    // Offsets move a glyph from the pen without moving the pen: an x_offset of 0.05 em puts it 50
    // thousandths further on.
    double x = pen + g.x_offset * 1000.0, y = pen_y + g.y_offset * 1000.0;
    if (std::fabs(y - line_y) > 1e-3) {
      // A glyph off the line gets a text position of its own.
      p.content += in_string ? ">] TJ\n" : "] TJ\n";
      p.content += "1 0 0 -1 ";
      // A text matrix is absolute, so the position counts from the start of the run: x = 500 at
      // size 12 is 6 units. The sign of y flips because glyph offsets point up and the surface's y
      // points down.
      p.number(static_cast<float>(x * size / 1000.0));
      p.number(static_cast<float>(-y * size / 1000.0));
      p.content += "Tm\n[<";
      in_string = true;
      cursor = x;
      line_y = y;
    } else if (std::fabs(cursor - x) > 1.0) {
      // Only drift above a thousandth of an em is corrected. Smaller differences are not lost,
      // since pen and cursor advance separately and the gap carries over to the next glyph.
      p.content += in_string ? "> " : "";
      // TJ subtracts its numbers: with the cursor at 600 and the glyph due at 550, writing 50
      // moves the text back by 50.
      p.number(static_cast<float>(cursor - x));
      p.content += '<';
      in_string = true;
      cursor = x;
    }
    // Four hex digits, the highest first, make a two-byte code: glyph 300 is written as 012C.
    for (int shift = 12; shift >= 0; shift -= 4) p.content += kHex[(g.id >> shift) & 15];
    // The cursor moves by the font's own width, as a reader will, and the pen by the shaped
    // advance. Kerning is what lies between the two.
    cursor += slot.program->advance(g.id) * 1000.0 / upem;
    pen += g.x_advance * 1000.0;
    pen_y += g.y_advance * 1000.0;
    // The first use fixes the text that the glyph stands for. A range that does not fit the text
    // records an empty string, but the glyph is still entered, because the subset is made from
    // this table.
    if (!slot.used.contains(g.id)) {
      std::string_view cluster;
      if (g.text_start <= g.text_end && g.text_end <= text.size()) {
        cluster = text.substr(g.text_start, g.text_end - g.text_start);
      }
      slot.used.emplace(g.id, std::string(cluster));
    }
  }
  p.content += in_string ? ">] TJ\n" : "] TJ\n";
  // The rendering mode outlasts the text object, so it is put back to plain filling for the text
  // that follows.
  p.content += p.has_stroke ? "0 Tr\nET\n" : "ET\n";
}

// Shows one code of a drawn-glyph font in a text object of its own, placed by an absolute text
// matrix, so nothing carries over from the glyph before.
void Surface::draw_type3_glyph(std::uint32_t font, std::uint8_t code, float size, float x, float y) {
  PageState& p = *page_;
  support::expect(font < p.shared->type3->size(), "a drawn glyph is of a font of the document");
  auto [entry, added] = p.type3_fonts.try_emplace(font, "");
  if (added) entry->second = "T" + std::to_string(font);
  const std::string& name = entry->second;
  // An uncoloured glyph is painted with the fill, stop opacities and all.
  const bool coloured = (*p.shared->type3)[font].coloured;
  p.masked(coloured ? std::string() : p.fill_mask, [&] {
    p.content += "BT\n/" + name + ' ';
    p.number(size);
    // Text space is y-up: undo the flip of the space drawn in.
    p.content += "Tf\n0 Tr\n1 0 0 -1 ";
    // A position that is not finite becomes 0, so the glyph is still shown, and the number cannot
    // make finish() fail.
    p.number(std::isfinite(x) ? x : 0.0f);
    p.number(std::isfinite(y) ? y : 0.0f);
    p.content += "Tm\n<";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The codes of these fonts are one byte, so two digits are enough: code 10 is written as 0A.
    p.content += kHex[code >> 4];
    p.content += kHex[code & 15];
    p.content += "> Tj\nET\n";
  });
}

AnnotationRef Surface::add_link(LinkAnnotation link) {
  page_->links.push_back(std::move(link));
  // Page and position in its list identify the link. write_page and write_links keep that order,
  // so the pair stays good until the structure tree is written.
  return {page_->index, static_cast<std::uint32_t>(page_->links.size() - 1)};
}

void Surface::draw_image(std::uint32_t image, float width, float height) {
  PageState& p = *page_;
  const RasterImageData& data = *p.shared->image_data->at(image);
  if (data.alpha && !p.findings->transparency) {
    // A soft mask is transparency, as an opacity below 1 is.
    p.findings->transparency = true;
    p.findings->transparency_span = p.location;
  }
  auto [name, added] = p.images.try_emplace(image, "");
  if (added) name->second = "Im" + std::to_string(p.images.size() - 1);
  // The unit square, its top row (y = 1) at the top of the box.
  p.push_q(" ");
  // The matrix is [width 0 0 -height 0 height]: the image's top row at y = 1 lands on 0 and its
  // bottom row at y = 0 lands on the height, which is right way up in a y-down space.
  p.number(width);
  p.content += "0 0 ";
  p.number(-height);
  p.content += "0 ";
  p.number(height);
  p.content += "cm\n/" + name->second + " Do\nQ\n";
  // The Q is already in the text above, so depth and CTM are taken back by hand, as pop would do.
  --p.q_depth;
  p.ctm.pop_back();
}

void Surface::draw_pdf_page(std::uint32_t page, float width, float height) {
  PageState& p = *page_;
  const EmbeddedPdfPage* embedded = p.shared->pdf_pages->at(page).first.get();
  // Noted before the checks below, so validation hears of the page even if it cannot be drawn.
  if (!p.findings->embedded_page) p.findings->embedded_page = p.location;
  // Drawing carries on after a failure. The first error is kept with its location, and finish()
  // returns it once its other checks have passed.
  auto fail = [&](bool version) {
    if (p.findings->embedded_error) return;
    WriterError e;
    e.kind = WriterErrorKind::EmbeddedPdf;
    e.span = p.location;
    e.embedded_version = version;
    e.embedded_pdf_version = embedded->version;
    p.findings->embedded_error = std::move(e);
  };
  // add_pdf_page gives such a page no form, so returning before a name is registered keeps the
  // null reference out of the resources.
  if (embedded->objects.empty()) return fail(false);
  // A page may be older than the document but not newer: a PDF 2.0 page is refused in a 1.7
  // document.
  if (embedded->version > p.version) return fail(true);
  const float* v = embedded->view;
  float vw = v[2] - v[0], vh = v[3] - v[1];
  // An empty or NaN view cannot be scaled to the box, so nothing is drawn and no error is kept.
  if (!(vw > 0 && vh > 0)) return;
  auto [name, added] = p.forms.try_emplace(page, "");
  if (added) name->second = "Fm" + std::to_string(p.forms.size() - 1);
  // The visible box's top-left corner at the origin, its bottom-right one
  // at (width, height).
  float sx = width / vw, sy = height / vh;
  p.push_q(" ");
  // For a view of 0 0 200 100 drawn 100 wide and 50 high, both scales are 0.5 and the matrix is
  // [0.5 0 0 -0.5 0 50]: the view's top left (0, 100) goes to (0, 0), its bottom right (200, 0) to
  // (100, 50).
  p.number(sx);
  p.content += "0 0 ";
  p.number(-sy);
  p.number(-v[0] * sx);
  p.number(v[3] * sy);
  p.content += "cm\n/" + name->second + " Do\nQ\n";
  --p.q_depth;
  p.ctm.pop_back();
}

void Surface::start_artifact(library::ArtifactKind type, const std::optional<Rect>& bbox) {
  PageState& p = *page_;
  support::expect(!p.run_open, "one tagged content run is open at a time");
  support::expect(!p.parent, "no tagged content run starts inside a transparency group");
  p.run_open = true;
  struct Kind {
    const char* type;
    const char* subtype;
  };
  // Indexed by the numeric value of ArtifactKind, so the rows must follow that enum's order. A
  // null subtype leaves the bare type, and the last row has neither.
  static constexpr Kind kKinds[] = {
      {"Pagination", "Header"},  {"Pagination", "Footer"},   {"Pagination", "Watermark"},
      {"Pagination", "PageNum"}, {"Pagination", "LineNum"},  {"Pagination", "Redaction"},
      {"Pagination", "Bates"},   {"Page", nullptr},          {"Pagination", nullptr},
      {"Layout", nullptr},       {"Background", nullptr},    {nullptr, nullptr},
  };
  Kind k = kKinds[static_cast<int>(type)];
  // Header, footer and watermark subtypes came with PDF 1.7, the others
  // with PDF 2.0; a version without them keeps the bare type.
  if (k.subtype) {
    // Relies on header, footer and watermark being the first three kinds. A Bates number in PDF
    // 1.7, for instance, keeps the type Pagination and loses its subtype.
    const bool v17 = type <= library::ArtifactKind::Watermark;
    if (p.version < (v17 ? PdfVersion::Pdf17 : PdfVersion::Pdf20)) k.subtype = nullptr;
  }
  // With nothing to put in a property list the short form BMC is used; either form is closed by
  // the same EMC.
  if (!k.type && !bbox) {
    p.content += "/Artifact BMC\n";
    return;
  }
  p.content += "/Artifact <<";
  if (k.type) {
    p.content += "/Type /";
    p.content += k.type;
  }
  if (k.subtype) {
    p.content += " /Subtype /";
    p.content += k.subtype;
  }
  if (bbox) {
    // Boxes are in default user space, bottom-up.
    p.content += k.type ? " /BBox [" : "/BBox [";
    // Flipping exchanges the edges: on a page 800 high a box from 100 to 150 below the top is
    // written as 650 to 700. Taking y0 and y1 straight over would turn the box upside down.
    p.number(bbox->x0);
    p.number(p.flip_boxes ? p.height - bbox->y1 : bbox->y0);
    p.number(bbox->x1);
    p.number(p.flip_boxes ? p.height - bbox->y0 : bbox->y1);
    p.content += ']';
  }
  p.content += ">> BDC\n";
}

ContentId Surface::start_span(const std::optional<std::string>& lang) {
  PageState& p = *page_;
  support::expect(!p.run_open, "one tagged content run is open at a time");
  support::expect(!p.parent, "no tagged content run starts inside a transparency group");
  p.run_open = true;
  // The id is the page index with the next number on that page, and it is how the structure tree
  // finds this content. The run has to be closed with end_content_run before another can start.
  ContentId id{p.index, p.next_mcid++};
  p.content += "/Span <<";
  if (lang) {
    p.content += "/Lang ";
    p.text(*lang);
    p.content += ' ';
  }
  p.content += "/MCID ";
  p.content += std::to_string(id.mcid);
  p.content += ">> BDC\n";
  return id;
}

ContentId Surface::start_figure() {
  PageState& p = *page_;
  support::expect(!p.run_open, "one tagged content run is open at a time");
  support::expect(!p.parent, "no tagged content run starts inside a transparency group");
  p.run_open = true;
  ContentId id{p.index, p.next_mcid++};
  p.content += "/Figure <</MCID ";
  p.content += std::to_string(id.mcid);
  p.content += ">> BDC\n";
  return id;
}

void Surface::end_content_run() {
  support::expect(page_->run_open, "a tagged content run is started before it is ended");
  page_->run_open = false;
  page_->content += "EMC\n";
}

// Stays in force until it is reset or replaced, and marks the findings made in between. An open
// group gets the location that held when it started.
void Surface::set_location(std::uint64_t span) { page_->location = span; }
void Surface::reset_location() { page_->location.reset(); }

// Call this when the state's drawing is complete: the dictionary is written at once, and names
// registered later would be missing from it.
Ref write_resources(SharedResources& shared, PageState& state) {
  Objects& objects = *shared.objects;
  const std::vector<FontSlot>& fonts = *shared.fonts;
  const std::vector<Type3Slot>& type3 = *shared.type3;
  const std::vector<Ref>& images = *shared.images;
  const auto& pdf_pages = *shared.pdf_pages;
  // Pages with the same resources share one dictionary; the key lists what
  // goes into it.
  std::string key;
  // Names belong in the key along with the objects, because content streams refer to names. The
  // zero byte ends each entry so that neighbours cannot run together.
  for (const auto& [opacity, name] : state.opacities) {
    key += opacity.first ? 'S' : 'F';
    key += static_cast<char>(opacity.second);
    key += name;
    key += '\0';
  }
  auto key_ref = [&key](char kind, Ref r, const std::string& name) {
    key += kind;
    key += std::to_string(r.id) + name;
    key += '\0';
  };
  for (const auto& [font, name] : state.fonts) key_ref('T', fonts[font].type0, name);
  for (const auto& [font, name] : state.type3_fonts) key_ref('T', type3[font].font, name);
  for (const auto& [name, r] : state.patterns) key_ref('P', r, name);
  for (const auto& [id, name] : state.spaces) key_ref('C', Ref{id}, name);
  for (const auto& [image, name] : state.images) key_ref('X', images[image], name);
  for (const auto& [form, name] : state.forms) key_ref('X', pdf_pages[form].second, name);
  for (const auto& [name, r] : state.groups) key_ref('G', r, name);
  for (const auto& [g, name] : state.group_states) {
    key += static_cast<char>(g.first);
    key_ref('M', Ref{g.second}, name);
  }
  // The key is moved into the map and looked up in one step; an existing dictionary is returned
  // without writing anything.
  auto [it, added] = shared.resources.try_emplace(std::move(key), Ref{});
  if (added) {
    it->second = objects.alloc();
    Dict d = objects.object(it->second).dict();
    if (!state.opacities.empty() || !state.group_states.empty()) {
      Dict gs = d.key("ExtGState").dict();
      for (const auto& [opacity, name] : state.opacities) {
        Dict g = gs.key(name).dict();
        g.name("Type", "ExtGState");
        // CA governs strokes and ca fills. The byte is divided back to a fraction, so the content
        // and the dictionary speak of the same 255 steps.
        g.key(opacity.first ? "CA" : "ca").real(static_cast<float>(opacity.second) / 255.0f);
      }
      for (const auto& [key, name] : state.group_states) {
        Dict g = gs.key(name).dict();
        g.name("Type", "ExtGState");
        float alpha = static_cast<float>(key.first) / 255.0f;
        g.key("ca").real(alpha);
        g.key("CA").real(alpha);
        // An id of 0 is end_group's mark for a state that has alpha but no mask.
        if (key.second != 0) {
          Dict mask = g.key("SMask").dict();
          mask.name("Type", "Mask").name("S", "Luminosity").ref("G", Ref{key.second});
        }
      }
    }
    if (!state.fonts.empty() || !state.type3_fonts.empty()) {
      // Both kinds of font go into one dictionary; the prefixes F and T keep their names from
      // clashing.
      Dict f = d.key("Font").dict();
      for (const auto& [font, name] : state.fonts) f.ref(name, fonts[font].type0);
      for (const auto& [font, name] : state.type3_fonts) f.ref(name, type3[font].font);
    }
    if (!state.patterns.empty()) {
      Dict pd = d.key("Pattern").dict();
      for (const auto& [name, r] : state.patterns) pd.ref(name, r);
    }
    if (!state.spaces.empty()) {
      Dict cs = d.key("ColorSpace").dict();
      for (const auto& [id, name] : state.spaces) cs.ref(name, Ref{id});
    }
    if (!state.images.empty() || !state.forms.empty() || !state.groups.empty()) {
      // Images, embedded pages and groups share this dictionary too, told apart by the prefixes
      // Im, Fm and Gr.
      Dict xo = d.key("XObject").dict();
      for (const auto& [image, name] : state.images) xo.ref(name, images[image]);
      for (const auto& [form, name] : state.forms) xo.ref(name, pdf_pages[form].second);
      for (const auto& [name, r] : state.groups) xo.ref(name, r);
    }
  }
  return it->second;
}


// ---- transparency groups ----

namespace {

// The finished content of a group as a form XObject with a transparency
// group; a mask's group names the colour space its luminosity is read in.
Ref write_group_form(PageState& s, bool luminosity) {
  Objects& objects = *s.shared->objects;
  Ref resources = write_resources(*s.shared, s);
  // The box: what can show of the root, seen from the group's space.
  float box[4];
  form_box(s.base, s.visible, box);
  Ref form = objects.alloc();
  // Takes the content out of the state, so the group can be written only once and nothing may be
  // drawn into it afterwards.
  Dict d = objects.stream(form, std::move(s.content), true);
  d.name("Type", "XObject").name("Subtype", "Form");
  d.key("BBox").array().real(box[0]).real(box[1]).real(box[2]).real(box[3]);
  {
    Dict g = d.key("Group").dict();
    g.name("Type", "Group").name("S", "Transparency");
    if (luminosity) g.name("CS", "DeviceRGB");
  }
  d.ref("Resources", resources);
  return form;
}

}  // namespace

void Surface::start_group() {
  PageState& p = *page_;
  // The child starts with no fill, stroke or mask, so paints have to be set again inside the
  // group.
  auto child = std::make_unique<PageState>();
  child->shared = p.shared;
  child->stats = p.stats;
  child->findings = p.findings;
  child->index = p.index;
  child->height = p.height;
  child->version = p.version;
  child->location = p.location;
  child->parent = &p;
  // The child's own CTM restarts at the identity, as patterns in a form are placed in the form's
  // space. What lies outside is kept in base, for working out boxes.
  child->base = p.base.then_after(p.ctm.back());
  std::copy(std::begin(p.visible), std::end(p.visible), child->visible);
  // The form is drawn inside a q of its parent's.
  child->q_depth = child->q_base = p.q_depth + 1;
  // The parent owns its open group, and the Surface then draws into the child. Groups started
  // inside it form a chain, which has to be closed from the innermost outwards.
  p.group = std::move(child);
  page_ = p.group.get();
}

// Leaves the open group for its parent, its content written as a form.
static std::pair<PageState*, Ref> close_group(PageState*& page, bool luminosity) {
  PageState& c = *page;
  support::expect(c.parent != nullptr, "a transparency group is started before it is ended");
  support::expect(c.q_depth == c.q_base, "a group's pushes are popped before it ends");
  support::expect(c.links.empty(), "links are added outside transparency groups");
  PageState* parent = c.parent;
  Ref form = write_group_form(c, luminosity);
  // The caller's Surface is sent back to the parent before the reset below destroys the child; the
  // reference to the child must not be used after that.
  page = parent;
  parent->group.reset();
  return {parent, form};
}

// Draws nothing: the form is only stored, and the returned id is handed to a later end_group on
// the same parent.
std::uint32_t Surface::end_mask() {
  auto [p, form] = close_group(page_, true);
  p->masks.push_back(form);
  return static_cast<std::uint32_t>(p->masks.size() - 1);
}

void Surface::end_group(float opacity, std::optional<std::uint32_t> mask) {
  auto [pp, form] = close_group(page_, false);
  PageState& p = *pp;
  float alpha = std::clamp(std::isnan(opacity) ? 1.0f : opacity, 0.0f, 1.0f);
  // The same rounding as in opacity(), so a group that comes within half a step of 1 is drawn as
  // fully opaque.
  auto byte = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
  std::uint32_t mask_form = mask ? p.masks.at(*mask).id : 0;
  std::string name = "Gr" + std::to_string(p.groups.size());
  p.groups.emplace_back(name, form);
  p.findings->deepest_q = std::max(p.findings->deepest_q, p.q_depth + 1);
  // An opaque group without a mask needs no graphics state and does not count as transparency.
  if (byte == 255 && mask_form == 0) {
    p.content += "/" + name + " Do\n";
    return;
  }
  p.note_transparency();
  // Groups with the same alpha and mask share one graphics state within this content stream.
  auto [gs, added] = p.group_states.try_emplace({byte, mask_form}, "Gm" + std::to_string(p.group_states.size()));
  // The soft mask stays in the graphics state until the Q.
  p.content += "q\n/" + gs->second + " gs\n/" + name + " Do\nQ\n";
}

// ---- the document ----

struct PdfDocument::Impl {
  struct PageRecord {
    Ref page;
    PageSettings settings;
    std::vector<std::pair<Ref, LinkAnnotation>> links;
    // Copied from the state's counter when the page is finished, since the state itself is gone by
    // the time the structure tree needs it.
    std::uint32_t mcids = 0;
    // The /StructParent keys of tagged annotations, set when they are written.
    std::vector<std::optional<std::int64_t>> link_keys;
  };

  WriterSettings settings;
  Objects objects;
  Ref page_tree;
  std::vector<PageRecord> pages;
  std::unique_ptr<PageState> open;
  std::vector<std::pair<std::string, XyzDestination>> dests;
  // Optional, so that an outline never set differs from an empty one: validate reports only the
  // first as missing.
  std::optional<std::vector<OutlineEntry>> outline;
  Metadata metadata;
  std::optional<std::vector<StructureChild>> structure;
  std::vector<EmbeddedFile> files;
  Findings findings;
  std::vector<FontSlot> fonts;
  std::vector<Type3Slot> type3;
  // At most one glyph is open in the whole document, whichever font it belongs to.
  std::optional<std::uint32_t> open_glyph;  // the drawn-glyph font being drawn
  std::vector<TilingCell> cells;
  // The cells being drawn, the innermost last, with their boxes.
  std::vector<std::pair<std::unique_ptr<PageState>, TilingCell>> open_cells;
  std::vector<Ref> images;
  // Keyed by address: the same data object added twice is written once, while equal pixels in two
  // objects are written twice.
  std::map<const RasterImageData*, std::uint32_t> image_ids;
  std::vector<std::shared_ptr<const RasterImageData>> image_data;  // keeps the keys alive
  std::vector<std::pair<std::shared_ptr<const EmbeddedPdfPage>, Ref>> pdf_pages;  // with their form XObject
  std::map<const EmbeddedPdfPage*, std::uint32_t> pdf_page_ids;
  SharedResources shared;

  // The page tree's object is reserved first, so that each page can name its parent before the
  // tree is written. This needs objects to be declared ahead of page_tree, since members are built
  // in that order.
  explicit Impl(WriterSettings s) : settings(s), objects(s.pretty), page_tree(objects.alloc()) {
    shared.objects = &objects;
    shared.fonts = &fonts;
    shared.type3 = &type3;
    shared.images = &images;
    shared.image_data = &image_data;
    shared.pdf_pages = &pdf_pages;
    shared.cells = &cells;
  }

  std::optional<WriterError> write_fonts();
  void write_type3_fonts();
  void write_links();
  void write_page(const PageRecord& rec, PageState& state);
  void write_page_tree();
  std::optional<Ref> write_page_labels();
  std::optional<WriterError> write_dests(Dict& names);
  // The file specifications, in name order, after the name tree.
  std::vector<Ref> write_embedded_files(Dict& names);
  // Associated files are written for PDF 2.0 and for PDF/A part 3; other documents get the
  // attachments without the relationship entries.
  bool writes_af() const {
    return settings.version == PdfVersion::Pdf20 ||
           (settings.standards.pdfa && pdfa_part(*settings.standards.pdfa) == 3);
  }
  Ref write_outline();
  Ref write_output_intent();
  Ref write_xmp_stream(const std::string& doc_id);
  std::optional<Ref> write_info();
  std::vector<ValidationError> validate() const;
  std::optional<WriterError> limit_error() const;
};

PdfDocument::PdfDocument(WriterSettings settings) : impl_(std::make_unique<Impl>(settings)) {}
PdfDocument::~PdfDocument() = default;

Surface PdfDocument::start_page(const PageSettings& settings) {
  support::expect(!impl_->open, "a page is finished before the next one starts");
  // The page's object is reserved here, so links, destinations and the outline can point at it
  // whether or not its content is written yet.
  impl_->pages.push_back({impl_->objects.alloc(), settings, {}, 0, {}});
  impl_->open = std::make_unique<PageState>();
  PageState& p = *impl_->open;
  p.shared = &impl_->shared;
  p.stats = &impl_->objects.stats();
  p.findings = &impl_->findings;
  // The index doubles as the page's key in the structure parent tree.
  p.index = static_cast<std::uint32_t>(impl_->pages.size() - 1);
  p.height = settings.height;
  p.version = impl_->settings.version;
  // The same flip that is written to the content below. It goes in without a q, so it holds for
  // the whole page and the depth stays at zero.
  p.ctm = {Matrix{{1, 0, 0, -1, 0, settings.height}}};
  p.visible[0] = p.visible[1] = 0;
  p.visible[2] = settings.width;
  p.visible[3] = settings.height;
  // Flip to the engine's top-down space.
  p.content += "1 0 0 -1 0 ";
  p.number(settings.height);
  p.content += "cm\n";
  return Surface(&p);
}

void PdfDocument::finish_page() {
  support::expect(impl_->open != nullptr, "a page is started before it is finished");
  PageState& p = *impl_->open;
  support::expect(p.q_depth == 0 && !p.group, "a page's pushes and groups end before it is finished");
  support::expect(!p.run_open, "a page's tagged content runs are ended before it is finished");
  // Must be copied before the state is destroyed at the end of this method.
  impl_->pages.back().mcids = p.next_mcid;
  impl_->write_page(impl_->pages.back(), p);
  impl_->open.reset();
}

void PdfDocument::Impl::write_page(const PageRecord& rec, PageState& state) {
  Ref content = objects.alloc();
  // Empties the state's content. The links are moved out further down, so a state serves for one
  // page only.
  objects.stream(content, std::move(state.content), true);

  Ref resources_ref = write_resources(shared, state);

  const PageSettings& s = rec.settings;
  Dict page = objects.object(rec.page).dict();
  page.name("Type", "Page").ref("Parent", page_tree);
  page.key("MediaBox").array().real(0).real(0).real(s.width).real(s.height);
  if (s.trim) {
    // Bottom-up: the top-down rectangle flipped about the media height.
    page.key("TrimBox").array().real(s.trim->x0).real(s.height - s.trim->y1).real(s.trim->x1).real(
        s.height - s.trim->y0);
  }
  page.ref("Resources", resources_ref).ref("Contents", content);
  if (settings.tagged) {
    // Pages take the parent-tree keys from 0 up, and write_links continues after the last of them.
    page.integer("StructParents", state.index);
    // PDF/UA wants the tab order to follow the structure.
    if (settings.standards.ua1 && !state.links.empty()) page.name("Tabs", "S");
  }
  if (!state.links.empty()) {
    // The annotations are written at finish, when every page they may point
    // at has its object.
    PageRecord& record = pages.back();
    Array annots = page.key("Annots").array();
    // Only the objects are reserved here, in drawing order, and the links are kept with the page's
    // record until finish().
    for (LinkAnnotation& link : state.links) {
      Ref r = objects.alloc();
      annots.ref(r);
      record.links.emplace_back(r, std::move(link));
    }
  }
}

std::uint32_t PdfDocument::add_image(std::shared_ptr<const RasterImageData> image) {
  support::expect(image != nullptr, "an image is added with its data");
  auto [it, added] = impl_->image_ids.try_emplace(image.get(), 0);
  if (!added) return it->second;
  it->second = static_cast<std::uint32_t>(impl_->images.size());
  // The XObject is written before the data pointer is moved away. Both lists grow together, so the
  // returned number indexes either.
  impl_->images.push_back(write_image_xobject(impl_->objects, *image));
  impl_->image_data.push_back(std::move(image));
  return it->second;
}

std::uint32_t PdfDocument::add_pdf_page(std::shared_ptr<const EmbeddedPdfPage> page) {
  support::expect(page != nullptr, "a PDF page is added with its objects");
  auto [it, added] = impl_->pdf_page_ids.try_emplace(page.get(), 0);
  if (!added) return it->second;
  it->second = static_cast<std::uint32_t>(impl_->pdf_pages.size());
  // A page without objects still gets a number, paired with a null reference; draw_pdf_page turns
  // its use into an error.
  Ref form = page->objects.empty() ? Ref{} : copy_embedded_objects(impl_->objects, *page);
  impl_->pdf_pages.emplace_back(std::move(page), form);
  return it->second;
}

std::uint32_t PdfDocument::add_font(std::shared_ptr<const FontProgram> font) {
  support::expect(font != nullptr, "a font is added with its program");
  // Adds a slot on each call, even for a program already present; the caller keeps track of which
  // fonts it has added.
  impl_->fonts.push_back({std::move(font), impl_->objects.alloc(), {}});
  return static_cast<std::uint32_t>(impl_->fonts.size() - 1);
}

// A cell may be started while a page or another cell is still being drawn. Each has a state of its
// own, and cells have to be finished in reverse order.
Surface PdfDocument::start_tiling(float width, float height) {
  auto state = std::make_unique<PageState>();
  PageState& p = *state;
  p.shared = &impl_->shared;
  p.stats = &impl_->objects.stats();
  p.findings = &impl_->findings;
  p.version = impl_->settings.version;
  p.flip_boxes = false;
  TilingCell cell;
  // A negative side runs the box the other way from the corner.
  cell.box[0] = std::min(0.0f, width), cell.box[2] = std::max(0.0f, width);
  // A height of -5 gives a box from -5 to 0, so the lower bound never exceeds the upper one.
  cell.box[1] = std::min(0.0f, height), cell.box[3] = std::max(0.0f, height);
  for (float& v : cell.box) v = std::isfinite(v) ? v : 0.0f;
  std::copy(std::begin(cell.box), std::end(cell.box), p.visible);
  impl_->open_cells.emplace_back(std::move(state), cell);
  // The Surface points at the state itself, which stays in place when the list of open cells grows
  // and moves its owning pointers.
  return Surface(&p);
}

std::uint32_t PdfDocument::finish_tiling() {
  support::expect(!impl_->open_cells.empty(), "a tiling is started before it is finished");
  auto& [state, cell] = impl_->open_cells.back();
  PageState& p = *state;
  support::expect(p.q_depth == 0 && !p.group, "a tiling's pushes and groups end before it is finished");
  support::expect(p.links.empty() && !p.run_open, "a tiling has no links and its content runs are ended");
  Objects& objects = impl_->objects;
  Ref resources = write_resources(impl_->shared, p);
  cell.form = objects.alloc();
  {
    Dict d = objects.stream(cell.form, std::move(p.content), true);
    d.name("Type", "XObject").name("Subtype", "Form");
    d.key("BBox").array().real(cell.box[0]).real(cell.box[1]).real(cell.box[2]).real(cell.box[3]);
    d.ref("Resources", resources);
  }
  // The entry is a reference into open_cells, so it has to be copied before that list drops it.
  impl_->cells.push_back(cell);
  impl_->open_cells.pop_back();
  return static_cast<std::uint32_t>(impl_->cells.size() - 1);
}

// Discards only the cell's content. Fonts, patterns and other objects it caused to be written
// remain in the document.
void PdfDocument::drop_tiling() {
  support::expect(!impl_->open_cells.empty(), "a tiling is started before it is dropped");
  impl_->open_cells.pop_back();
}

std::uint32_t PdfDocument::add_type3_font(bool coloured) {
  Type3Slot slot;
  slot.font = impl_->objects.alloc();
  slot.coloured = coloured;
  slot.state = std::make_unique<PageState>();
  PageState& p = *slot.state;
  p.shared = &impl_->shared;
  p.stats = &impl_->objects.stats();
  p.findings = &impl_->findings;
  p.version = impl_->settings.version;
  impl_->type3.push_back(std::move(slot));
  return static_cast<std::uint32_t>(impl_->type3.size() - 1);
}

std::optional<std::pair<std::uint8_t, Surface>> PdfDocument::start_type3_glyph(std::uint32_t font, float advance,
                                                                               std::string text, const Rect& ink) {
  support::expect(!impl_->open_glyph, "a drawn glyph is finished before the next one starts");
  Type3Slot& slot = impl_->type3.at(font);
  // Codes are single bytes, so a font is full at 256 glyphs. The empty result tells the caller to
  // start another font, as drawn_glyph_code does.
  if (slot.glyphs.size() >= 256) return std::nullopt;
  if (!std::isfinite(advance)) advance = 0;
  slot.glyphs.push_back({advance, std::move(text), {}});
  impl_->open_glyph = font;
  PageState& p = *slot.state;
  // Clears what belonged to the previous glyph. The resource names stay, because all procedures of
  // the font share one dictionary.
  p.content.clear();
  p.has_fill = p.has_stroke = false;
  p.fill_mask.clear();
  p.stroke_mask.clear();
  p.fill_rule = FillRule::NonZero;
  // A coloured glyph (d0) or a shape with its box (d1, y up); then the
  // flip to the y-down glyph space.
  p.ctm = {Matrix{{1, 0, 0, -1, 0, 0}}};
  // The advance comes first because it is an operand of d0 or d1, one of which has to open a glyph
  // procedure.
  p.number(advance);
  if (slot.coloured) {
    p.content += "0 d0\n";
  } else {
    p.content += "0 ";
    // The ink box arrives y-down and is written y-up, so its edges change places: ink from -700 to
    // 0 becomes 0 to 700.
    for (float v : {ink.x0, -ink.y1, ink.x1, -ink.y0}) p.number(std::isfinite(v) ? v : 0.0f);
    p.content += "d1\n";
  }
  p.content += "1 0 0 -1 0 0 cm\n";
  return std::pair{static_cast<std::uint8_t>(slot.glyphs.size() - 1), Surface(&p)};
}

void PdfDocument::finish_type3_glyph() {
  support::expect(impl_->open_glyph.has_value(), "a drawn glyph is started before it is finished");
  Type3Slot& slot = impl_->type3[*impl_->open_glyph];
  PageState& p = *slot.state;
  support::expect(p.q_depth == 0 && !p.group, "a drawn glyph's pushes and groups end before it is finished");
  support::expect(p.fonts.empty() && p.type3_fonts.empty() && p.links.empty() && !p.run_open,
                  "a drawn glyph has no text, links or tagged runs");
  // The last slot is the open glyph, since no other can start in between. The content is cleared
  // afterwards because a moved-from string may hold anything.
  slot.glyphs.back().procedure = std::move(p.content);
  p.content.clear();
  impl_->open_glyph.reset();
}

void PdfDocument::Impl::write_type3_fonts() {
  for (Type3Slot& slot : type3) {
    Dict d = objects.object(slot.font).dict();
    d.name("Type", "Font").name("Subtype", "Type3");
    // All zeros: readers make no assumptions about the glyphs' extent.
    d.key("FontBBox").array().integer(0).integer(0).integer(0).integer(0);
    // Glyph space has 1000 units to the em, so the matrix scales by a thousandth; advances and
    // outlines were prepared on that scale.
    d.key("FontMatrix").array().real(0.001f).real(0).real(0).real(0.001f).real(0).real(0);
    std::vector<Ref> procs;
    for (std::size_t i = 0; i < slot.glyphs.size(); ++i) procs.push_back(objects.alloc());
    {
      Dict cp = d.key("CharProcs").dict();
      for (std::size_t i = 0; i < procs.size(); ++i) cp.ref("g" + std::to_string(i), procs[i]);
    }
    {
      Dict enc = d.key("Encoding").dict();
      enc.name("Type", "Encoding");
      Array diff = enc.key("Differences").array();
      // Counting starts at code 0, so code i gets the name g followed by i, which CharProcs above
      // ties to its procedure.
      diff.integer(0);
      for (std::size_t i = 0; i < procs.size(); ++i) diff.push().name("g" + std::to_string(i));
    }
    d.integer("FirstChar", 0).integer("LastChar", static_cast<std::int64_t>(slot.glyphs.empty() ? 0 : slot.glyphs.size() - 1));
    {
      Array widths = d.key("Widths").array();
      // With no glyphs the range is still written as 0 to 0, and that needs one width.
      if (slot.glyphs.empty()) widths.integer(0);
      for (const Type3Slot::Glyph& g : slot.glyphs) widths.real(g.advance);
    }
    // Written only now, as any glyph drawn so far may have added an image, colour or pattern to
    // the shared state.
    d.ref("Resources", write_resources(shared, *slot.state));
    UsedGlyphs used;
    // The index is the code, so text can be extracted even though these glyphs have no ids of a
    // font file.
    for (std::size_t i = 0; i < slot.glyphs.size(); ++i) used.emplace(static_cast<std::uint16_t>(i), slot.glyphs[i].text);
    Ref unicode = objects.alloc();
    d.ref("ToUnicode", unicode);
    objects.stream(unicode, to_unicode_cmap(used, true), true);
    for (std::size_t i = 0; i < procs.size(); ++i) objects.stream(procs[i], std::move(slot.glyphs[i].procedure), true);
  }
}

std::optional<WriterError> PdfDocument::Impl::write_fonts() {
  // Subsetting is the costly part: every font on its own job.
  auto programs = utils::parallel_map(fonts.size(), [&](std::size_t i) -> std::optional<std::string> {
    // The jobs only read the slots, and each result is kept by index. The loop below then writes
    // in font order, so object numbers do not depend on which job ends first.
    const FontSlot& f = fonts[i];
    std::vector<std::uint16_t> glyphs;
    glyphs.reserve(f.used.size());
    for (const auto& [g, text] : f.used) glyphs.push_back(g);
    return f.program->subset(glyphs);
  });
  bool cid_set = settings.standards.pdfa && pdfa_part(*settings.standards.pdfa) <= 3;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (!programs[i]) {
      WriterError e;
      e.kind = WriterErrorKind::Font;
      // The number that add_font returned, so the caller can tell which font failed.
      e.font = static_cast<std::uint32_t>(i);
      e.text = "could not subset the font";
      return e;
    }
    FontEmbedding emb;
    emb.type0 = fonts[i].type0;
    emb.font = fonts[i].program.get();
    emb.used = &fonts[i].used;
    emb.program = &*programs[i];
    emb.cid_set = cid_set;
    write_font_embedding(objects, emb);
  }
  return std::nullopt;
}

void PdfDocument::Impl::write_links() {
  // Tagged annotations take the parent-tree keys after the pages'.
  std::int64_t next_key = static_cast<std::int64_t>(pages.size());
  // With three pages the keys 0 to 2 belong to pages, and the first tagged link gets 3.
  for (PageRecord& rec : pages) {
    float h = rec.settings.height;
    rec.link_keys.assign(rec.links.size(), std::nullopt);
    for (std::size_t i = 0; i < rec.links.size(); ++i) {
      const auto& [ref, link] = rec.links[i];
      Dict a = objects.object(ref).dict();
      a.name("Type", "Annot").name("Subtype", "Link");
      if (settings.tagged && link.tagged) {
        // Kept for finish(), which hands each annotation and its key to the structure tree.
        // Untagged links keep an empty key.
        rec.link_keys[i] = next_key;
        a.integer("StructParent", next_key++);
      }
      // Rectangles are stored top-down, so y1, the lower edge on the page, becomes the first y
      // here.
      a.key("Rect").array().real(link.rect.x0).real(h - link.rect.y1).real(link.rect.x1).real(h - link.rect.y0);
      if (!link.quads.empty()) {
        Array q = a.key("QuadPoints").array();
        for (const Rect& r : link.quads) {
          // Counter-clockwise from the bottom left, in default user space.
          q.real(r.x0).real(h - r.y1).real(r.x1).real(h - r.y1).real(r.x1).real(h - r.y0).real(r.x0).real(h - r.y0);
        }
      }
      a.key("Border").array().integer(0).integer(0).integer(0);
      a.integer("F", 4);  // printed: PDF/A forbids hidden annotations
      if (link.alt) a.key("Contents").text(*link.alt);
      switch (link.kind) {
        case LinkAnnotation::Uri: {
          Dict action = a.key("A").dict();
          action.name("Type", "Action").name("S", "URI");
          action.key("URI").string(link.text);
          break;
        }
        case LinkAnnotation::Named:
          // Only the name is written; a reader looks it up in the name tree that write_dests
          // builds.
          a.key("Dest").string(link.text);
          break;
        case LinkAnnotation::Position: {
          support::expect(link.dest.page < pages.size(), "a link points at a written page");
          Array d = a.key("Dest").array();
          d.ref(pages[link.dest.page].page);
          d.push().name("XYZ");
          // Flipped with the height of the page pointed at, which may differ from the page holding
          // the link. The null that follows leaves the zoom as it is.
          d.real(link.dest.x).real(pages[link.dest.page].settings.height - link.dest.y);
          d.push().null();
          break;
        }
      }
    }
  }
}

// Accepts any name. Duplicates come to light in write_dests, where sorting makes them neighbours.
void PdfDocument::register_named_destination(std::string name, XyzDestination dest) {
  impl_->dests.emplace_back(std::move(name), dest);
}

bool PdfDocument::embed_file(EmbeddedFile file) {
  // The name is the key in the name tree, so a second file under the same name is refused and the
  // first one kept.
  for (const EmbeddedFile& f : impl_->files)
    if (f.name == file.name) return false;
  impl_->files.push_back(std::move(file));
  return true;
}

void PdfDocument::set_outline(std::vector<OutlineEntry> outline) { impl_->outline = std::move(outline); }

void PdfDocument::set_metadata(Metadata metadata) { impl_->metadata = std::move(metadata); }

// Has an effect only in a tagged document: finish() writes the tree when both the setting and the
// structure are there.
void PdfDocument::set_structure_tree(std::vector<StructureChild> top) { impl_->structure = std::move(top); }

void PdfDocument::Impl::write_page_tree() {
  Dict d = objects.object(page_tree).dict();
  d.name("Type", "Pages");
  {
    // A flat tree: the pages hang directly from the root, in the order they were started.
    Array kids = d.key("Kids").array();
    for (const auto& p : pages) kids.ref(p.page);
  }
  d.integer("Count", static_cast<std::int64_t>(pages.size()));
}

std::optional<Ref> PdfDocument::Impl::write_page_labels() {
  bool any = std::any_of(pages.begin(), pages.end(), [](const PageRecord& p) { return p.settings.label; });
  if (!any) return std::nullopt;
  Ref r = objects.alloc();
  Dict tree = objects.object(r).dict();
  Array nums = tree.key("Nums").array();
  // A label range runs until the next entry, so an entry is written only
  // where a page does not continue the range before it. A page without a
  // label gets an empty entry: no number and no prefix.
  std::optional<PageLabel> range;
  std::size_t range_start = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::optional<PageLabel>& label = pages[i].settings.label;
    // The first page always gets an entry, so that the table covers the document from page 0.
    // After that, a change between labelled and unlabelled pages starts a new range.
    if (i > 0 && range.has_value() == label.has_value()) {
      if (!label) continue;
      PageLabel expected = *range;
      if (expected.style && expected.start) {
        // A range that starts at page 3 with number 5 expects 5 + 3 = 8 on page 6. The sum is made
        // in 64 bits so it cannot wrap round to a small number.
        std::uint64_t next = std::uint64_t{*expected.start} + (i - range_start);
        if (next <= UINT32_MAX) expected.start = static_cast<std::uint32_t>(next);
      }
      // Only a numbered label can continue a range, so a label with just a prefix gets an entry on
      // each page.
      if (expected.style && label->style == expected.style && label->prefix == expected.prefix &&
          label->start == expected.start) {
        continue;
      }
    }
    range = label;
    range_start = i;
    nums.integer(static_cast<std::int64_t>(i));
    Dict entry = nums.push().dict();
    if (!label) continue;
    if (label->style) {
      static constexpr const char* kStyles[] = {"D", "r", "R", "a", "A"};
      entry.name("S", kStyles[static_cast<int>(*label->style)]);
    }
    if (label->prefix) entry.key("P").text(*label->prefix);
    if (label->start) entry.integer("St", *label->start);
  }
  return r;
}

std::optional<WriterError> PdfDocument::Impl::write_dests(Dict& names) {
  if (dests.empty()) return std::nullopt;
  // Indices are sorted instead of the entries, which leaves the registered list as it was.
  std::vector<std::size_t> order(dests.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Name trees are sorted by the names' bytes.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return dests[a].first < dests[b].first; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    // Checked before the tree is opened, so a duplicate name leaves no half-written name list
    // behind.
    if (dests[order[i]].first == dests[order[i - 1]].first) {
      WriterError e;
      e.kind = WriterErrorKind::DuplicateDestination;
      return e;
    }
  }
  Dict tree = names.key("Dests").dict();
  Array list = tree.key("Names").array();
  for (std::size_t i : order) {
    const auto& [name, dest] = dests[i];
    support::expect(dest.page < pages.size(), "a named destination points at a written page");
    list.push().string(name);
    Array d = list.push().array();
    d.ref(pages[dest.page].page);
    d.push().name("XYZ");
    // The y is measured from the top of the target page and has to be flipped with that page's
    // height.
    d.real(dest.x).real(pages[dest.page].settings.height - dest.y);
    d.push().null();
  }
  return std::nullopt;
}

std::vector<Ref> PdfDocument::Impl::write_embedded_files(Dict& names) {
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Names are unique because embed_file refuses repeats, so a plain sort gives one definite order.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return files[a].name < files[b].name; });
  // Indexed by the relationship's enum value, so the strings must keep that order.
  static constexpr const char* kRelationships[] = {"Source", "Data", "Alternative", "Supplement", "Unspecified"};
  std::vector<Ref> specs;
  Dict tree = names.key("EmbeddedFiles").dict();
  Array list = tree.key("Names").array();
  for (std::size_t i : order) {
    const EmbeddedFile& f = files[i];
    Ref stream = objects.alloc(), spec = objects.alloc();
    specs.push_back(spec);
    list.push().text(f.name);
    list.ref(spec);
    {
      Dict s = objects.stream(stream, f.data, f.compress);
      s.name("Type", "EmbeddedFile");
      if (f.mime_type) s.name("Subtype", *f.mime_type);
      Dict params = s.key("Params").dict();
      if (f.modified) params.key("ModDate").string(info_date(*f.modified));
      params.integer("Size", static_cast<std::int64_t>(f.data.size()));
    }
    Dict d = objects.object(spec).dict();
    d.name("Type", "Filespec");
    d.key("F").text(f.name);
    d.key("UF").text(f.name);
    {
      Dict ef = d.key("EF").dict();
      // Both entries name the same stream, as the file is stored once under its plain and its
      // Unicode name.
      ef.ref("F", stream).ref("UF", stream);
    }
    if (f.description) d.key("Desc").text(*f.description);
    if (writes_af()) d.name("AFRelationship", kRelationships[f.relationship]);
  }
  return specs;
}

Ref PdfDocument::Impl::write_outline() {
  const std::vector<OutlineEntry>& items = *outline;
  std::size_t n = items.size();
  Ref root = objects.alloc();
  std::vector<Ref> refs(n);
  // All items are numbered up front, because an item refers to siblings and children that come
  // later.
  for (auto& r : refs) r = objects.alloc();

  // Links of the tree, found with an explicit stack of open ancestors:
  // an outline as deep as it is long must not recurse.
  constexpr std::size_t kNone = SIZE_MAX;
  std::vector<std::size_t> parent(n, kNone), prev(n, kNone), next(n, kNone), first(n, kNone),
      last(n, kNone), descendants(n, 0);
  std::size_t root_first = kNone, root_last = kNone;
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    support::expect(items[i].depth <= stack.size(), "an outline item is at most one level below the previous one");
    // Cuts the stack to the item's ancestors, leaving its parent on top. Depths 0, 1, 1, 0 make
    // the second and third items children of the first, and the fourth its sibling.
    stack.resize(items[i].depth);
    std::size_t p = stack.empty() ? kNone : stack.back();
    parent[i] = p;
    // These references stand for either the root's or the parent's first and last child, so
    // top-level and nested items are linked by the same steps.
    std::size_t& sibling_last = p == kNone ? root_last : last[p];
    std::size_t& sibling_first = p == kNone ? root_first : first[p];
    if (sibling_last != kNone) {
      next[sibling_last] = i;
      prev[i] = sibling_last;
    } else {
      sibling_first = i;
    }
    sibling_last = i;
    stack.push_back(i);
  }
  // Children come after their parent in preorder, so one backward pass sums
  // the descendants.
  for (std::size_t i = n; i-- > 0;) {
    // Each item adds itself and everything below it to its parent, so going backwards a total is
    // complete before it is passed on.
    if (parent[i] != kNone) descendants[parent[i]] += descendants[i] + 1;
  }

  {
    Dict d = objects.object(root).dict();
    d.name("Type", "Outlines");
    if (root_first != kNone) d.ref("First", refs[root_first]).ref("Last", refs[root_last]);
    d.integer("Count", static_cast<std::int64_t>(n));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const OutlineEntry& e = items[i];
    support::expect(e.dest.page < pages.size(), "an outline item points at a written page");
    Dict d = objects.object(refs[i]).dict();
    d.key("Title").text(e.title);
    d.ref("Parent", parent[i] == kNone ? root : refs[parent[i]]);
    if (prev[i] != kNone) d.ref("Prev", refs[prev[i]]);
    if (next[i] != kNone) d.ref("Next", refs[next[i]]);
    if (first[i] != kNone) {
      d.ref("First", refs[first[i]]).ref("Last", refs[last[i]]);
      // A positive count marks the item as open. With every level open the visible entries are all
      // the descendants, not just the direct children.
      d.integer("Count", static_cast<std::int64_t>(descendants[i]));
    }
    Array dest = d.key("Dest").array();
    dest.ref(pages[e.dest.page].page);
    dest.push().name("XYZ");
    dest.real(e.dest.x).real(pages[e.dest.page].settings.height - e.dest.y);
    dest.push().null();
  }
  return root;
}

Ref PdfDocument::Impl::write_output_intent() {
  Ref profile = objects.alloc();
  // The profile has three colour components, which a reader has to be told with N.
  objects.stream(profile, srgb_icc_profile(), true).integer("N", 3);
  Ref intent = objects.alloc();
  Dict d = objects.object(intent).dict();
  d.name("Type", "OutputIntent").name("S", "GTS_PDFA1");
  d.key("OutputConditionIdentifier").string("sRGB");
  d.key("Info").string("sRGB IEC61966-2.1");
  d.ref("DestOutputProfile", profile);
  return intent;
}

Ref PdfDocument::Impl::write_xmp_stream(const std::string& doc_id) {
  XmpInput in;
  in.metadata = &metadata;
  in.standards = settings.standards;
  in.producer = "Orvel " + std::string(utils::engine_version().text);
  in.document_id = doc_id;
  Ref r = objects.alloc();
  // Left uncompressed: archival readers find the packet by scanning.
  objects.stream(r, write_xmp(in), false).name("Type", "Metadata").name("Subtype", "XML");
  return r;
}

std::optional<Ref> PdfDocument::Impl::write_info() {
  // PDF 2.0 deprecates the Info dictionary in favour of XMP.
  if (settings.version == PdfVersion::Pdf20) return std::nullopt;
  Ref r = objects.alloc();
  Dict d = objects.object(r).dict();
  const Metadata& m = metadata;
  if (m.title) d.key("Title").text(*m.title);
  if (m.subject) d.key("Subject").text(*m.subject);
  if (!m.authors.empty()) {
    // The names are joined into one string separated by a comma and a space, since the entry holds
    // a single text.
    std::string joined;
    for (const auto& a : m.authors) joined += (joined.empty() ? "" : ", ") + a;
    d.key("Author").text(joined);
  }
  if (!m.keywords.empty()) {
    std::string joined;
    for (const auto& k : m.keywords) joined += (joined.empty() ? "" : ", ") + k;
    d.key("Keywords").text(joined);
  }
  if (m.creator) d.key("Creator").text(*m.creator);
  d.key("Producer").text("Orvel " + std::string(utils::engine_version().text));
  if (m.date) {
    // One date serves as both creation and modification date.
    std::string date = info_date(*m.date);
    d.key("CreationDate").string(date);
    d.key("ModDate").string(date);
  }
  return r;
}

std::vector<ValidationError> PdfDocument::Impl::validate() const {
  std::vector<ValidationError> out;
  const PdfStandards& chosen = settings.standards;
  // Without a chosen standard nothing is checked, and the findings gathered while drawing have no
  // effect here.
  if (!chosen.any()) return out;
  auto check = [&](bool violated, ValidationKind kind, std::optional<std::uint64_t> span = std::nullopt,
                   std::uint8_t sub_kind = 0) {
    if (!violated) return;
    // A violation counts only if one of the chosen standards forbids it, so the calls below can
    // list every check without asking which standard applies.
    if (auto found = forbidding_standards(kind, sub_kind, chosen)) {
      ValidationError e;
      e.kind = kind;
      e.sub_kind = sub_kind;
      e.span = span;
      e.standards = *found;
      out.push_back(std::move(e));
    }
  };
  // The statistics cover all objects written so far, so this has to run after the body is
  // complete. They hold only extremes, which is why these checks report no location.
  const WriteStats& s = objects.stats();
  check(s.longest_string > 32767, ValidationKind::StringTooLong);
  check(s.longest_name > 127, ValidationKind::NameTooLong);
  check(s.longest_array > 8191, ValidationKind::ArrayTooLong);
  check(s.largest_dict > 4095, ValidationKind::DictTooLarge);
  check(s.largest_real > 32767.0f, ValidationKind::RealTooLarge);
  check(objects.count() > 8388607, ValidationKind::TooManyObjects);
  check(findings.deepest_q > 28, ValidationKind::NestingTooDeep);
  check(findings.cmyk, ValidationKind::MissingCmykProfile);
  check(!metadata.language, ValidationKind::MissingLanguage);
  check(!metadata.title, ValidationKind::MissingTitle);
  check(!outline, ValidationKind::MissingOutline);
  check(!metadata.date, ValidationKind::MissingDate);
  check(findings.transparency, ValidationKind::Transparency, findings.transparency_span);
  check(!settings.tagged || !structure, ValidationKind::MissingTags);
  // The inner optional is passed on as the location and may be empty.
  if (findings.embedded_page) check(true, ValidationKind::EmbeddedPage, *findings.embedded_page);
  auto file_issue = [](EmbeddedFileIssue i) { return static_cast<std::uint8_t>(i); };
  for (const EmbeddedFile& f : files) {
    // Raised for each file, for the standards that allow no attachments; the sub-kind separates it
    // from the missing details checked next.
    check(true, ValidationKind::EmbeddedFile, f.span, file_issue(EmbeddedFileIssue::NotAllowed));
    check(!f.description, ValidationKind::EmbeddedFile, f.span, file_issue(EmbeddedFileIssue::MissingDescription));
    check(!f.mime_type, ValidationKind::EmbeddedFile, f.span, file_issue(EmbeddedFileIssue::MissingMimeType));
  }
  // The date belongs to the document, so its absence is reported once, at the first file, and not
  // for each of them.
  if (!files.empty())
    check(!metadata.date, ValidationKind::EmbeddedFile, files.front().span, file_issue(EmbeddedFileIssue::MissingDate));
  return out;
}

// Applies to PDF 1.4 alone, whether or not a standard was chosen, and names a single limit: reals
// first, then arrays, then dictionaries.
std::optional<WriterError> PdfDocument::Impl::limit_error() const {
  if (settings.version != PdfVersion::Pdf14) return std::nullopt;
  const WriteStats& s = objects.stats();
  std::optional<std::uint8_t> which;
  if (s.largest_real > 32767.0f) {
    which = kLimitReal;
  } else if (s.longest_array > 8191) {
    which = kLimitArray;
  } else if (s.largest_dict > 4095) {
    which = kLimitDict;
  }
  if (!which) return std::nullopt;
  WriterError e;
  e.kind = WriterErrorKind::Limit;
  e.limit = *which;
  return e;
}

support::Result<std::string, WriterError> PdfDocument::finish() {
  Impl& d = *impl_;
  support::expect(!d.open, "the last page is finished before the document");
  d.write_page_tree();
  // Has to wait until all pages, cells and glyphs are drawn, since the subset is made from the
  // glyphs they used.
  if (auto e = d.write_fonts()) return support::err(std::move(*e));
  d.write_type3_fonts();
  // Comes before the structure tree, which reads the annotation keys assigned here.
  d.write_links();
  std::optional<Ref> labels = d.write_page_labels();
  std::optional<Ref> outline;
  if (d.outline) outline = d.write_outline();
  std::optional<Ref> intent;
  if (d.settings.standards.pdfa) intent = d.write_output_intent();
  std::optional<Ref> struct_root;
  if (d.settings.tagged && d.structure) {
    std::vector<StructurePage> spages;
    spages.reserve(d.pages.size());
    for (const Impl::PageRecord& rec : d.pages) {
      StructurePage sp{rec.page, rec.settings.height, rec.mcids, {}};
      // The two lists match by index: write_links has sized the keys to the page's links.
      for (std::size_t i = 0; i < rec.links.size(); ++i) sp.annotations.emplace_back(rec.links[i].first, rec.link_keys[i]);
      spages.push_back(std::move(sp));
    }
    struct_root = write_structure_tree(d.objects, *d.structure, spages, d.settings.version);
  }

  // The XMP document id cannot hash the body (the packet is in it); it
  // comes from the identifier, else from what the document says about itself.
  utils::Hasher h;
  if (d.metadata.identifier) {
    h.write_str(*d.metadata.identifier);
  } else {
    h.write_len(d.pages.size());
    for (const auto* t : {&d.metadata.title, &d.metadata.subject, &d.metadata.creator}) {
      // Records whether a field is set before its text, so a missing title and an empty one give
      // different ids.
      h.write_presence(t->has_value());
      if (*t) h.write_str(**t);
    }
    // The number of authors goes in first, so the list is marked off from the fields before it.
    h.write_len(d.metadata.authors.size());
    for (const auto& a : d.metadata.authors) h.write_str(a);
  }
  utils::Hash128 id = h.finish();
  // Two 64-bit halves at 16 hex digits each make 32 characters, and the last byte is for the
  // terminating zero.
  char hex[33];
  std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(id.hi),
                static_cast<unsigned long long>(id.lo));
  Ref xmp = d.write_xmp_stream(hex);
  std::optional<Ref> info = d.write_info();

  Ref catalog = d.objects.alloc();
  std::vector<Ref> specs;
  {
    Dict c = d.objects.object(catalog).dict();
    c.name("Type", "Catalog").ref("Pages", d.page_tree);
    if (labels) c.ref("PageLabels", *labels);
    if (!d.dests.empty() || !d.files.empty()) {
      Dict names = c.key("Names").dict();
      // Returns without writing when there are no destinations, so a document with attachments
      // alone gets just the file tree.
      if (auto e = d.write_dests(names)) return support::err(std::move(*e));
      if (!d.files.empty()) specs = d.write_embedded_files(names);
    }
    // The same condition decides on the relationship entries in write_embedded_files, so the
    // catalog's list and the file specifications agree.
    if (!specs.empty() && d.writes_af()) {
      Array af = c.key("AF").array();
      for (Ref r : specs) af.ref(r);
    }
    if (outline) c.ref("Outlines", *outline);
    if (d.metadata.language) c.key("Lang").text(*d.metadata.language);
    if (struct_root) {
      c.ref("StructTreeRoot", *struct_root);
      c.key("MarkInfo").dict().key("Marked").boolean(true);
    }
    c.ref("Metadata", xmp);
    // Written for PDF/A only, as that is the one case in which the intent was made.
    if (intent) c.key("OutputIntents").array().ref(*intent);
    if (d.settings.standards.ua1 || d.metadata.right_to_left) {
      Dict prefs = c.key("ViewerPreferences").dict();
      // PDF/UA wants viewers to show the title, not the file name.
      if (d.settings.standards.ua1) prefs.key("DisplayDocTitle").boolean(true);
      if (d.metadata.right_to_left) prefs.name("Direction", "R2L");
    }
  }

  // Tested after the objects are written, because the writing itself collects these statistics. It
  // comes first of the closing checks, ahead of validation, the version's limits and embedded
  // pages.
  if (d.objects.stats().non_finite) {
    WriterError e;
    e.kind = WriterErrorKind::NonFiniteNumber;
    e.text = "non-finite number in PDF output";
    e.where = utils::source_position("orvel-pdf/");
    return support::err(std::move(e));
  }
  std::vector<ValidationError> violations = d.validate();
  if (!violations.empty()) {
    WriterError e;
    e.kind = WriterErrorKind::Validation;
    // All violations are returned together, so a user sees the whole list at once.
    e.errors = std::move(violations);
    return support::err(std::move(e));
  }
  if (auto e = d.limit_error()) return support::err(std::move(*e));
  if (d.findings.embedded_error) return support::err(std::move(*d.findings.embedded_error));

  Trailer t;
  t.root = catalog;
  t.info = info;
  t.identifier = d.metadata.identifier;
  return d.objects.finish(version_number(d.settings.version), t, d.settings.jobs);
}

}  // namespace orvel::pdf
