// Random object graphs, strings, names and numbers through the PDF writer.
// Whatever the input, the file must open in libqpdf without a warning, every
// object must resolve and every stream decode, and the bytes must not
// depend on the number of compression jobs. The input's bytes, read as
// floats, also go through the number formatter alone.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/objects.h"
#include "qpdf_clean.h"

namespace {

using namespace orvel::pdf;

// Reads the input front to back and yields zeros past its end. The same bytes give the same
// choices, which the comparison between job counts depends on.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  // The four bytes are taken as the float's bit pattern, so NaN, infinities and subnormal values
  // all turn up.
  float number() {
    std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // The first byte gives the length modulo `max` + 1: for a maximum of 40, a byte of 45 gives 4
  // characters. If the input ends within the string, the rest is NUL bytes.
  std::string bytes(std::size_t max) {
    std::size_t n = byte() % (max + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(byte());
    return s;
  }
  bool more() const { return p_ < end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// One random value; references go to objects that exist.
void value(Input& in, Obj o, const std::vector<Ref>& refs, int depth) {
  // Kinds 7 and 8 are the containers. Leaving them out below depth 6 bounds the recursion, and an
  // exhausted input picks null.
  switch (in.byte() % (depth > 6 ? 7 : 9)) {
    case 0: o.null(); break;
    case 1: o.boolean(in.byte() & 1); break;
    case 2: o.integer(static_cast<std::int32_t>(in.u32())); break;
    case 3: o.real(narrow_to_f32(in.number())); break;
    case 4: o.name(in.bytes(40)); break;
    case 5: o.string(in.bytes(80)); break;
    case 6:
      // An indirect object cannot be just a reference to another.
      if (refs.empty() || depth == 0) {
        o.text(in.bytes(40));
      } else {
        // Any of the extra objects may be chosen, the one being written included, so the graph can
        // hold cycles.
        o.ref(refs[in.u32() % refs.size()]);
      }
      break;
    case 7: {
      Array a = o.array();
      for (int n = in.byte() % 8; n > 0; --n) value(in, a.push(), refs, depth + 1);
      break;
    }
    default: {
      Dict d = o.dict();
      for (int n = in.byte() % 8; n > 0; --n) {
        // Keys are unique within a dictionary, as PDF wants.
        value(in, d.key("K" + std::to_string(n) + in.bytes(6)), refs, depth + 1);
      }
    }
  }
}

// Runs once per job count on the same bytes, so any difference between the two results comes from
// `jobs`.
std::string write_graph(const std::uint8_t* data, std::size_t size, unsigned jobs) {
  Input in(data, size);
  Objects objects(in.byte() & 1);
  Ref catalog = objects.alloc();
  Ref pages = objects.alloc();
  Ref page = objects.alloc();
  std::vector<Ref> extra;
  // All references are allocated before any of these objects is written, so a value can point to
  // an object that comes later.
  for (int n = in.byte() % 24; n > 0; --n) extra.push_back(objects.alloc());
  for (Ref r : extra) {
    if (in.byte() % 4 == 0) {
      Dict d = objects.stream(r, in.bytes(200), in.byte() & 1);
      d.key("Kind").name(in.bytes(10));
    } else {
      value(in, objects.object(r), extra, 0);
    }
  }
  {
    Dict c = objects.object(catalog).dict();
    c.name("Type", "Catalog").ref("Pages", pages);
    // Lists every extra object in the catalog, so each is reachable from the root even when no
    // random value refers to it.
    Array a = c.key("Extra").array();
    for (Ref r : extra) a.ref(r);
  }
  {
    Dict p = objects.object(pages).dict();
    p.name("Type", "Pages");
    p.key("Kids").array().ref(page);
    p.integer("Count", 1);
  }
  {
    Dict p = objects.object(page).dict();
    p.name("Type", "Page").ref("Parent", pages);
    p.key("MediaBox").array().real(0).real(0).real(100).real(100);
  }
  return objects.finish("1.7", Trailer{catalog, std::nullopt, std::nullopt}, jobs);
}

// A document through the high-level writer: pages, paths, clips, strokes,
// tagged content runs, outline, labels.
std::string write_document(const std::uint8_t* data, std::size_t size, unsigned jobs, bool* ok) {
  Input in(data, size);
  WriterSettings s;
  s.jobs = jobs;
  s.pretty = in.byte() & 1;
  PdfDocument doc(s);
  int pages = 1 + in.byte() % 4;
  for (int i = 0; i < pages; ++i) {
    PageSettings ps;
    // From 3 to 258, so a page is never empty, even when the input has run out.
    ps.width = 3 + in.byte();
    ps.height = 3 + in.byte();
    if (in.byte() & 1) ps.label = PageLabel{LabelStyle::Decimal, in.bytes(8), in.byte()};
    Surface surface = doc.start_page(ps);
    for (int n = in.byte() % 6; n > 0; --n) {
      // Matched by the last `pop` of the loop body. The clip in case 1 has its own `pop`, so an
      // early exit from a case would leave the stack unbalanced.
      surface.push_transform({in.number(), in.number(), in.number(), in.number(), in.number(), in.number()});
      surface.set_fill(Color{Color::Rgb, {in.number(), in.number(), in.number(), 0}, in.number(), {}});
      Path p;
      p.move_to(in.number(), in.number());
      p.line_to(in.number(), in.number());
      p.close();
      switch (in.byte() % 3) {
        case 0: surface.fill_path(p, FillRule::NonZero); break;
        case 1: {
          surface.push_clip(p, FillRule::EvenOdd);
          Stroke st;
          st.thickness = in.number();
          st.miter_limit = in.number();
          st.cap = static_cast<LineCap>(in.byte() % 3);
          st.join = static_cast<LineJoin>(in.byte() % 3);
          if (in.byte() & 1) st.dash = Dash{{in.number(), in.number()}, in.number()};
          surface.set_stroke(st);
          surface.draw_path(p);
          surface.pop();
          break;
        }
        default: {
          if (in.byte() & 1) {
            surface.start_span(in.bytes(8));
          } else {
            surface.start_artifact(
                static_cast<orvel::library::ArtifactKind>(in.byte() %
                                                          orvel::library::kArtifactKindCount),
                Rect{in.number(), in.number(), in.number(), in.number()});
          }
          surface.draw_path(p);
          // Closes whichever run was opened above, span or artifact.
          surface.end_content_run();
        }
      }
      surface.pop();
    }
    doc.finish_page();
  }
  std::vector<OutlineEntry> outline;
  std::size_t depth = 0;
  for (int n = in.byte() % 10; n > 0; --n) {
    // An entry may be at most one level deeper than the one before it: after depth 1 the draw is
    // modulo 3, giving 0 to 2. The first entry is at depth 0.
    depth = outline.empty() ? 0 : in.byte() % (depth + 2);
    outline.push_back({in.bytes(20), {static_cast<std::uint32_t>(in.byte() % pages), 0, 0}, depth});
  }
  doc.set_outline(std::move(outline));
  for (int n = in.byte() % 4; n > 0; --n) {
    // Names are not made unique. Two drawn after the input has run out are both empty, and such a
    // repeat makes the document fail.
    doc.register_named_destination(in.bytes(12), {static_cast<std::uint32_t>(in.byte() % pages), 1, 1});
  }
  Metadata m;
  m.title = in.bytes(30);
  m.authors = {in.bytes(10), in.bytes(10)};
  doc.set_metadata(m);
  auto r = doc.finish();
  *ok = r.ok();
  // A failure returns an empty string, so `ok` is what tells the caller whether there is a file to
  // check.
  return r.ok() ? std::move(r).value() : std::string();
}

void check_with_qpdf(const std::string& bytes) {
  if (!orvel::pdf::fuzz::qpdf_reads_cleanly(bytes)) __builtin_trap();
}

// Every four bytes of the input as a float through the number formatter:
// fixed notation that reads back as the same float, and below 2^24 the
// digits std::to_chars gives (the formatter's own arithmetic serves there).
void check_numbers(const std::uint8_t* data, std::size_t size) {
  // Looks at the first 256 bytes at most, which is 64 floats, and skips a tail shorter than four
  // bytes.
  for (std::size_t at = 0; at + 4 <= size && at < 256; at += 4) {
    float v;
    std::memcpy(&v, data + at, sizeof v);
    char buf[kMaxPdfNumber];
    char* end = write_pdf_number(buf, v);
    // The formatter must refuse NaN and infinities with a null end pointer, so this comes before
    // `text` is built from that pointer.
    if (!std::isfinite(v)) {
      if (end != nullptr) __builtin_trap();
      continue;
    }
    std::string text(buf, end);
    if (text.find_first_not_of("-.0123456789") != std::string::npos) __builtin_trap();
    float magnitude = std::fabs(v);
    // Anything this small, negative zero included, must print as a plain 0. It would not read back
    // as the same float, so it skips the round trip below.
    if (magnitude < 1e-6f) {
      if (text != "0") __builtin_trap();
      continue;
    }
    if (std::strtof(text.c_str(), nullptr) != v) __builtin_trap();
    if (magnitude < 16777216.0f) {
      char expected[64];
      // Without a precision, `std::to_chars` gives the shortest digits that read back as the same
      // float: 0.1f has to print as 0.1.
      auto r = std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed);
      if (text != std::string_view(expected, static_cast<std::size_t>(r.ptr - expected))) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  check_numbers(data, size);
  // The lowest bit of the first byte picks the path, and that byte is then dropped. The number
  // check above has already read the input with it in place.
  bool graph = data[0] & 1;
  ++data;
  --size;
  if (graph) {
    std::string one = write_graph(data, size, 1);
    if (write_graph(data, size, 8) != one) __builtin_trap();
    check_with_qpdf(one);
  } else {
    bool ok = false, ok8 = false;
    std::string one = write_document(data, size, 1, &ok);
    // Success must agree as well as the bytes. Two failures both return empty strings, and
    // comparing `ok` also tells a failure from an empty file.
    if (write_document(data, size, 8, &ok8) != one || ok != ok8) __builtin_trap();
    // Failures (a non-finite number, a duplicate destination) write nothing.
    if (ok) check_with_qpdf(one);
  }
  return 0;
}
