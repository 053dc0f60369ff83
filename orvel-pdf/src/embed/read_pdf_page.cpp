// Reading a page of another PDF for embedding. qpdf makes the page a form
// XObject (its contents coalesced, /Rotate and /UserUnit as its /Matrix);
// the objects it reaches are numbered locally in the order they are met,
// breadth first, and written out as PDF syntax with their raw stream data,
// so filters and compression stay as the file had them.
// qpdf's own smart pointer is std::shared_ptr in the API used here.
#define POINTERHOLDER_TRANSITION 4
#include "qpdf_page.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <deque>
#include <exception>
#include <map>
#include <stdexcept>


namespace orvel::pdf::qpdf_adapter {

namespace {

// Direct values nest at most this deep; deeper files are refused rather
// than walked on the stack.
constexpr int kMaxDepth = 64;
// A page reaching more objects than this is refused.
constexpr std::size_t kMaxObjects = 1'000'000;

struct Copier {
  std::map<QPDFObjGen, std::uint32_t> ids;
  std::deque<QPDFObjectHandle> queue;
  std::vector<EmbeddedObject> objects;

  std::uint32_t local(QPDFObjectHandle h) {
    auto [it, added] = ids.try_emplace(h.getObjGen(), static_cast<std::uint32_t>(ids.size()));
    if (added) queue.push_back(h);
    return it->second;
  }

  void value(QPDFObjectHandle h, EmbeddedObject& o, int depth) {
    if (depth > kMaxDepth) throw std::runtime_error("objects nested too deeply");
    if (depth > 0 && h.isIndirect()) {
      if (h.isNull()) {  // a reference to nothing reads as null
        o.body += "null";
        return;
      }
      o.refs.emplace_back(o.body.size(), local(h));
      return;
    }
    if (h.isArray()) {
      o.body += '[';
      for (QPDFObjectHandle item : h.aitems()) {
        value(item, o, depth + 1);
        o.body += ' ';
      }
      o.body += ']';
    } else if (h.isDictionary()) {
      o.body += "<<";
      entries(h, o, depth, nullptr);
      o.body += ">>";
    } else if (h.isBool() || h.isInteger() || h.isReal() || h.isName() || h.isString() || h.isNull()) {
      o.body += h.unparse();
    } else {
      o.body += "null";
    }
  }

  void entries(QPDFObjectHandle dict, EmbeddedObject& o, int depth, const char* skip) {
    for (auto& [key, item] : dict.ditems()) {
      if (skip && key == skip) continue;
      o.body += ' ';
      o.body += QPDFObjectHandle::newName(key).unparse();
      o.body += ' ';
      value(item, o, depth + 1);
    }
  }

  void copy(QPDFObjectHandle h) {
    EmbeddedObject o;
    if (h.isStream()) {
      o.is_stream = true;
      entries(h.getDict(), o, 0, "/Length");
      std::shared_ptr<Buffer> raw = h.getRawStreamData();
      o.data.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
    } else {
      value(h, o, 0);
    }
    objects.push_back(std::move(o));
  }
};

// The visible box: media box within crop box; the media box alone when
// they do not overlap.
QPDFObjectHandle::Rectangle visible_box(QPDFPageObjectHelper& page) {
  QPDFObjectHandle media = page.getMediaBox(false);
  QPDFObjectHandle crop = page.getCropBox(false);
  QPDFObjectHandle::Rectangle m{0, 0, 612, 792};
  if (media.isRectangle()) m = media.getArrayAsRectangle();
  if (!crop.isRectangle()) return m;
  QPDFObjectHandle::Rectangle c = crop.getArrayAsRectangle();
  QPDFObjectHandle::Rectangle r{std::fmax(m.llx, c.llx), std::fmax(m.lly, c.lly), std::fmin(m.urx, c.urx),
                                std::fmin(m.ury, c.ury)};
  if (!(r.urx > r.llx && r.ury > r.lly)) return m;
  return r;
}

void set_view(PageObjects& out, const QPDFObjectHandle::Rectangle& box, QPDFObjectHandle matrix) {
  // Without /Matrix the form is drawn untransformed (qpdf's default matrix
  // is all zeros, not the identity).
  QPDFObjectHandle::Matrix t(1, 0, 0, 1, 0, 0);
  if (matrix.isMatrix()) t = matrix.getArrayAsMatrix();
  const double xs[] = {box.llx, box.urx}, ys[] = {box.lly, box.ury};
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (double x : xs)
    for (double y : ys) {
      double px = t.a * x + t.c * y + t.e, py = t.b * x + t.d * y + t.f;
      x0 = std::fmin(x0, px), x1 = std::fmax(x1, px), y0 = std::fmin(y0, py), y1 = std::fmax(y1, py);
    }
  const double v[] = {x0, y0, x1, y1};
  for (int i = 0; i < 4; ++i) out.view[i] = std::isfinite(v[i]) ? static_cast<float>(v[i]) : 0.0f;
}

}  // namespace

PageObjects read_page_objects(const std::uint8_t* data, std::size_t size, std::uint64_t page_index) {
  PageObjects out;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("embedded.pdf", reinterpret_cast<const char*>(data), size);
    if (pdf.isEncrypted()) {
      out.error = "the PDF is encrypted";
      return out;
    }
    out.version = pdf.getPDFVersion();
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    out.page_count = pages.size();
    if (page_index >= pages.size()) return out;

    QPDFPageObjectHelper& page = pages[page_index];
    QPDFObjectHandle form = page.getFormXObjectForPage(true);
    QPDFObjectHandle::Rectangle box = visible_box(page);
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(box));
    set_view(out, box, form.getDict().getKey("/Matrix"));

    Copier copier;
    copier.local(form);
    while (!copier.queue.empty()) {
      if (copier.objects.size() >= kMaxObjects) {
        out.error = "the page uses too many objects";
        out.objects.clear();
        return out;
      }
      QPDFObjectHandle next = copier.queue.front();
      copier.queue.pop_front();
      copier.copy(next);
    }
    out.objects = std::move(copier.objects);
  } catch (const std::exception& e) {
    out.error = e.what();
    if (out.error.empty()) out.error = "the PDF could not be read";
    out.objects.clear();
  }
  return out;
}

}  // namespace orvel::pdf::qpdf_adapter
