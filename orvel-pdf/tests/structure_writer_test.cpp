// The writer's structure tree: elements with their attributes, marked
// content and annotations wired both ways through the parent tree, the
// identifier tree, the role map for types older versions lack, and
// artifact subtypes by version. Files are read back with pikepdf.
#include <gtest/gtest.h>

#include "orvel-pdf/document.h"
#include "orvel-pdf/tags/structure.h"
#include "pdf_tools.h"
#include "support/test_paths.h"

namespace orvel::pdf {
namespace {

using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

StructureElement element(StructureKind kind, std::vector<StructureChild> children = {}) {
  StructureElement e;
  e.kind = kind;
  e.children = std::move(children);
  return e;
}

std::vector<StructureChild> one(StructureElement e) {
  std::vector<StructureChild> v;
  v.push_back(StructureChild::element(std::move(e)));
  return v;
}

std::string check_tagged(const std::string& path) {
  return run_tool("/usr/bin/python3 '" + support::test_dir("/scripts/check_tagged.py") + "' '" +
                  path + "'")
      .output;
}

// Two pages of content, a tagged link and an artifact under PDF 1.7: every
// id and the annotation reach their elements through the parent tree; the
// heading of level 7, Strong and Title are role-mapped; a header cell's
// identifier is in the identifier tree; a table's summary is its Table
// attribute.
TEST(StructureWriter, ParentTreeRoleMapAndIdentifiers) {
  WriterSettings settings;
  settings.tagged = true;
  PdfDocument doc(settings);
  ContentId a, b, c;
  AnnotationRef link;
  {
    Surface s = doc.start_page({200, 100, std::nullopt, std::nullopt});
    s.start_artifact(library::ArtifactKind::Header, std::nullopt);
    s.end_content_run();
    a = s.start_span(std::nullopt);
    s.end_content_run();
    b = s.start_span(std::string("de"));
    s.end_content_run();
    LinkAnnotation l;
    l.rect = {10, 10, 50, 20};
    l.text = "https://example.org";
    l.tagged = true;
    link = s.add_link(l);
    doc.finish_page();
  }
  {
    Surface s = doc.start_page({200, 100, std::nullopt, std::nullopt});
    c = s.start_span(std::nullopt);
    s.end_content_run();
    doc.finish_page();
  }
  std::vector<StructureChild> top;
  StructureElement heading = element(StructureKind::Hn);
  heading.attributes.heading_level = 7;
  heading.attributes.title = "Deep";
  heading.children.push_back(StructureChild::content(a));
  top.push_back(StructureChild::element(std::move(heading)));
  StructureElement par = element(StructureKind::P);
  par.attributes.lang = "de";
  StructureElement strong = element(StructureKind::Strong);
  strong.children.push_back(StructureChild::content(b));
  par.children.push_back(StructureChild::element(std::move(strong)));
  StructureElement lnk = element(StructureKind::Link);
  lnk.children.push_back(StructureChild::annotation(link));
  lnk.children.push_back(StructureChild::content(c));  // on the next page: a marked-content reference
  par.children.push_back(StructureChild::element(std::move(lnk)));
  top.push_back(StructureChild::element(std::move(par)));
  StructureElement th = element(StructureKind::TH);
  th.attributes.id = "U1x0y0";
  th.attributes.cell = TableCellAttributes{};
  th.attributes.cell->scope = TableHeaderScope::Column;
  StructureElement table = element(StructureKind::Table, one(element(StructureKind::TR, one(std::move(th)))));
  table.attributes.table_summary = "Sales by region";
  top.push_back(StructureChild::element(std::move(table)));
  top.push_back(StructureChild::element(element(StructureKind::Title)));
  doc.set_structure_tree(std::move(top));
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  const std::string path = write_test_pdf("structure-parent-tree.pdf", bytes.value());
  EXPECT_EQ(qpdf_check(path).status, 0);
  EXPECT_EQ(check_tagged(path),
            "H7->H6 T='Deep'\n"
            "  content x1\n"
            "P Lang='de'\n"
            "  Strong->Span\n"
            "    content x1 Lang='de'\n"
            "  Link\n"
            "    content x1\n"
            "    annotation\n"
            "Table Summary=Sales by region\n"
            "  TR\n"
            "    TH ID='U1x0y0' Scope=/Column\n"
            "Title->P\n"
            "page 1 artifacts: Header\n"
            "page 2 artifacts: none\n");
  EXPECT_NE(bytes.value().find("/IDTree"), std::string::npos);
}

// Artifact subtypes follow the version: header, footer and watermark from
// PDF 1.7, page and line numbers only in PDF 2.0; older versions write the
// bare type. A tagged document without a tree has no StructTreeRoot.
TEST(StructureWriter, ArtifactSubtypesByVersion) {
  struct Case {
    PdfVersion version;
    library::ArtifactKind kind;
    const char* mark;
  };
  const Case cases[] = {
      {PdfVersion::Pdf17, library::ArtifactKind::Footer, "/Type /Pagination /Subtype /Footer>>"},
      {PdfVersion::Pdf16, library::ArtifactKind::Footer, "/Type /Pagination>>"},
      {PdfVersion::Pdf17, library::ArtifactKind::PageNumber, "/Type /Pagination>>"},
      {PdfVersion::Pdf20, library::ArtifactKind::PageNumber, "/Type /Pagination /Subtype /PageNum>>"},
      {PdfVersion::Pdf20, library::ArtifactKind::Layout, "/Type /Layout>>"},
  };
  for (const Case& c : cases) {
    WriterSettings settings;
    settings.version = c.version;
    settings.tagged = true;
    settings.pretty = true;
    PdfDocument doc(settings);
    Surface s = doc.start_page({200, 100, std::nullopt, std::nullopt});
    s.start_artifact(c.kind, std::nullopt);
    s.end_content_run();
    doc.finish_page();
    auto bytes = doc.finish();
    ASSERT_TRUE(bytes.ok());
    EXPECT_NE(bytes.value().find(std::string("/Artifact <<") + c.mark), std::string::npos) << c.mark;
    EXPECT_EQ(bytes.value().find("/StructTreeRoot"), std::string::npos);
  }
}

// A chain of 100,000 nested elements is written and freed without deep
// recursion.
TEST(StructureWriter, DeepNesting) {
  WriterSettings settings;
  settings.tagged = true;
  PdfDocument doc(settings);
  Surface s = doc.start_page({200, 100, std::nullopt, std::nullopt});
  ContentId id = s.start_span(std::nullopt);
  s.end_content_run();
  doc.finish_page();
  StructureElement inner = element(StructureKind::P);
  inner.children.push_back(StructureChild::content(id));
  for (int i = 0; i < 100000; ++i) inner = element(StructureKind::Toc, one(std::move(inner)));
  doc.set_structure_tree(one(std::move(inner)));
  auto bytes = doc.finish();
  ASSERT_TRUE(bytes.ok());
  EXPECT_GT(bytes.value().size(), 100000u);
}

}  // namespace
}  // namespace orvel::pdf
