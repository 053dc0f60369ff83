/*
 * Writes a tree of structure elements as PDF objects, together with the lookup trees that lead
 * back to them. A first pass gives each element an object number, so that parents and children can
 * refer to each other whatever the writing order. A second pass writes the elements and, on the
 * way, collects the owners of marked content and annotations, the identifiers and the role
 * mappings. The parent tree, the identifier tree and the root are written from those collections,
 * so they must come after the second pass.
 */
#include "structure_tree.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "orvel-pdf/tags/structure.h"

namespace orvel::pdf {

namespace {

// The type name as written, and the standard type it maps to when the
// version lacks it.
struct TypeName {
  std::string name;
  // Null means that the name is standard in the target version and needs no role map entry.
  const char* role = nullptr;
};

TypeName type_name(const StructureElement& e, PdfVersion version) {
  const bool v2 = version == PdfVersion::Pdf20;
  // Indexed by the value of StructureKind, so the order must follow that enum. The kinds with
  // their own case below do not read their entry.
  static constexpr const char* kNames[kStructureKindCount] = {
      "Part",  "Art",       "Sect",  "Div",     "BlockQuote", "Caption",  "TOC",     "TOCI",   "Index",
      "P",     "H",         "L",     "LI",      "Lbl",        "LBody",    "Table",   "TR",     "TH",
      "TD",    "THead",     "TBody", "TFoot",   "Span",       "Quote",    "Note",    "Reference",
      "BibEntry", "Code",   "Link",  "Annot",   "Figure",     "Formula",  "Form",    "NonStruct",
      "Span",  "P",         "Title", "Strong",  "Em",
  };
  switch (e.kind) {
    case StructureKind::Hn: {
      // A missing level and level 0 both become 1, so "H0" is never written.
      const std::uint16_t level = std::max<std::uint16_t>(e.attributes.heading_level.value_or(1), 1);
      TypeName t{"H" + std::to_string(level)};
      // Before PDF 2.0 the standard headings end at H6: level 8 is written as "H8" and mapped to
      // H6, while in PDF 2.0 it stands without a mapping.
      if (!v2 && level > 6) t.role = "H6";
      return t;
    }
    case StructureKind::Title: return {"Title", v2 ? nullptr : "P"};
    case StructureKind::Strong: return {"Strong", v2 ? nullptr : "Span"};
    case StructureKind::Emph: return {"Em", v2 ? nullptr : "Span"};
    default: return {kNames[static_cast<std::size_t>(e.kind)]};
  }
}

void write_rgb(Obj o, const std::array<std::uint8_t, 3>& c) {
  Array a = o.array();
  // Scales 0..255 to the 0..1 range of PDF colours, so 51 becomes 0.2.
  for (std::uint8_t b : c) a.real(static_cast<float>(b) / 255.0f);
}

const char* list_numbering_name(ListNumbering n) {
  switch (n) {
    case ListNumbering::None: return "None";
    case ListNumbering::Circle: return "Circle";
    case ListNumbering::Decimal: return "Decimal";
  }
  return "None";
}

// Must name the same attributes that write_layout writes. One missing here would be dropped
// whenever it is the element's only layout attribute.
bool has_layout(const StructureAttributes& a) {
  return a.placement_block || a.bbox || a.text || a.table_border_color || a.table_border_thickness ||
         (a.cell && (a.cell->background || a.cell->border));
}

// One value when the four sides agree, else before, after, start, end:
// top, bottom, left, right.
// Each attribute compares only the part it writes: four solid sides are
// one /Solid even when their colours differ.
template <class Part, class F>
void write_sides(Dict& d, std::string_view key, const std::array<CellBorderSide, 4>& sides, Part&& part, F&& value) {
  // The indices show how the sides are stored: left 0, top 1, right 2, bottom 3. Writing them as
  // 1, 3, 0, 2 gives the before, after, start, end order of the Layout attributes.
  static constexpr int kOrder[] = {1, 3, 0, 2};
  const bool same =
      std::all_of(sides.begin(), sides.end(), [&](const CellBorderSide& s) { return part(s) == part(sides[0]); });
  // Any side can stand for all four here, as they agree in the part being written.
  if (same) {
    value(d.key(key), sides[0]);
    return;
  }
  Array a = d.key(key).array();
  for (int side : kOrder) value(a.push(), sides[static_cast<std::size_t>(side)]);
}

void write_layout(Obj o, const StructureAttributes& a, const std::vector<StructurePage>& pages) {
  Dict d = o.dict();
  d.name("O", "Layout");
  if (a.placement_block) d.name("Placement", "Block");
  // A box on a page that was not written has no height to flip against and is left out.
  if (a.bbox && a.bbox->page < pages.size()) {
    const float h = pages[a.bbox->page].height;
    const Rect& r = a.bbox->rect;
    // The rectangle's y runs down from the top of the page and PDF's runs up from the bottom, so
    // y1 gives the lower edge. With height 800, y0 = 100 and y1 = 150, the box spans 650 to 700.
    d.key("BBox").array().real(r.x0).real(h - r.y1).real(r.x1).real(h - r.y0);
  }
  if (a.text) {
    const TextAttributes& t = *a.text;
    if (t.background) write_rgb(d.key("BackgroundColor"), *t.background);
    if (t.baseline_shift) d.key("BaselineShift").real(*t.baseline_shift);
    if (t.size) d.key("LineHeight").real(*t.size);
    if (t.decoration) {
      // The order must match the decoration kind's enum, whose value is the index.
      static constexpr const char* kTypes[] = {"Underline", "Overline", "LineThrough"};
      d.name("TextDecorationType", kTypes[static_cast<int>(t.decoration->kind)]);
      if (t.decoration->color) write_rgb(d.key("TextDecorationColor"), *t.decoration->color);
      if (t.decoration->thickness) d.key("TextDecorationThickness").real(*t.decoration->thickness);
    }
  }
  if (a.table_border_color) write_rgb(d.key("BorderColor"), *a.table_border_color);
  if (a.table_border_thickness) d.key("BorderThickness").real(*a.table_border_thickness);
  if (a.cell) {
    const TableCellAttributes& c = *a.cell;
    if (c.background) write_rgb(d.key("BackgroundColor"), *c.background);
    if (c.border) {
      const auto& sides = *c.border;
      // The three selectors decide which sides count as equal, each looking only at what its
      // attribute writes. Sides that differ in thickness alone give one BorderStyle but four
      // BorderThickness values.
      auto style = [](const CellBorderSide& s) { return std::pair{s.stroked, s.dashed}; };
      auto thickness = [](const CellBorderSide& s) { return s.thickness; };
      auto color = [](const CellBorderSide& s) { return s.color; };
      write_sides(d, "BorderStyle", sides, style, [](Obj o, const CellBorderSide& s) {
        o.name(!s.stroked ? "None" : s.dashed ? "Dashed" : "Solid");
      });
      // Without a thickness on any side the attribute is omitted. With one on some sides only, the
      // array form is used and the others get 0.
      if (std::any_of(sides.begin(), sides.end(), [](const CellBorderSide& s) { return s.thickness.has_value(); })) {
        write_sides(d, "BorderThickness", sides, thickness,
                    [](Obj o, const CellBorderSide& s) { o.real(s.thickness.value_or(0.0f)); });
      }
      // Follows the same rule as the thickness, but a side without a colour holds its place in the
      // array with null.
      if (std::any_of(sides.begin(), sides.end(), [](const CellBorderSide& s) { return s.color.has_value(); })) {
        write_sides(d, "BorderColor", sides, color, [](Obj o, const CellBorderSide& s) {
          if (s.color) {
            write_rgb(std::move(o), *s.color);
          } else {
            o.null();
          }
        });
      }
    }
  }
}

void write_table_attributes(Obj o, const StructureAttributes& a) {
  Dict d = o.dict();
  d.name("O", "Table");
  if (a.table_summary) d.key("Summary").text(*a.table_summary);
  if (!a.cell) return;
  const TableCellAttributes& c = *a.cell;
  if (c.scope) {
    // The order must match the scope enum, whose value is the index.
    static constexpr const char* kScopes[] = {"Row", "Column", "Both"};
    d.name("Scope", kScopes[static_cast<int>(*c.scope)]);
  }
  if (!c.headers.empty()) {
    Array h = d.key("Headers").array();
    // These strings refer to header cells by the identifiers that write_structure_tree writes as
    // /ID, so both must use the same bytes.
    for (const std::string& id : c.headers) h.push().string(id);
  }
  // A span of 1 is the default and is not written; the table test in write_attributes uses the
  // same limit.
  if (c.row_span > 1) d.integer("RowSpan", c.row_span);
  if (c.col_span > 1) d.integer("ColSpan", c.col_span);
}

void write_attributes(Dict& d, const StructureAttributes& a, const std::vector<StructurePage>& pages) {
  const bool layout = has_layout(a);
  const bool list = a.list_numbering.has_value();
  // Mirrors the conditions in write_table_attributes, so that no Table dictionary is written with
  // nothing but its owner.
  const bool table = a.table_summary || (a.cell && (a.cell->scope || !a.cell->headers.empty() ||
                                                    a.cell->row_span > 1 || a.cell->col_span > 1));
  const int owners = int{layout} + int{list} + int{table};
  if (owners == 0) return;
  // Calls next once for each owner present. With one owner that call writes the key /A itself, so
  // it must not happen twice; with several, each call adds an array entry.
  auto each = [&](auto&& next) {
    if (layout) write_layout(next(), a, pages);
    if (list) {
      Dict l = next().dict();
      l.name("O", "List").name("ListNumbering", list_numbering_name(*a.list_numbering));
    }
    if (table) write_table_attributes(next(), a);
  };
  if (owners == 1) {
    each([&] { return d.key("A"); });
    return;
  }
  Array arr = d.key("A").array();
  each([&] { return arr.push(); });
}

// The page of an element's first marked content or annotation.
std::optional<std::uint32_t> first_page(const StructureElement& e) {
  // Looks at direct children only: an element that holds nothing but other elements has no page,
  // and its /Pg is left out.
  for (const StructureChild& c : e.children) {
    if (c.is_content()) return c.content_id().page;
    if (c.is_annotation()) return c.annotation_ref().page;
  }
  return std::nullopt;
}

// Points into the caller's tree, which must stay unmoved until the elements are written.
struct Placed {
  const StructureElement* element;
  Ref self;
  Ref parent;
};

}  // namespace

Ref write_structure_tree(Objects& objects, const std::vector<StructureChild>& top,
                         const std::vector<StructurePage>& pages, PdfVersion version) {
  // Allocated before the elements because the top ones name it as their parent, though its
  // dictionary is written last.
  const Ref root = objects.alloc();

  // Every element gets its object first, in preorder, with an explicit
  // stack: a deep outline nests thousands of levels.
  std::vector<Placed> placed;
  // Keyed by address, so two elements with equal contents still have their own objects.
  std::unordered_map<const StructureElement*, Ref> refs;
  std::vector<std::pair<const StructureChild*, Ref>> stack;
  // Pushed in reverse so that the first child is popped first: for A and B the stack holds B, A,
  // and A's whole subtree is numbered before B.
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(&*it, root);
  while (!stack.empty()) {
    auto [child, parent] = stack.back();
    stack.pop_back();
    // Content and annotations have no object of their own; they are written inside their parent's
    // /K. At the top level, where there is no such parent, they are skipped.
    if (child->is_content() || child->is_annotation()) continue;
    const StructureElement& e = child->as_element();
    const Ref self = objects.alloc();
    refs.emplace(&e, self);
    placed.push_back({&e, self, parent});
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) stack.emplace_back(&*it, self);
  }

  // One slot for each marked-content id of each page; a slot stays empty when no element claims
  // the id.
  std::vector<std::vector<std::optional<Ref>>> by_mcid(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) by_mcid[i].resize(pages[i].mcids);
  // Ordered maps, because number and name trees need their keys sorted.
  std::map<std::int64_t, Ref> by_annotation;
  std::map<std::string, Ref> ids;
  std::map<std::string, const char*> roles;

  for (const Placed& p : placed) {
    const StructureElement& e = *p.element;
    const StructureAttributes& a = e.attributes;
    Dict d = objects.object(p.self).dict();
    d.name("Type", "StructElem");
    TypeName type = type_name(e, version);
    if (type.role) roles.emplace(type.name, type.role);
    d.name("S", type.name);
    d.ref("P", p.parent);
    const std::optional<std::uint32_t> pg = first_page(e);
    if (pg && *pg < pages.size()) d.ref("Pg", pages[*pg].page);
    if (a.id) {
      d.key("ID").string(*a.id);
      // With a repeated identifier the first element in preorder keeps the entry in the tree.
      ids.emplace(*a.id, p.self);
    }
    if (e.kind == StructureKind::Hn && !a.title.empty()) d.key("T").text(a.title);
    if (a.lang) d.key("Lang").text(*a.lang);
    if (a.alt) d.key("Alt").text(*a.alt);
    write_attributes(d, a, pages);
    Array k = d.key("K").array();
    for (const StructureChild& c : e.children) {
      if (c.is_content()) {
        const ContentId id = c.content_id();
        // An id outside the written pages gets neither a /K entry nor an owner.
        if (id.page >= pages.size() || id.mcid >= by_mcid[id.page].size()) continue;
        by_mcid[id.page][id.mcid] = p.self;
        // A bare number is read against the element's /Pg. If an element has content on pages 3
        // and 4, in that order, its ids on page 3 are plain integers and those on page 4 need an
        // MCR dictionary naming their page.
        if (pg && id.page == *pg) {
          k.integer(id.mcid);
        } else {
          Dict mcr = k.push().dict();
          mcr.name("Type", "MCR").ref("Pg", pages[id.page].page).integer("MCID", id.mcid);
        }
      } else if (c.is_annotation()) {
        const AnnotationRef ar = c.annotation_ref();
        if (ar.page >= pages.size() || ar.index >= pages[ar.page].annotations.size()) continue;
        const auto& [annot, key] = pages[ar.page].annotations[ar.index];
        // Only annotations with a /StructParent key can be looked up from the page, so the others
        // are left out of the parent tree.
        if (key) by_annotation.emplace(*key, p.self);
        Dict objr = k.push().dict();
        objr.name("Type", "OBJR").ref("Pg", pages[ar.page].page).ref("Obj", annot);
      } else {
        // The first pass visited the same children, so the lookup finds each element.
        k.ref(refs.at(&c.as_element()));
      }
    }
  }

  const Ref parent_tree = objects.alloc();
  // Pages take the keys 0 to size - 1, so the next free key is at least the page count.
  std::int64_t next_key = static_cast<std::int64_t>(pages.size());
  {
    Dict d = objects.object(parent_tree).dict();
    Array nums = d.key("Nums").array();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      nums.integer(static_cast<std::int64_t>(i));
      Array owners = nums.push().array();
      for (const std::optional<Ref>& r : by_mcid[i]) {
        if (r) {
          owners.ref(*r);
        } else {
          // The array is indexed by marked-content id, so an unclaimed id needs a null to keep
          // later owners in position.
          owners.push().null();
        }
      }
    }
    for (const auto& [key, r] : by_annotation) {
      nums.integer(key);
      // An annotation key leads straight to one element, unlike a page key, which leads to an
      // array. With 3 pages and annotation keys 3 and 4, next_key ends at 5.
      nums.ref(r);
      next_key = std::max(next_key, key + 1);
    }
  }
  std::optional<Ref> id_tree;
  if (!ids.empty()) {
    id_tree = objects.alloc();
    Dict d = objects.object(*id_tree).dict();
    Array names = d.key("Names").array();
    for (const auto& [id, r] : ids) {
      names.push().string(id);
      names.ref(r);
    }
  }

  Dict d = objects.object(root).dict();
  d.name("Type", "StructTreeRoot");
  {
    Array k = d.key("K").array();
    for (const StructureChild& c : top)
      if (!c.is_content() && !c.is_annotation()) k.ref(refs.at(&c.as_element()));
  }
  d.ref("ParentTree", parent_tree);
  d.integer("ParentTreeNextKey", next_key);
  if (id_tree) d.ref("IDTree", *id_tree);
  if (!roles.empty()) {
    Dict rm = d.key("RoleMap").dict();
    for (const auto& [name, role] : roles) rm.name(name, role);
  }
  return root;
}

}  // namespace orvel::pdf
