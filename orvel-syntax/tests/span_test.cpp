/*
 * Checks how positions are encoded and resolved: packed spans, the table that hands out file ids,
 * root-relative paths and line tables. A span holding a raw range or offset resolves by itself,
 * while a numbered one needs a lookup from file id to source and then a search of that source's
 * tree. The expected values are worked out by hand from small inputs, so a change to the bit
 * layout or to column counting shows up here.
 */
#include <gtest/gtest.h>

#include "orvel-syntax/file_id.h"
#include "orvel-syntax/lines.h"
#include "orvel-syntax/path.h"
#include "orvel-syntax/source.h"
#include "support/expect.h"

using namespace orvel::syntax;

namespace {

TEST(Span, Encodings) {
  EXPECT_EQ(Span::detached().raw(), 1u);
  Span r = Span::from_range(FileId{3}, 10, 20);
  // The file id sits from bit 48 up, the two bits below it are both set for a raw range, and start
  // and end take 23 bits each.
  EXPECT_EQ(r.raw(), 3 * (1ull << 48) + 3 * (1ull << 46) + 10 * (1ull << 23) + 20);
  // Fails the test if called, proving that the spans below resolve without any source.
  SourceLookup never = [](FileId) -> std::optional<SourceFile> {
    ADD_FAILURE() << "raw ranges must not ask the world";
    return std::nullopt;
  };
  EXPECT_EQ(span_byte_range(never, r), (ByteRange{10, 20}));
  // Sub-ranges count from the span's start: 10 + 2 and 10 + 5.
  EXPECT_EQ(span_byte_range_with(never, r, SubRange::of(2, 5)), (ByteRange{12, 15}));
  // Sub-ranges past the raw range are clamped to it.
  EXPECT_EQ(span_byte_range_with(never, r, SubRange::of(8, 30)), (ByteRange{18, 20}));
  EXPECT_FALSE(span_byte_range(never, Span::detached()));
  // The value is below 2^48, so its file field is 0, which is no valid id.
  EXPECT_FALSE(span_byte_range(never, Span::from_raw(12345)));
  // Offsets saturate and resolve to the empty range at the offset.
  Span o = Span::from_offset(FileId{3}, 42);
  EXPECT_EQ(span_byte_range_with(never, o, SubRange::of(1, 2)), (ByteRange{42, 42}));
  // An offset has 46 bits and a range's start 23. Unclamped, both oversized values here would
  // spill into the file field and name another file.
  EXPECT_EQ(Span::from_offset(FileId{1}, 1ull << 50).offset(), (1ull << 46) - 1);
  EXPECT_EQ(Span::from_range(FileId{1}, 1ull << 30, 5).range()->start, (1ull << 23) - 1);
}

TEST(Span, NumberedThroughSource) {
  std::vector<SyntaxNode> kids;
  kids.push_back(SyntaxNode::leaf(SyntaxKind::Text, "hello"));
  kids.push_back(SyntaxNode::leaf(SyntaxKind::Space, " "));
  kids.push_back(SyntaxNode::leaf(SyntaxKind::Text, "world"));
  auto source = SourceFile::from_tree(FileId{7}, "hello world",
                                      SyntaxNode::inner(SyntaxKind::Markup, std::move(kids)));
  const SyntaxNode& world_node = source.root().children()[2];
  SourceLookup world = [&](FileId id) -> std::optional<SourceFile> {
    if (id == FileId{7}) return source;
    return std::nullopt;
  };
  // "hello" and the space take bytes 0 to 6, so "world" is 6..11.
  EXPECT_EQ(span_byte_range(world, world_node.span()), (ByteRange{6, 11}));
  EXPECT_EQ(span_byte_range_with(world, world_node.span(), SubRange::of(1, 3)), (ByteRange{7, 9}));
  // "world" has 5 bytes, so an end of 6 is out of range; for numbered spans that throws, where a
  // raw range clamps.
  EXPECT_THROW(source_range_of_span(source, world_node.span().number(), SubRange::of(0, 6)),
               support::InvariantFailure);
  // The same number under another file id must not fall back to file 7.
  Span other = Span::from_number(FileId{8}, world_node.span().number());
  EXPECT_FALSE(span_byte_range(world, other));
}

TEST(FileIds, InternLookupAndLimit) {
  FileIdTable table;
  auto key = [](std::string path) {
    return FileKey{std::nullopt, RootRelativePath::parse(path).value()};
  };
  FileId a = table.intern(key("/a.orv"));
  EXPECT_EQ(a.value, 1);
  EXPECT_EQ(table.intern(key("/a.orv")), a);
  FileKey pkg{PackageSpecification{"preview", "pkg", {1, 2, 3}}, RootRelativePath()};
  FileId p = table.intern(pkg);
  EXPECT_EQ(p.value, 2);
  EXPECT_EQ(table.lookup(p), pkg);
  EXPECT_THROW(table.lookup(FileId{0}), support::InvariantFailure);
  // Fills the table to its limit. Ids start at 1, so "/fN" gets id N + 1, and 65535 is the largest
  // id that fits above bit 48 of a span.
  for (std::size_t i = table.size(); i < FileIdTable::kMaxIds; ++i)
    table.intern(key("/f" + std::to_string(i)));
  EXPECT_EQ(table.intern(key("/f65534")).value, 65535);
  // A try block rather than EXPECT_THROW, so that the message can be checked as well.
  try {
    table.intern(key("/one-more"));
    ADD_FAILURE() << "expected out of file ids";
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "out of file ids");
  }
  EXPECT_EQ(table.lookup(a).path.text(), "/a.orv");
  // A full table still answers for keys it already holds.
  EXPECT_EQ(table.intern(key("/a.orv")), a);
}

TEST(Paths, JoinParentStemExtension) {
  auto root = RootRelativePath();
  auto ab = RootRelativePath::parse("/a/b").value();
  auto a = RootRelativePath::parse("/a").value();
  // Climbing above the root is an error, whereas an absolute argument replaces the base, and "."
  // and empty components drop out.
  EXPECT_EQ(root.join("../x").error(), PathError::EscapesRoot);
  EXPECT_EQ(ab.join("/c")->text(), "/c");
  EXPECT_EQ(a.join("./b//c/")->text(), "/a/b/c");
  EXPECT_EQ(a.join("b\\c").error(), PathError::Backslash);
  EXPECT_EQ(a.join("")->text(), "/a");
  EXPECT_EQ(ab.join("../../c")->text(), "/c");
  EXPECT_EQ(a.parent()->text(), "/");
  EXPECT_EQ(ab.parent()->text(), "/a");
  EXPECT_FALSE(root.parent());
  struct Name {
    const char* path;
    const char* stem;
    const char* ext;
  } names[] = {{"/a.tar.gz", "a.tar", "gz"},
               {"/d/a.", "a", ""},
               {"/.hidden", ".hidden", nullptr},
               {"/plain", "plain", nullptr}};
  for (auto n : names) {
    auto p = RootRelativePath::parse(n.path).value();
    EXPECT_EQ(p.file_stem(), n.stem) << n.path;
    // A null ext means no extension at all, as for "/.hidden"; "/d/a." does have one, and it is
    // empty.
    if (n.ext)
      EXPECT_EQ(p.extension(), n.ext) << n.path;
    else
      EXPECT_FALSE(p.extension()) << n.path;
  }
  EXPECT_FALSE(root.file_stem());
  EXPECT_EQ(ab.components(), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(root.components().empty());
  EXPECT_EQ(find_invalid_in_component("..")->len, 2u);
  EXPECT_EQ(find_invalid_in_component("a\\b")->pos, 1u);
  EXPECT_FALSE(find_invalid_in_component("a.b"));
}

TEST(Lines, StartsAndColumns) {
  // Each pair is a line's start in bytes and in UTF-16 units. "\r\n" counts as one break and a
  // lone "\r" as another.
  EXPECT_EQ(compute_line_starts("a\r\nb\rc").starts(),
            (std::vector<LineStart>{{0, 0}, {3, 3}, {5, 5}}));
  EXPECT_EQ(compute_line_starts("\xF0\x9F\x98\x80\n").starts(),
            (std::vector<LineStart>{{0, 0}, {5, 3}}));
  std::string text = "ab\n\xC3\xA9\xF0\x9F\x98\x80x\xE2\x80\xA8";
  auto table = compute_line_starts(text);
  EXPECT_EQ(table.line_count(), 3u);
  EXPECT_EQ(table.line_of_byte(9), 1u);
  EXPECT_EQ(table.byte_column(9), 6u);
  EXPECT_EQ(table.utf16_column(text, 9), 3u);
  EXPECT_EQ(table.byte_of_utf16(text, 1, 3), 9u);
  EXPECT_FALSE(table.byte_of_utf16(text, 1, 2));  // inside the surrogate pair
  EXPECT_FALSE(table.byte_of_utf16(text, 5, 0));
}

}  // namespace
