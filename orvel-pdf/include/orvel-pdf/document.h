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
#include <string>
#include <vector>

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

struct Color {
  enum Space : std::uint8_t { Gray, Rgb, Cmyk } space = Gray;
  float c[4] = {0, 0, 0, 0};
  float alpha = 1;
};

class Path {
 public:
  void move_to(float x, float y);
  void line_to(float x, float y);
  void cubic_to(float x1, float y1, float x2, float y2, float x3, float y3);
  void close();
  void rect(float x, float y, float w, float h);

 private:
  friend class Surface;
  enum Op : std::uint8_t { Move, Line, Cubic, Close, Rectangle };
  std::vector<Op> ops_;
  std::vector<float> coords_;
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

struct PageState;

// Draws on one page. Valid until the page is finished.
class Surface {
 public:
  void push_transform(const Transform& t);
  void pop();
  void set_fill(const Color& c);
  void fill_path(const Path& p, FillRule rule);
  // The span (engine span bits) validation reports for what is drawn next.
  void set_location(std::uint64_t span);
  void reset_location();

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

  // Duplicate names fail at finish.
  void register_named_destination(std::string name, XyzDestination dest);
  void set_outline(std::vector<OutlineEntry> outline);
  void set_metadata(Metadata metadata);

  support::Result<std::string, WriterError> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvel::pdf
