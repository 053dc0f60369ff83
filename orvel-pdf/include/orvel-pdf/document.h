// A PDF document being written: pages with their drawing surfaces, named
// destinations, the outline, the metadata; `finish` turns it into the
// file's bytes or one `WriterError`.
//
// Coordinates given to the document and its surfaces are top-down (origin
// at the top-left corner of the media box, y growing downwards, in points);
// the writer turns them into PDF's bottom-up space: every content stream
// opens with "1 0 0 -1 0 h cm", and boxes and destinations are flipped.
//
// With standards chosen, `finish` validates what was written against them
// and fails with every violation; without any, PDF 1.4 output that exceeds
// PDF 1.4's own real, array or dictionary limits fails with a Limit error.
// Output is the same for the same calls, whatever the number of jobs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "orvel-library/pdf/artifact_kind.h"
#include "orvel-pdf/objects.h"
#include "orvel-pdf/standards.h"
#include "orvel-pdf/writer_error.h"
#include "support/result.h"

namespace orvel::pdf {

struct WriterSettings {
  PdfStandards standards;
  PdfVersion version = PdfVersion::Pdf17;
  bool tagged = false;
  // Readable output: nothing compressed, one dictionary entry per line.
  bool pretty = false;
  // Parallel compression jobs; 0 uses the whole worker pool.
  unsigned jobs = 0;
};

// In top-down page space.
struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

enum class LabelStyle : std::uint8_t { Decimal, LowerRoman, UpperRoman, LowerAlpha, UpperAlpha };

struct PageLabel {
  std::optional<LabelStyle> style;
  std::optional<std::string> prefix;
  std::optional<std::uint32_t> start;
  friend bool operator==(const PageLabel&, const PageLabel&) = default;
};

struct PageSettings {
  float width = 0, height = 0;  // the media box, in points
  std::optional<Rect> trim;
  std::optional<PageLabel> label;
};

// An XYZ destination: a page (index among the written pages) and a point in
// that page's top-down space; no zoom.
struct XyzDestination {
  std::uint32_t page = 0;
  float x = 0, y = 0;
};

// One outline item, in preorder: depth 0 is a top-level item, and each
// item's depth is at most one more than the previous item's. A flat list, so
// that neither building, writing nor freeing a deep outline recurses.
struct OutlineEntry {
  std::string title;
  XyzDestination dest;
  std::size_t depth = 0;
};

struct PdfDate {
  std::uint16_t year = 0;
  std::optional<std::uint8_t> month, day, hour, minute, second;
  // Offset from UTC; none: unspecified.
  std::optional<std::int8_t> utc_hours;
  std::uint8_t utc_minutes = 0;
};

struct Metadata {
  std::optional<std::string> title;
  std::optional<std::string> subject;
  std::vector<std::string> authors;
  std::vector<std::string> keywords;
  std::optional<std::string> creator;
  std::optional<std::string> language;
  std::optional<PdfDate> date;
  std::optional<std::string> identifier;
  bool right_to_left = false;
};

// sx ky kx sy tx ty: x' = sx x + kx y + tx, y' = ky x + sy y + ty.
struct Transform {
  float sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;
};

// The colorant of a separation colour: a named plate, all plates, or none.
struct Separation {
  enum Kind : std::uint8_t { Named, All, None } kind = Named;
  std::string name;  // Named: the colorant's bytes
  // The device colour at full tint (its space Gray, Rgb or Cmyk).
  std::uint8_t fallback_space = 0;
  float fallback[4] = {0, 0, 0, 0};
  friend bool operator==(const Separation&, const Separation&) = default;
};

struct Color {
  // Separation: the tint in c[0], the colorant in `separation`.
  enum Space : std::uint8_t { Gray, Rgb, Cmyk, SeparationSpace } space = Gray;
  float c[4] = {0, 0, 0, 0};
  float alpha = 1;
  std::shared_ptr<const Separation> separation;
};

// A gradient in its own space, which `transform` maps onto the drawing
// space. Linear: (x0, y0) to (x1, y1); radial: circle (x0, y0, r0) to circle
// (x1, y1, r1); sweep: around (x0, y0), all the way round from angle 0.
// Stops are interpolated linearly in the device space of the first stop;
// a stop opacity below 1 draws through a soft mask of the same geometry.
struct GradientStop {
  Color color;
  float offset = 0;
  float opacity = 1;
};
struct Gradient {
  enum Kind : std::uint8_t { Linear, Radial, Sweep } kind = Linear;
  std::vector<GradientStop> stops;  // at least two, offsets non-decreasing
  struct {
    float sx = 1, ky = 0, kx = 0, sy = 1, tx = 0, ty = 0;
  } transform;
  float x0 = 0, y0 = 0, r0 = 0, x1 = 1, y1 = 0, r1 = 0;
  // Sweep: how far around the centre it is painted.
  float reach = 1000;
  bool anti_alias = true;
};

// A tiling pattern as a paint: the cell `PdfDocument::finish_tiling` gave,
// repeated every `x_step` along x and `y_step` along y of the cell's own
// space (points, top-down), which `transform` maps onto the drawing space.
struct TilingPaint {
  std::uint32_t cell = 0;
  Transform transform;
  float x_step = 0, y_step = 0;
};

class Path {
 public:
  void move_to(float x, float y);
  void line_to(float x, float y);
  void cubic_to(float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  void rect(float x, float y, float w, float h);
  bool empty() const { return ops_.empty(); }

 private:
  friend struct PageState;
  enum Op : std::uint8_t { Move, Line, Cubic, Close, Rectangle };
  std::vector<Op> ops_;
  std::vector<float> coords_;
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

struct Dash {
  std::vector<float> lengths;  // points
  float phase = 0;
};

// A stroke in points; the opacity is the colour's alpha.
struct Stroke {
  Color color;
  // When set, paints the stroke instead of the colour (whose alpha stays
  // the stroke's opacity).
  std::shared_ptr<const Gradient> gradient;
  std::optional<TilingPaint> tiling;  // likewise, when no gradient is set
  float thickness = 1;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float miter_limit = 4;
  std::optional<Dash> dash;
};

// A glyph of a run, as shaped: advances and offsets in em of the run's
// size (y up), and its bytes in the run's text.
struct PdfGlyph {
  std::uint16_t id = 0;
  float x_advance = 0, x_offset = 0, y_advance = 0, y_offset = 0;
  std::uint32_t text_start = 0, text_end = 0;
};

// A link annotation. Rectangles are in top-down page space; with more than
// one quadrilateral the rectangle encloses them.
struct LinkAnnotation {
  Rect rect;
  std::vector<Rect> quads;
  enum Kind : std::uint8_t { Uri, Named, Position } kind = Uri;
  std::string text;  // Uri: the address; Named: the destination's name
  XyzDestination dest;  // Position
  std::optional<std::string> alt;
  std::optional<std::uint64_t> span;
  // Part of the structure tree: it gets a /StructParent.
  bool tagged = false;
};

// An annotation as the structure tree names it: the page (index among the
// written pages) and its position among that page's annotations.
struct AnnotationRef {
  std::uint32_t page = 0;
  std::uint32_t index = 0;
  friend bool operator==(AnnotationRef, AnnotationRef) = default;
};

// What a tagged content run yields: the page (index among the written
// pages) and the marked-content id on it, for the structure tree.
struct ContentId {
  std::uint32_t page = 0;
  std::uint32_t mcid = 0;
  friend bool operator==(ContentId, ContentId) = default;
};

// A raster picture as the writer embeds it: 8-bit samples (Flate
// compressed) or a JPEG file's own bytes (DCTDecode), with an optional
// alpha channel drawn as a soft mask and an optional ICC profile.
struct RasterImageData {
  enum Encoding : std::uint8_t { Samples, Jpeg } encoding = Samples;
  enum Space : std::uint8_t { Gray, Rgb, Cmyk } space = Rgb;
  std::uint32_t width = 0, height = 0;
  std::string data;  // Jpeg: the file's bytes
  // Samples: width * height * components bytes, and the alpha channel's
  // width * height, made when the file is written.
  std::shared_ptr<const DeferredStreamData> samples;
  std::shared_ptr<const DeferredStreamData> alpha;
  std::optional<std::string> icc;    // a profile of the image's space
  bool interpolate = false;
  bool inverted = false;  // CMYK JPEG written with inverted inks
};

// A file carried in the document, listed by readers beside it. The
// relationship and /AF are written only where they are defined (PDF/A-3
// and PDF 2.0).
struct EmbeddedFile {
  enum Relationship : std::uint8_t { Source, Data, Alternative, Supplement, Unspecified };
  std::string name;
  std::string data;
  std::optional<std::string> mime_type;  // valid: type "/" subtype
  std::optional<std::string> description;
  Relationship relationship = Unspecified;
  bool compress = true;
  std::optional<PdfDate> modified;
  std::optional<std::uint64_t> span;  // for validation errors about the file
};

class FontProgram;
class StructureChild;
struct EmbeddedPdfPage;
struct PageState;

// Draws on one page. Valid until the page is finished.
class Surface {
 public:
  void push_transform(const Transform& t);
  // Intersects the clip with the path; the matching pop restores it.
  void push_clip(const Path& p, FillRule rule);
  void pop();
  // The current fill and stroke, used by `draw_path` until replaced.
  void set_fill(const Color& c, FillRule rule = FillRule::NonZero);
  void clear_fill();
  void set_stroke(const Stroke& s);
  void clear_stroke();
  // Paints the path with the current fill and stroke; with neither, nothing.
  void draw_path(const Path& p);
  // Fills the path with the current fill colour, whatever the stroke.
  void fill_path(const Path& p, FillRule rule);
  // A gradient fill; the opacity applies to the whole gradient.
  void set_fill_gradient(std::shared_ptr<const Gradient> g, float opacity, FillRule rule = FillRule::NonZero);
  // A tiling pattern fill; the opacity applies to every cell alike.
  void set_fill_tiling(const TilingPaint& t, float opacity, FillRule rule = FillRule::NonZero);
  // The glyphs of a run in one of the document's fonts, the pen starting at
  // the current origin, filled with the current fill and, with a current
  // stroke, stroked too. `text` holds the glyphs' bytes.
  void draw_glyphs(std::uint32_t font, std::span<const PdfGlyph> glyphs, std::string_view text, float size);
  // One glyph of a drawn-glyph font (`PdfDocument::add_type3_font`), its
  // origin at (x, y) from the current origin, `size` points an em. The
  // offset goes into the text matrix, so an uncoloured glyph's fill
  // (its mask included) stays where it was set.
  void draw_type3_glyph(std::uint32_t font, std::uint8_t code, float size, float x = 0, float y = 0);
  // A picture added to the document, filling the rectangle from the origin
  // to (width, height) in points, its first row at the top.
  void draw_image(std::uint32_t image, float width, float height);
  // A page of another PDF added to the document, its visible box scaled
  // into the rectangle from the origin to (width, height). A page past the
  // end of its file, or a file of a later version than the document's, is
  // drawn as nothing and fails the finish with an EmbeddedPdf error.
  void draw_pdf_page(std::uint32_t page, float width, float height);
  // Transparency groups. What is drawn after `start_group` is composited
  // on its own and, at `end_group`, drawn at once at `opacity` (0..1) and,
  // with a mask, through it. A mask is a group too, ended by `end_mask`
  // instead: its luminosity over black is the opacity of what it masks,
  // so its white shows, its black and whatever it leaves empty hide. It
  // applies in the space where it was drawn: give it to an `end_group` of
  // the same surface under the same transform. Groups nest; pushes inside
  // a group are popped before it ends, no tagged content run starts and
  // no link is added in one, and the surface must not be copied while one
  // is open.
  void start_group();
  std::uint32_t end_mask();
  void end_group(float opacity, std::optional<std::uint32_t> mask = std::nullopt);
  // Added to the page's annotations in call order.
  AnnotationRef add_link(LinkAnnotation link);
  // The span (engine span bits) validation reports for what is drawn next.
  void set_location(std::uint64_t span);
  void reset_location();

  // Tagged content runs, one open at a time; each is ended before the page
  // is finished. An artifact's box is in top-down page space.
  void start_artifact(library::ArtifactKind type, const std::optional<Rect>& bbox);
  ContentId start_span(const std::optional<std::string>& lang);
  // Content that is not text (a picture). Its alternative text goes on
  // the structure element that takes the id.
  ContentId start_figure();
  void end_content_run();

 private:
  friend class PdfDocument;
  explicit Surface(PageState* page) : page_(page) {}
  PageState* page_;
};

class PdfDocument {
 public:
  explicit PdfDocument(WriterSettings settings);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // One page at a time: finish a page before starting the next.
  Surface start_page(const PageSettings& settings);
  void finish_page();

  // A font for glyph runs; its id is the font's number in writer errors.
  // Fonts are subset at finish, keeping glyph ids, so runs drawn before
  // stay valid.
  std::uint32_t add_font(std::shared_ptr<const FontProgram> font);

  // A font whose glyphs are drawings (Type 3). A coloured font's glyphs
  // draw in their own colours (colour glyphs); an uncoloured one's are
  // shapes painted with the text's fill (outlines no font file can carry)
  // and set no colour of their own. Codes are given out in order, at most
  // 256. Glyph space: x right, y down, the origin on the baseline, 1000
  // units an em.
  std::uint32_t add_type3_font(bool coloured = true);
  // The next code of the font, with its advance (glyph-space units) and
  // the text it stands for, and a surface for its drawing in glyph space,
  // valid until `finish_type3_glyph`; nothing when the codes are spent.
  // The drawing may use pictures and paints but no fonts. An uncoloured
  // glyph gives the box of its ink in glyph space.
  std::optional<std::pair<std::uint8_t, Surface>> start_type3_glyph(std::uint32_t font, float advance,
                                                                    std::string text, const Rect& ink = {});
  void finish_type3_glyph();

  // The cell of a tiling pattern: `width` × `height` points from its
  // top-left corner, y growing downwards, drawn on the surface given until
  // `finish_tiling` turns it into a cell for `TilingPaint` (or
  // `drop_tiling` forgets it). What is drawn outside the box is cut off.
  // Cells nest: one started while another is open is finished or dropped
  // first, and the outer cell's surface waits meanwhile. A cell may hold
  // anything a page may but links; an artifact's box in it is in the
  // cell's own space.
  Surface start_tiling(float width, float height);
  std::uint32_t finish_tiling();
  void drop_tiling();

  // A picture for `Surface::draw_image`, written once however often it is
  // added: the same data gives the same id.
  std::uint32_t add_image(std::shared_ptr<const RasterImageData> image);
  // A page for `Surface::draw_pdf_page`, copied in once however often it
  // is added: the same page gives the same id.
  std::uint32_t add_pdf_page(std::shared_ptr<const EmbeddedPdfPage> page);

  // False, and nothing embedded, when a file of that name is there already.
  bool embed_file(EmbeddedFile file);

  // Duplicate names fail at finish.
  void register_named_destination(std::string name, XyzDestination dest);
  void set_outline(std::vector<OutlineEntry> outline);
  void set_metadata(Metadata metadata);
  // The top level of the structure tree of a tagged document. Every
  // content id of a span run should appear in it exactly once, and every
  // tagged annotation once; one left out is written without a parent.
  void set_structure_tree(std::vector<StructureChild> top);

  support::Result<std::string, WriterError> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel::pdf
