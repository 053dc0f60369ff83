// Closing groups into lists, text attributes of drawn runs, and the
// structure tree made from hand-built tag trees: heading checks, spans
// inside Strong and Em, languages written where they differ, and groups
// that yield no element.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "orvel-library/foundations/content.h"
#include "orvel-library/model/outline_entry.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/tags/structure_build.h"
#include "orvel-pdf/tags/tag_drawing.h"

using namespace orvel::pdf;
namespace lib = orvel::library;

namespace {

// A tag tree built by hand, so that a test can set up groups without laying out a document. Groups
// refer to each other and to their contexts by the index that a push into the builder's stores
// returns, and the helpers below wire those indices up.
struct Tree {
  // The tree's own language is English, which is why a group marked "en" prints without a language
  // while one marked "de" prints with it.
  explicit Tree(bool ua1 = false) : options(make_options(ua1)), state(TagTreeBuilder(options, tag_lang_of("en", {}))) {}

  static PdfExportOptions make_options(bool ua1) {
    PdfExportOptions o;
    o.standards.ua1 = ua1;
    return o;
  }

  // Pushes a group that knows its parent but is not yet among the parent's children. Use it for
  // groups the test passes to close_group or to a table or grid insert, since those do the
  // placing; child is for groups that skip that step.
  TagGroupId add(TagGroupKind kind, TagGroupId parent, TagPayload payload = {}, lib::SpanBits span = 7) {
    TagGroup g;
    g.kind = kind;
    g.payload = std::move(payload);
    g.parent = parent;
    g.span = span;
    // Only paragraphs vanish when nothing is left in them; other kinds added here do not ask for
    // that.
    g.omit_when_empty = kind == TagGroupKind::Paragraph;
    return state.tree.groups.push(std::move(g));
  }
  // A group attached to its parent at once, as closing it would.
  TagGroupId child(TagGroupKind kind, TagGroupId parent, TagPayload payload = {}) {
    TagGroupId id = add(kind, parent, std::move(payload));
    state.tree.groups.get(parent).children.push_back(TagChild::of_group(id));
    return id;
  }
  // The kind and heading level live in the builder's tags store, and the group's payload carries
  // just the index.
  TagGroupId prepared(TagGroupId parent, StructureKind kind, std::optional<std::uint16_t> level = {}) {
    TagPayload p;
    PreparedTag tag;
    tag.kind = kind;
    tag.heading_level = level;
    p.context = state.tree.tags.push(std::move(tag));
    return child(TagGroupKind::PreparedTag, parent, std::move(p));
  }
  // Content ids sit on page 0 and count up in call order, so the numbers in an expected string
  // tell which call drew what: the first content call of a tree prints as 0, the next as 1.
  void content(TagGroupId group) {
    state.tree.groups.get(group).children.push_back(TagChild::of_content({0, next_mcid++}));
  }
  // The numbering kind travels in the payload's byte and the context is an empty list entry, which
  // gets its items as labels and bodies close.
  TagGroupId list() {
    TagPayload p;
    p.byte = static_cast<std::uint8_t>(ListNumbering::Circle);
    p.context = state.tree.lists.push({});
    return child(TagGroupKind::List, kRootGroup, std::move(p));
  }

  // Must stay declared before state: members are initialised in declaration order, and the builder
  // inside state is made from these options.
  PdfExportOptions options;
  TagState state;
  // A test that writes content ids by hand has to move this past them, or content would give out
  // the same ids again.
  std::uint32_t next_mcid = 0;
};

// Takes the tag between the brackets of a kind's text. For "list item (LI)", 14 characters with
// the bracket at 10, it takes 2 characters from 11, giving "LI". The text must end in its closing
// bracket.
std::string short_name(StructureKind k) {
  std::string_view text = structure_kind_text(k);
  auto open = text.find('(');
  return std::string(text.substr(open + 1, text.size() - open - 2));
}

// Prints a tree on one line so that a test can compare it whole. After the tag come, where set,
// the language, [deco], #id, the header ids a cell refers to, a column span above 1 and the
// children in round brackets. Content prints as its bare id without the page, so a wrong page
// would not show.
std::string print(const std::vector<StructureChild>& children) {
  std::string out;
  for (const StructureChild& c : children) {
    if (!out.empty()) out += ",";
    if (c.is_content()) {
      out += std::to_string(c.content_id().mcid);
      continue;
    }
    const StructureElement& e = c.as_element();
    out += short_name(e.kind);
    if (e.attributes.lang) out += "[" + *e.attributes.lang + "]";
    if (e.attributes.text && e.attributes.text->decoration) out += "[deco]";
    if (e.attributes.id) out += "#" + *e.attributes.id;
    if (e.attributes.cell) {
      const TableCellAttributes& c = *e.attributes.cell;
      // Comparing addresses finds the first header, which opens the bracket; later ones get a
      // space. This needs h to be a reference into the vector, as a copy would never match.
      for (const std::string& h : c.headers) out += (&h == &c.headers.front() ? "[" : " ") + h;
      if (!c.headers.empty()) out += "]";
      if (c.col_span > 1) out += "{cs" + std::to_string(c.col_span) + "}";
    }
    if (!e.children.empty()) out += "(" + print(e.children) + ")";
  }
  return out;
}

// Flattens diagnostics for comparison: " | " stands between two of them and " / " before each
// hint. An empty list gives an empty string, which the tests use for "no error".
std::string messages(const lib::DiagList& errors) {
  std::string out;
  for (const auto& d : errors) {
    if (!out.empty()) out += " | ";
    out += std::string(std::string_view(d.message));
    for (const auto& h : d.hints) out += " / " + std::string(std::string_view(h.text));
  }
  return out;
}

// A page to close groups on.
struct Canvas {
  Canvas() : doc(WriterSettings{}), surface(doc.start_page({100, 100, std::nullopt, std::nullopt})) {}
  // The page is finished in the destructor's body, while surface and doc both still exist; the
  // members go afterwards, surface first because it is declared last.
  ~Canvas() { doc.finish_page(); }
  PdfDocument doc;
  Surface surface;
};

// Under PDF/UA-1 each heading is measured against the one just before it, even if that one was
// itself at fault: 1, 3, 5 reports both 1 to 3 and 3 to 5. With 2, 3 only the start is wrong, as
// the step to 3 is consecutive. Without the standard the same levels pass.
TEST(StructureFinish, HeadingLevels) {
  struct Case {
    std::vector<std::uint16_t> levels;
    bool ua1;
    const char* errors;
  };
  const Case cases[] = {
      {{1, 2, 3, 2, 1}, true, ""},
      {{1, 3}, true, "PDF/UA-1 error: skipped from heading level 1 to 3 / heading levels must be consecutive"},
      {{2, 3}, true, "PDF/UA-1 error: the first heading must be of level 1"},
      {{1, 3, 5},
       true,
       "PDF/UA-1 error: skipped from heading level 1 to 3 / heading levels must be consecutive | "
       "PDF/UA-1 error: skipped from heading level 3 to 5 / heading levels must be consecutive"},
      {{1, 3, 5}, false, ""},
      {{2}, false, ""},
  };
  for (const Case& c : cases) {
    Tree t(c.ua1);
    for (std::uint16_t level : c.levels) t.content(t.prepared(kRootGroup, StructureKind::Hn, level));
    auto built = build_structure_tree(t.state);
    // A successful build counts as the empty message. The label on failure is only the number of
    // levels, which several cases share.
    EXPECT_EQ(built.ok() ? "" : messages(built.error()), c.errors) << c.levels.size();
  }
}

// Text runs become a Span with their attributes inside Strong inside Em;
// a paragraph whose content all went elsewhere yields nothing; a language
// is written only where it differs from the parent's.
TEST(StructureFinish, RunsLanguagesAndEmptyGroups) {
  Tree t;
  TagGroupId p = t.child(TagGroupKind::Paragraph, kRootGroup);
  TextAttributes attrs;
  // Strong and emphasis do not nest as one tag: the expected string shows Em outermost, Strong
  // within it and the decorated Span innermost, holding both content ids of the run.
  attrs.strong = attrs.emphasis = true;
  attrs.decoration = TextDecoration{};
  std::uint32_t run = t.state.tree.text_runs.push({attrs, {{0, 0}, {0, 1}}});
  t.state.tree.groups.get(p).children.push_back(TagChild::of_text_run(run));
  // The text run above took ids 0 and 1 by hand, so the German paragraph gets 2, the English one 3
  // and the artifact 4.
  t.next_mcid = 2;
  t.child(TagGroupKind::Paragraph, kRootGroup);  // empty
  TagGroupId de = t.child(TagGroupKind::Paragraph, kRootGroup);
  t.state.tree.groups.get(de).lang = tag_lang_of("de", {});
  t.content(de);
  TagGroupId en = t.child(TagGroupKind::Paragraph, kRootGroup);
  t.state.tree.groups.get(en).lang = tag_lang_of("en", {});
  t.content(en);
  // Artifact content is in no element.
  t.content(t.child(TagGroupKind::Artifact, kRootGroup));
  auto built = build_structure_tree(t.state);
  ASSERT_TRUE(built.ok()) << messages(built.error());
  // Id 4 is missing because it belongs to the artifact, and the empty paragraph leaves no P
  // behind. The third paragraph shows no language because "en" is already the tree's.
  EXPECT_EQ(print(built.value().top), "P(Em/Span(Strong/Span(Span[deco](0,1)))),P[de](2),P(3)");
  ASSERT_TRUE(built.value().lang);
  EXPECT_EQ(tag_lang_text(*built.value().lang), "en");
}

// List items are assembled as their parts close: a label without body gets
// an empty body, a body without label an empty label, and a nested list
// at the end of a body follows its item.
TEST(StructureFinish, ListPlacement) {
  Tree t;
  Canvas canvas;
  TagGroupId list = t.list();
  // An ASSERT in this lambda leaves only the lambda, so the test itself carries on after a failed
  // close. It also needs the lambda to return nothing.
  auto close = [&](TagGroupKind kind, bool with_nested = false) {
    // Left unattached on purpose: close_group pairs labels with bodies in the list's context.
    TagGroupId g = t.add(kind, list);
    t.content(g);
    if (with_nested) {
      TagPayload p;
      p.byte = static_cast<std::uint8_t>(ListNumbering::Decimal);
      p.context = t.state.tree.lists.push({});
      // The nested list gets no items, so it prints as a bare L.
      t.child(TagGroupKind::List, g, std::move(p));
    }
    ASSERT_TRUE(close_group(t.state, canvas.surface, g).ok());
  };
  // The second label finds the first still without a body and starts a new item. The body holding
  // 2 then joins label 1, its nested list moves out behind that item, and the last body, with no
  // label waiting, opens an item with an empty Lbl.
  close(TagGroupKind::ListItemLabel);
  close(TagGroupKind::ListItemLabel);
  close(TagGroupKind::ListItemBody, true);
  close(TagGroupKind::ListItemBody);
  auto built = build_structure_tree(t.state);
  ASSERT_TRUE(built.ok()) << messages(built.error());
  EXPECT_EQ(print(built.value().top), "L(LI(Lbl(0),LBody),LI(Lbl(1),LBody(2)),L,LI(Lbl,LBody(3)))");
}

// Entries of levels 1, 3, 2, 1: the level-3 entry two TOC levels down
// below an empty level made for it, the level-2 entry back at the first
// nested level; a link in an entry sits in a Reference.
TEST(StructureFinish, OutlinePlacement) {
  Tree t;
  Canvas canvas;
  TagPayload op;
  op.context = t.state.tree.outlines.push({});
  const TagGroupId outline = t.child(TagGroupKind::Outline, kRootGroup, std::move(op));
  // Each entry is closed before the next is made, because placement depends on the level of the
  // entries that came before.
  for (std::int64_t level : {1, 3, 2, 1}) {
    lib::OutlineEntry entry;
    entry.level.v = level;
    TagPayload ep;
    ep.element = lib::make_content(std::move(entry));
    const TagGroupId g = t.add(TagGroupKind::OutlineEntry, outline, std::move(ep));
    // The link closes before its entry, inner groups first, so the entry already holds it when it
    // is placed.
    const TagGroupId link = t.add(TagGroupKind::Link, g);
    t.content(link);
    ASSERT_TRUE(close_group(t.state, canvas.surface, link).ok());
    ASSERT_TRUE(close_group(t.state, canvas.surface, g).ok());
  }
  auto built = build_structure_tree(t.state);
  ASSERT_TRUE(built.ok()) << messages(built.error());
  // Going from level 1 to 3 opens two TOCs, the outer one with no entry of its own yet. The level
  // 2 entry then lands in that outer one after the inner TOC, and the last entry returns to the
  // top TOC.
  EXPECT_EQ(print(built.value().top),
            "TOC(TOCI(Reference(Link(0))),TOC(TOC(TOCI(Reference(Link(1)))),TOCI(Reference(Link(2)))),"
            "TOCI(Reference(Link(3))))");
}

// A table of hand-placed cells, each drawn with one content id.
struct TableBuilder {
  // The table's group is made before its context because the context is built with the group's id;
  // the context's index is then written back into the payload.
  TableBuilder(Tree& tree, TableGridInput grid) : t(tree) {
    group = t.child(TagGroupKind::Table, kRootGroup);
    TagGroup& g = t.state.tree.groups.get(group);
    g.payload.context = t.state.tree.tables.push(new_table_context(grid, group, 0));
  }
  // Puts a cell straight into the table's context with insert_table_cell, going round both the
  // reading of cell elements and close_group. Positions are therefore the caller's to get right.
  // Every cell starts as TD; those in header rows come out as TH when the table is finished.
  TableBuilder& cell(std::uint32_t x, std::uint32_t y, std::uint32_t col_span = 1, std::array<TableSide, 4> sides = {}) {
    TagPayload p;
    PreparedTag td;
    td.kind = StructureKind::TD;
    p.context = t.state.tree.tags.push(std::move(td));
    // Read before p is moved into the group, since the insert below needs the same index.
    const std::uint32_t tag = p.context;
    TagGroupId g = t.add(TagGroupKind::TableCell, group, std::move(p));
    t.content(g);
    TableCellInput in;
    in.x = x;
    in.y = y;
    in.col_span = col_span;
    in.sides = sides;
    // An EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(insert_table_cell(t.state.tree.tables.get(t.state.tree.groups.get(group).payload.context), in, tag, g).ok());
    return *this;
  }
  // Cells go in from left to right, so filling rows from the top numbers the content in reading
  // order.
  TableBuilder& row(std::uint32_t y, std::uint32_t columns) {
    for (std::uint32_t x = 0; x < columns; ++x) cell(x, y);
    return *this;
  }
  Tree& t;
  TagGroupId group = 0;
};

// Finishing has to come before the build, as it turns the cells held in the contexts into children
// of their tables and grids. If the build fails the diagnostics are returned instead of a tree, so
// they appear in the failed comparison.
std::string finished(Tree& t) {
  EXPECT_TRUE(finish_tables_and_grids(t.state.tree).ok());
  auto built = build_structure_tree(t.state);
  return built.ok() ? print(built.value().top) : messages(built.error());
}

// A header range leaves out its end row: {0, 1, 1} covers row 0 and {0, 2, 1} covers rows 0 and 1.
TableGridInput grid(std::uint32_t columns, std::uint32_t rows, std::vector<TableHeaderRange> headers = {}) {
  TableGridInput g;
  g.columns = columns;
  g.rows = rows;
  g.headers = std::move(headers);
  return g;
}

TEST(TableTags, HeadersSectionsAndSpans) {
  struct Case {
    const char* name;
    std::function<void(Tree&)> make;
    const char* tree;
  };
  // A header id names the cell's column and row, so U1x0y3 is column 0, row 3. Only the leading
  // header becomes THead; a later one opens a TBody of its own, and cells below refer to it alone.
  // A block of two header rows gives its body cells both ids. With a slot left empty, the cells
  // hang directly under Table, without rows, header cells or references.
  const Case cases[] = {
      {"a header row over body rows",
       [](Tree& t) { TableBuilder(t, grid(2, 3, {{0, 1, 1}})).row(0, 2).row(1, 2).row(2, 2); },
       "Table(THead(TR(TH#U1x0y0(0),TH#U1x1y0(1))),TBody(TR(TD[U1x0y0](2),TD[U1x1y0](3)),"
       "TR(TD[U1x0y0](4),TD[U1x1y0](5))))"},
      {"no header", [](Tree& t) { TableBuilder(t, grid(2, 2)).row(0, 2).row(1, 2); },
       "Table(TR(TD(0),TD(1)),TR(TD(2),TD(3)))"},
      {"header, body, body, header, body",
       [](Tree& t) {
         TableBuilder b(t, grid(1, 5, {{0, 1, 1}, {3, 4, 1}}));
         for (std::uint32_t y = 0; y < 5; ++y) b.row(y, 1);
       },
       "Table(THead(TR(TH#U1x0y0(0))),TBody(TR(TD[U1x0y0](1)),TR(TD[U1x0y0](2))),"
       "TBody(TR(TH#U1x0y3(3))),TBody(TR(TD[U1x0y3](4))))"},
      {"a two-row header block",
       [](Tree& t) { TableBuilder(t, grid(1, 3, {{0, 2, 1}})).row(0, 1).row(1, 1).row(2, 1); },
       "Table(THead(TR(TH#U1x0y0(0)),TR(TH#U1x0y1(1))),TBody(TR(TD[U1x0y0 U1x0y1](2))))"},
      {"a two-column span", [](Tree& t) { TableBuilder(t, grid(2, 1)).cell(0, 0, 2); },
       "Table(TR(TD{cs2}(0)))"},
      {"one empty slot", [](Tree& t) { TableBuilder(t, grid(2, 2, {{0, 1, 1}})).row(0, 2).cell(0, 1); },
       "Table(TD(0),TD(1),TD(2))"},
      {"a grid of three cells",
       [](Tree& t) {
         TagGroupId g = t.child(TagGroupKind::Grid, kRootGroup);
         TableGridInput in = grid(5, 1);
         in.gutters = true;  // three cells between two gutters
         t.state.tree.groups.get(g).payload.context = t.state.tree.grids.push(new_grid_context(in, g));
         for (std::uint32_t x = 0; x < 3; ++x) {
           TagGroupId c = t.add(TagGroupKind::GridCell, g);
           t.content(c);
           TableCellInput cell;
           // Positions count tracks, gutters included, so the three cells sit at 0, 2 and 4.
           cell.x = 2 * x;
           EXPECT_TRUE(insert_grid_cell(t.state.tree.grids.get(0), cell, c).ok());
         }
       },
       "Div(Div(Span(0)),Div(Span(1)),Div(Span(2)))"},
  };
  for (const Case& c : cases) {
    // A fresh tree per case restarts the content ids at 0 and makes the grid's context index 0,
    // which the grid case relies on.
    Tree t;
    c.make(t);
    EXPECT_EQ(finished(t), c.tree) << c.name;
  }
}

// On an edge two cells share, the side of higher priority wins both;
// on a tie the right cell's.
TEST(TableTags, BorderReconciliation) {
  // The two strokes differ in thickness so that the result shows which side won: 1 means the left
  // cell's, 3 the right cell's.
  TableStroke thin, thick;
  thin.thickness = 1;
  thick.thickness = 3;
  for (const auto& [left_priority, right_priority, expected] :
       std::vector<std::tuple<int, int, float>>{{2, 1, 1.0f}, {1, 2, 3.0f}, {1, 1, 3.0f}}) {
    Tree t;
    std::array<TableSide, 4> left{}, right{};
    // Index 2 is a cell's right side and index 0 its left, so these two describe the same edge
    // from either side.
    left[2] = {thin, static_cast<std::uint8_t>(left_priority)};
    right[0] = {thick, static_cast<std::uint8_t>(right_priority)};
    TableBuilder(t, grid(2, 1)).cell(0, 0, 1, left).cell(1, 0, 1, right);
    ASSERT_TRUE(finish_tables_and_grids(t.state.tree).ok());
    const TableContext& table = t.state.tree.tables.get(0);
    EXPECT_EQ(table.cells[0].sides[2].stroke->thickness, expected);
    EXPECT_EQ(table.cells[1].sides[0].stroke->thickness, expected);
    // The edge came in as 1 and 3, but both cells now hold the winning stroke, so the table counts
    // as uniform.
    EXPECT_TRUE(table.uniform_thickness);
  }
}

// What a figure yields, by what it holds: its closing wraps it, captions
// close into its context.
TEST(StructureFinish, Figures) {
  struct Case {
    const char* name;
    bool alt;
    std::vector<TagGroupKind> body;  // groups directly in the figure
    bool caption;
    const char* tree;
  };
  // A lone image or table is not wrapped in a second Figure. A caption beside an image calls for a
  // Div around both, while a table takes the caption in itself. With nothing but drawn content the
  // figure is the Figure. A caption's content is wrapped in a Span.
  const Case cases[] = {
      {"one image with a caption", false, {TagGroupKind::Image}, true, "Div(Caption(Span(1)),Figure(0))"},
      {"two images", false, {TagGroupKind::Image, TagGroupKind::Image}, false, "Div(Figure(0),Figure(1))"},
      {"a table with a caption", false, {TagGroupKind::Table}, true, "Table(Caption(Span(1)),0)"},
      {"drawn content only", false, {}, false, "Figure(0)"},
      {"with alternative text", true, {TagGroupKind::Image}, false, "Figure(0)"},
  };
  for (const Case& c : cases) {
    Tree t;
    Canvas canvas;
    TagPayload fp;
    fp.context = t.state.tree.figures.push({});
    const std::uint32_t context = fp.context;
    TagGroupId figure = t.add(TagGroupKind::Figure, kRootGroup, std::move(fp));
    FigureContext& f = t.state.tree.figures.get(context);
    f.group = figure;
    if (c.alt) f.alt = "a picture";
    for (TagGroupKind kind : c.body) {
      TagPayload p;
      // A table of no rows or columns is enough here. Its tables are never finished in this test,
      // so the content stays directly under Table.
      if (kind == TagGroupKind::Table) p.context = t.state.tree.tables.push(new_table_context(grid(0, 0), 0, 0));
      t.content(t.child(kind, figure, std::move(p)));
    }
    // The body is drawn before the caption, so the body's content starts at 0 and the caption's
    // follows it.
    if (c.body.empty()) t.content(figure);
    if (c.caption) {
      TagGroupId caption = t.add(TagGroupKind::Caption, figure);
      t.content(caption);
      ASSERT_TRUE(close_group(t.state, canvas.surface, caption).ok());
    }
    ASSERT_TRUE(close_group(t.state, canvas.surface, figure).ok());
    // Has to run once the figure is closed and before the tree is built, as it settles what the
    // figure's group turns into.
    settle_figures(t.state.tree);
    auto built = build_structure_tree(t.state);
    ASSERT_TRUE(built.ok()) << messages(built.error());
    EXPECT_EQ(print(built.value().top), c.tree) << c.name;
  }
}

// A caption that a figure hands its table before the tables are finished
// stays the table's first child, ahead of the rows.
TEST(StructureFinish, ACaptionHandedToATableStaysFirst) {
  Tree t;
  Canvas canvas;
  TagPayload fp;
  fp.context = t.state.tree.figures.push({});
  const std::uint32_t context = fp.context;
  const TagGroupId figure = t.add(TagGroupKind::Figure, kRootGroup, std::move(fp));
  t.state.tree.figures.get(context).group = figure;
  TableBuilder table(t, grid(2, 1));
  table.row(0, 2);
  // TableBuilder hung the table under the root, so it is moved into the figure by hand: taken off
  // the root's children, given its new parent and added there. The figure is not yet a child of
  // the root, so clearing loses nothing else.
  t.state.tree.groups.get(kRootGroup).children.clear();
  t.state.tree.groups.get(table.group).parent = figure;
  t.state.tree.groups.get(figure).children.push_back(TagChild::of_group(table.group));
  const TagGroupId caption = t.add(TagGroupKind::Caption, figure);
  t.content(caption);
  ASSERT_TRUE(close_group(t.state, canvas.surface, caption).ok());
  ASSERT_TRUE(close_group(t.state, canvas.surface, figure).ok());
  settle_figures(t.state.tree);
  // The caption prints 2 because the cells took 0 and 1. It was handed over by settle_figures, and
  // finishing the table afterwards must add the rows behind it.
  EXPECT_EQ(finished(t), "Table(Caption(Span(2)),TR(TD(0),TD(1)))");
}

// A Figure gets the box of what was drawn in it, in points, only when that
// lies on one page; a nested image's box counts for the figure around it.
TEST(StructureFinish, BoundingBoxes) {
  // A box is a page index followed by x0, y0, x1, y1, with 127 units to the point. The image's
  // right edge of 381 gives 3 pt.
  for (bool two_pages : {false, true}) {
    Tree t;
    BBoxAccumulator image_box;
    image_box.box = BBoxAccumulator::Box{0, 127, 254, 381, 508};
    BBoxAccumulator figure_box;
    // The figure's own drawing reaches only 1 pt, so the 4 pt bottom edge expected below, 508 /
    // 127, can come only from the image's box being joined in. In the second round the figure's
    // box is on page 1 and the image's on page 0, which leaves the figure without a box while the
    // image keeps its own.
    figure_box.box = BBoxAccumulator::Box{two_pages ? 1u : 0u, 0, 0, 127, 127};
    TagPayload fp;
    fp.context = t.state.tree.figures.push({});
    fp.bbox = t.state.tree.bboxes.push(figure_box);
    TagGroupId figure = t.child(TagGroupKind::Figure, kRootGroup, std::move(fp));
    t.content(figure);
    TagPayload ip;
    ip.bbox = t.state.tree.bboxes.push(image_box);
    t.content(t.child(TagGroupKind::Image, figure, std::move(ip)));
    auto built = build_structure_tree(t.state);
    ASSERT_TRUE(built.ok());
    const StructureElement& f = built.value().top.at(0).as_element();
    // Child 0 is the content drawn directly in the figure; the image was attached after it.
    const StructureElement& image = f.children.at(1).as_element();
    ASSERT_TRUE(image.attributes.bbox);
    EXPECT_EQ(image.attributes.bbox->rect.x1, 3.0f);
    if (two_pages) {
      EXPECT_FALSE(f.attributes.bbox);
    } else {
      ASSERT_TRUE(f.attributes.bbox);
      EXPECT_EQ(f.attributes.bbox->rect.x0, 0.0f);
      EXPECT_EQ(f.attributes.bbox->rect.y1, 4.0f);
    }
  }
}

// Without a baseline the element keeps its defaults, and the derived shift comes from the run's
// size instead.
lib::Value shift_elem(bool super, std::optional<lib::Length> baseline = {}) {
  if (super) {
    lib::SuperElem e;
    if (baseline) e.baseline = lib::DecoOffset{baseline};
    return lib::make_content(std::move(e));
  }
  lib::SubElem e;
  if (baseline) e.baseline = lib::DecoOffset{baseline};
  return lib::make_content(std::move(e));
}

// The attributes open text-attribute groups give a 10 pt run.
TEST(TextAttributes, Derivation) {
  using K = TextAttributeKind;
  struct Entry {
    K kind;
    lib::Value element;
  };
  struct Case {
    const char* name;
    std::vector<Entry> stack;  // outermost first
    bool ua1;
    std::optional<float> shift, size;
    std::optional<TextDecorationKind> decoration;
    const char* error;
  };
  // For a 10 pt run the defaults give a shift of 5 for superscript and -2 for subscript, both at
  // size 6. The inner of two shifts wins outright and they are not added. A baseline of -3pt gives
  // a shift of +3, so the sign turns round. Of strike and underline the inner underline is kept,
  // and PDF/UA-1 adds an error without changing that result.
  const Case cases[] = {
      {"strong in strong", {{K::Strong, {}}, {K::Strong, {}}}, false, {}, {}, {}, ""},
      {"super", {{K::Superscript, shift_elem(true)}}, false, 5.0f, 6.0f, {}, ""},
      {"sub", {{K::Subscript, shift_elem(false)}}, false, -2.0f, 6.0f, {}, ""},
      {"super in sub", {{K::Subscript, shift_elem(false)}, {K::Superscript, shift_elem(true)}}, false, 5.0f, 6.0f, {}, ""},
      {"baseline -3pt", {{K::Superscript, shift_elem(true, lib::Length::pt(-3))}}, false, 3.0f, 6.0f, {}, ""},
      {"underline and strike",
       {{K::Strike, lib::make_content(lib::StrikeElem{})}, {K::Underline, lib::make_content(lib::UnderlineElem{})}},
       false, {}, {}, TextDecorationKind::Underline, ""},
      {"underline and strike, ua1",
       {{K::Strike, lib::make_content(lib::StrikeElem{})}, {K::Underline, lib::make_content(lib::UnderlineElem{})}},
       true, {}, {}, TextDecorationKind::Underline, "PDF/UA-1 error: cannot combine underline, overline, or strike"},
  };
  for (const Case& c : cases) {
    Tree t(c.ua1);
    std::vector<std::pair<TagGroupId, K>> stack;
    for (const Entry& e : c.stack) {
      TagPayload p;
      p.byte = static_cast<std::uint8_t>(e.kind);
      p.element = e.element;
      // The span is worked out before the entry is added, so the outermost group gets 40 and the
      // next 41. This lets the check below tell which group an error points at.
      stack.emplace_back(t.add(TagGroupKind::TextAttribute, kRootGroup, std::move(p), 40 + stack.size()), e.kind);
    }
    lib::DiagList errors;
    // Errors are collected on the side and the attributes come back regardless, so both are
    // checked for every case.
    TextAttributes a = derive_text_attributes(t.state.tree, stack, 10, nullptr, errors);
    EXPECT_EQ(a.strong, c.stack.front().kind == K::Strong) << c.name;
    EXPECT_EQ(a.baseline_shift, c.shift) << c.name;
    EXPECT_EQ(a.size, c.size) << c.name;
    EXPECT_EQ(a.decoration ? std::optional(a.decoration->kind) : std::nullopt, c.decoration) << c.name;
    EXPECT_EQ(messages(errors), c.error) << c.name;
    if (!errors.empty()) {
      EXPECT_EQ(errors[0].span, 41u) << "at the underline";
    }
  }
}

}  // namespace
