// Random tagged pages through the whole tagged export: the build pass, the
// drawing that replays it (pictures as marked content, link areas, shapes
// as artifacts, logical children, table and grid cells) and the finishing
// into the structure tree (tables and grids included). Whatever the input, the export either fails with documented
// errors only, or writes a file in which every marked-content id of every
// page is referenced exactly once by the structure tree and the page's
// parent-tree entry names that element, every tagged link annotation is
// referenced by one OBJR and its parent-tree entry names that element,
// and no marked content inside an artifact carries an id. An invariant
// stop is a fault.
//
// qpdf's C interface: its C++ headers do not build with clang 14 in C++20.
#include <qpdf/qpdf-c.h>
#include <qpdf/qpdflogger-c.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/image/raster.h"
#include "orvel-pdf/document_to_pdf.h"
#include "grid_parts.h"
#include "tag_frames.h"

namespace {

using namespace orvel::pdf;
namespace lib = orvel::library;
using lib::Value;

// The abort is what makes libFuzzer report the input as a crash and save it, so a broken rule has
// to end here and not in a return value.
[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "structure fuzz: %s\n", what.c_str());
  std::abort();
}

Value body() { return lib::text_element_content("x"); }

// Works for element types whose body sits directly in `body.v`; a footnote keeps its own one level
// deeper and is built by hand in `element`.
template <class E>
Value with_body(E e) {
  e.body.v = body();
  return lib::make_content(std::move(e));
}

// The low four bits of `which` pick the kind and the high bits vary it, so 0x07 is a heading with
// text and 0x87 the same heading with an empty body. Kind 15 is split by the top bit: 0x8F makes a
// table or grid part, 0x0F falls through to the plain label marker. `next_slot` belongs to the
// caller and carries on from one part to the next.
Value element(std::uint8_t which, std::uint32_t& next_slot) {
  if (which % 16 == 15 && (which & 0x80)) return fuzz::grid_part(which, next_slot);
  switch (which % 16) {
    case 0: return with_body(lib::ParElem{});
    case 1: return with_body(lib::StrongElem{});
    case 2: return with_body(lib::EmphElem{});
    case 3: return lib::artifact_content(std::nullopt, body());
    case 4: return lib::make_content(lib::ListElem{});
    case 5: return lib::pdf_marker_list_item_label(body());
    case 6: return lib::pdf_marker_list_item_body(body());
    case 7: {
      lib::HeadingElem h;
      h.body.v = which & 0x80 ? lib::empty_content() : body();
      return lib::make_content(std::move(h));
    }
    case 8: {
      lib::PlaceElem p;
      p.float_ = true;
      p.body.v = body();
      return lib::make_content(std::move(p));
    }
    case 9: return lib::make_content(lib::HideElem{});
    case 10:
    case 11: {
      lib::LinkMarker m;
      m.body.v = body();
      // Bit 0x40 adds the alternative text: 0x4A is a link with one, 0x0A a link without. Pictures
      // below use the same bit.
      if (which & 0x40) m.alt = lib::Str("a link");
      return lib::make_content(std::move(m));
    }
    case 12:
    case 13: {
      lib::ImageElem image;
      if (which & 0x40) image.alt = lib::OptionalStr{lib::Str("a picture")};
      return lib::make_content(std::move(image));
    }
    case 14: {
      lib::FootnoteElem f;
      f.body.content.v = body();
      return lib::make_content(std::move(f));
    }
    default: return lib::pdf_marker_label(body());
  }
}

lib::Rc<lib::Image> picture(bool alt) {
  // Decoded on the first call and shared by later pictures and later runs in the process; nothing
  // in it depends on the fuzz input, so replay stays exact.
  static const lib::Rc<lib::RasterImage> raster = [] {
    auto bytes = orvel::utils::make_rc<lib::StrBytes>(lib::Str(std::string("\xff\x20\x20", 3)));
    lib::PixelFormat pixels;
    pixels.width = 1;
    pixels.height = 1;
    auto r = lib::decode_raster_cached(bytes, lib::RasterFormat::of(pixels), {});
    if (!r) fault("the one-pixel picture does not decode");
    return std::move(r).value();
  }();
  auto image = orvel::utils::make_rc<lib::Image>();
  image->raster = raster;
  if (alt) image->alt = lib::Str("set by a rule");
  return image;
}

// The tag frames with drawn content between the tags.
struct Pages : fuzz::TagFrames {
  Pages() : TagFrames(lib::Size{1270, 1270}, 0x5a) {}

  // `which` picks both the kind (modulo 3) and y, `bits` gives x and the picture's variants. With
  // `which` 4 and `bits` 7 a link lands at x 70, y 40. Offsets stop at 490 and the widest item is
  // 254, so everything starts and ends inside the 1270 page.
  void content(std::uint8_t which, std::uint8_t bits) {
    const double x = bits % 50 * 10.0, y = which % 50 * 10.0;
    switch (which % 3) {
      case 0: {
        auto item = orvel::utils::make_rc<lib::ImageItem>();
        item->image = picture(bits & 1);
        // Every fourth value of `bits` gives a picture of no width. Those values are even, so such
        // a picture comes without alternative text.
        item->size = {bits % 4 == 0 ? 0.0 : 127.0, 127.0};
        push(lib::FrameItem::image(std::move(item)), x, y);
        break;
      }
      case 1: {
        auto link = orvel::utils::make_rc<lib::LinkItem>();
        link->dest.kind = lib::Destination::Kind::Url;
        link->dest.url = lib::Str("https://example.org");
        link->area = {254, 127};
        push(lib::FrameItem::link(std::move(link)), x, y);
        break;
      }
      default: {
        auto s = orvel::utils::make_rc<lib::Shape>();
        s->geometry.kind = lib::Geometry::Kind::Rect;
        s->geometry.rect = {127, 127};
        lib::Color c;
        s->fill = lib::Paint(c);
        push(lib::FrameItem::shape(std::move(s)), x, y);
        break;
      }
    }
  }
};

bool documented(std::string_view message) {
  constexpr std::string_view kKnown[] = {
      "PDF/UA-1 error: ",
      "invalid document structure, this element's PDF tag would be split up",
      "internal error: tags weren't properly closed",
      "internal error: parent group",
      "internal error: expected link ancestor in logical tree",
      // A cell whose tags open twice; layout tags only a cell's first frame.
      "internal error: a table cell placed twice",
      "internal error: a grid cell placed twice",
  };
  // A prefix match: whatever follows the listed words, such as details of the element, is
  // accepted. A message shorter than an entry cannot match it.
  for (std::string_view k : kKnown)
    if (message.substr(0, k.size()) == k) return true;
  return false;
}

// The file's wiring, read back with qpdf.
class Wiring {
 public:
  // qpdf reads from the caller's buffer without copying it, so `bytes` must outlive this object.
  explicit Wiring(const std::string& bytes) : q_(qpdf_init()) {
    qpdf_silence_errors(q_);
    quiet_ = qpdflogger_create();
    qpdflogger_set_info(quiet_, qpdf_log_dest_discard, nullptr, nullptr);
    qpdflogger_set_warn(quiet_, qpdf_log_dest_discard, nullptr, nullptr);
    qpdflogger_set_error(quiet_, qpdf_log_dest_discard, nullptr, nullptr);
    qpdf_set_logger(q_, quiet_);
    // A warning is not QPDF_SUCCESS either, so a file that qpdf reads only after complaining stops
    // here too.
    if (qpdf_read_memory(q_, "structure.pdf", bytes.data(), bytes.size(), nullptr) != QPDF_SUCCESS)
      fault("qpdf cannot read the file");
  }
  ~Wiring() {
    qpdflogger_cleanup(&quiet_);
    qpdf_cleanup(&q_);
  }

  // Both trees are read into the maps before any page is looked at, because `check_page` compares
  // a page against them. With no structure tree the maps stay empty, and the first id found on a
  // page then fails its owner lookup.
  void check() {
    const qpdf_oh root = qpdf_get_root(q_);
    const qpdf_oh tree = qpdf_oh_get_key(q_, root, "/StructTreeRoot");
    // A document without tagged content may have no tree; its pages then
    // must carry no ids either.
    if (qpdf_oh_is_dictionary(q_, tree)) {
      read_parent_tree(qpdf_oh_get_key(q_, tree, "/ParentTree"));
      read_tree(tree);
    }
    const int pages = qpdf_get_num_pages(q_);
    for (int i = 0; i < pages; ++i) check_page(qpdf_get_page_n(q_, static_cast<std::size_t>(i)), i);
    // Catches an annotation named by two or more OBJRs; one named by none has no entry here and is
    // caught in `check_page`.
    for (const auto& [annot, owners] : annotation_owners_)
      if (owners.size() != 1) fault("an annotation referenced " + std::to_string(owners.size()) + " times");
  }

 private:
  int int_of(qpdf_oh oh) { return qpdf_oh_get_int_value_as_int(q_, oh); }
  // The object number, which is 0 for a direct object. The maps use it as identity, so whatever is
  // compared through it has to be an indirect object.
  int id_of(qpdf_oh oh) { return qpdf_oh_get_object_id(q_, oh); }

  // Flattens the number tree into `parents_`, walking it with a list instead of recursion. A node
  // holds /Nums or /Kids, and the missing one counts as an array of no items.
  void read_parent_tree(qpdf_oh node) {
    std::vector<qpdf_oh> todo{node};
    while (!todo.empty()) {
      const qpdf_oh n = todo.back();
      todo.pop_back();
      const qpdf_oh nums = qpdf_oh_get_key(q_, n, "/Nums");
      // Keys and values alternate: [0 A 1 B] gives key 0 the value A and key 1 the value B.
      for (int i = 0; i + 1 < qpdf_oh_get_array_n_items(q_, nums); i += 2)
        parents_[int_of(qpdf_oh_get_array_item(q_, nums, i))] = qpdf_oh_get_array_item(q_, nums, i + 1);
      const qpdf_oh kids = qpdf_oh_get_key(q_, n, "/Kids");
      for (int i = 0; i < qpdf_oh_get_array_n_items(q_, kids); ++i) todo.push_back(qpdf_oh_get_array_item(q_, kids, i));
    }
  }

  // Who references each (page object, id) and each annotation.
  void read_tree(qpdf_oh tree) {
    std::vector<qpdf_oh> todo{tree};
    while (!todo.empty()) {
      const qpdf_oh elem = todo.back();
      todo.pop_back();
      const bool is_root = qpdf_oh_is_name_and_equals(q_, qpdf_oh_get_key(q_, elem, "/Type"), "/StructTreeRoot");
      // Integer kids rely on the element's /Pg for their page. Without one they are filed under 0,
      // which is no page's object number, so the page carrying the id finds no owner for it.
      const int page = qpdf_oh_has_key(q_, elem, "/Pg") ? id_of(qpdf_oh_get_key(q_, elem, "/Pg")) : 0;
      qpdf_oh kids = qpdf_oh_get_key(q_, elem, "/K");
      std::vector<qpdf_oh> list;
      // /K may be one kid or an array of kids; both become a list here so that the loop below has
      // one shape to handle.
      if (qpdf_oh_is_array(q_, kids)) {
        for (int i = 0; i < qpdf_oh_get_array_n_items(q_, kids); ++i) list.push_back(qpdf_oh_get_array_item(q_, kids, i));
      } else if (!qpdf_oh_is_null(q_, kids)) {
        list.push_back(kids);
      }
      for (qpdf_oh kid : list) {
        if (qpdf_oh_is_integer(q_, kid)) {
          if (is_root) fault("marked content directly below the root");
          content_owners_[{page, int_of(kid)}].push_back(id_of(elem));
          continue;
        }
        const qpdf_oh type = qpdf_oh_get_key(q_, kid, "/Type");
        if (qpdf_oh_is_name_and_equals(q_, type, "/MCR")) {
          // A marked-content reference names its own page, so the element's /Pg is not used for
          // it.
          content_owners_[{id_of(qpdf_oh_get_key(q_, kid, "/Pg")), int_of(qpdf_oh_get_key(q_, kid, "/MCID"))}]
              .push_back(id_of(elem));
        } else if (qpdf_oh_is_name_and_equals(q_, type, "/OBJR")) {
          annotation_owners_[id_of(qpdf_oh_get_key(q_, kid, "/Obj"))].push_back(id_of(elem));
        } else {
          // Owners are recorded by object number, and a direct element would share the number 0
          // with every other direct one.
          if (id_of(kid) == 0) fault("a structure element that is not an indirect object");
          todo.push_back(kid);
        }
      }
    }
  }

  // The page's marked content: ids in stream order, none inside an artifact.
  std::vector<int> page_ids(qpdf_oh page, int index) {
    if (!qpdf_oh_has_key(q_, page, "/Contents")) return {};
    unsigned char* buf = nullptr;
    std::size_t len = 0;
    // Tests the error bit alone, so mere warnings pass, unlike in the constructor.
    if (qpdf_oh_get_page_content_data(q_, page, &buf, &len) & QPDF_ERRORS) fault("unreadable page content");
    const std::string content(reinterpret_cast<const char*>(buf), len);
    // qpdf allocated the buffer and leaves freeing it to the caller; `content` is already a copy.
    std::free(buf);
    std::vector<int> ids;
    std::vector<bool> marks;  // open marks, true for artifacts
    std::size_t at = 0;
    while (at < content.size()) {
      std::size_t end = content.find('\n', at);
      if (end == std::string::npos) end = content.size();
      const std::string_view line(content.data() + at, end - at);
      at = end + 1;
      const bool opens = line.ends_with("BDC") || line.ends_with("BMC");
      if (opens) {
        const bool artifact = line.starts_with("/Artifact");
        // Looks at all open marks, not just the innermost: a span with an id inside another span
        // inside an artifact is still a fault.
        const bool inside = artifact || std::count(marks.begin(), marks.end(), true) > 0;
        if (const std::size_t m = line.find("/MCID "); m != std::string_view::npos) {
          if (inside) fault("page " + std::to_string(index + 1) + ": an artifact carries an id");
          // Skips the six characters of "/MCID " and lets atoi stop at the first character that is
          // not a digit, so "/MCID 12>> BDC" yields 12.
          ids.push_back(std::atoi(std::string(line.substr(m + 6)).c_str()));
        }
        marks.push_back(artifact);
      } else if (line == "EMC") {
        if (marks.empty()) fault("an end of marked content without a start");
        marks.pop_back();
      }
    }
    if (!marks.empty()) fault("marked content left open at the page's end");
    return ids;
  }

  // Checks both directions: each id on the page has one owner and a matching parent-tree entry,
  // and each id the tree files under this page is really drawn there.
  void check_page(qpdf_oh page, int index) {
    const int page_id = id_of(page);
    const std::vector<int> ids = page_ids(page, index);
    const std::string where = "page " + std::to_string(index + 1) + ": ";
    std::set<int> seen;
    for (int mcid : ids) {
      if (!seen.insert(mcid).second) fault(where + "an id used twice");
      const auto owners = content_owners_.find({page_id, mcid});
      if (owners == content_owners_.end() || owners->second.size() != 1)
        fault(where + "id " + std::to_string(mcid) + " not referenced exactly once");
      const qpdf_oh key = qpdf_oh_get_key(q_, page, "/StructParents");
      if (!qpdf_oh_is_integer(q_, key)) fault(where + "marked content without /StructParents");
      const auto entry = parents_.find(int_of(key));
      // A page's parent-tree entry is an array indexed by id: with /StructParents 0 and id 2, item
      // 2 of entry 0 must be the owning element. The length is tested first so that a short array
      // is a fault and not a read past its end.
      if (entry == parents_.end() || mcid >= qpdf_oh_get_array_n_items(q_, entry->second) ||
          id_of(qpdf_oh_get_array_item(q_, entry->second, mcid)) != owners->second.front())
        fault(where + "the parent tree misses id " + std::to_string(mcid));
    }
    for (const auto& [key, owners] : content_owners_)
      if (key.first == page_id && !seen.count(key.second)) fault(where + "the tree names an id the page lacks");
    const qpdf_oh annots = qpdf_oh_get_key(q_, page, "/Annots");
    for (int i = 0; i < qpdf_oh_get_array_n_items(q_, annots); ++i) {
      const qpdf_oh a = qpdf_oh_get_array_item(q_, annots, i);
      const auto owners = annotation_owners_.find(id_of(a));
      // Unlike a page's /StructParents, this key leads straight to the one owning element, with no
      // array between.
      const qpdf_oh sp = qpdf_oh_get_key(q_, a, "/StructParent");
      if (!qpdf_oh_is_integer(q_, sp)) {
        // Links inside artifacts stay out of the tree.
        if (owners != annotation_owners_.end()) fault(where + "an OBJR names an annotation without /StructParent");
        continue;
      }
      if (owners == annotation_owners_.end()) fault(where + "a tagged annotation no OBJR names");
      const auto entry = parents_.find(int_of(sp));
      if (entry == parents_.end() || id_of(entry->second) != owners->second.front())
        fault(where + "the parent tree misses an annotation");
    }
  }

  qpdf_data q_;
  qpdflogger_handle quiet_;
  // From parent-tree key to its value: an array of elements for a page, a single element for an
  // annotation.
  std::map<int, qpdf_oh> parents_;
  // From page object number and marked-content id to the object numbers of the elements naming it.
  // Repeats are kept, since the length of the list is what shows a double reference.
  std::map<std::pair<int, int>, std::vector<int>> content_owners_;
  std::map<int, std::vector<int>> annotation_owners_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  PdfExportOptions options;
  options.tagged = true;
  const std::uint8_t flags = in.byte();
  options.standards.ua1 = flags & 1;
  Pages p;
  std::uint32_t next_slot = 0;
  // Bounds the work of one run. The `break_page` after the loop adds one more page, so a document
  // has at most nine.
  while (in.more() && p.elements.size() < 300 && p.done.size() < 8) {
    // Separate declarators are evaluated left to right, which fixes which byte is which; as
    // arguments of one call their order would be open. Past the end of the input the missing bytes
    // read as 0.
    const std::uint8_t op = in.byte(), arg = in.byte(), bits = in.byte();
    switch (op % 10) {
      case 0:
      case 1:
      // The element is built before `start` decides whether to use it: when `bits` is a multiple
      // of 11, 0 included, and an element exists already, an earlier one is opened again instead.
      case 2: p.start(element(arg, next_slot), bits); break;
      case 3:
      case 4: p.end(arg, bits); break;
      case 5:
      case 6: p.content(arg, bits); break;
      case 7: p.open_child(arg, bits); break;
      case 8: p.close_group(bits & 1); break;
      case 9: p.break_page(bits & 1); break;
    }
  }
  // Closes the groups still open and keeps the last page, so even an empty input exports one page.
  p.break_page(true);

  ExportDocument doc;
  // PDF/UA-1 wants a title; without one every such run ends at the writer.
  if (options.standards.ua1) doc.info.title = "Structure";
  for (lib::Frame& frame : p.done) {
    ExportPage page;
    page.width = page.height = 1270;
    page.frame = std::move(frame);
    doc.pages.push_back(std::move(page));
  }
  auto result = document_to_pdf(doc, options, 1);
  if (!result.ok()) {
    // Without this test an empty error list would slip through the loop below, which checks every
    // diagnostic and not just the first.
    if (result.error().empty()) fault("a failure without diagnostics");
    for (const lib::Diagnostic& d : result.error())
      if (!documented(d.message.view())) fault("an undocumented error: " + std::string(d.message.view()));
    return 0;
  }
  Wiring(result.value()).check();
  return 0;
}
