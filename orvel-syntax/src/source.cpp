/*
 * Ties a text to its numbered syntax tree and turns spans back into byte ranges. A span that
 * carries a range or an offset is answered from the span itself; a numbered one needs its source,
 * looked up by file id, and a search of the tree for the node.
 */
#include "orvel-syntax/source.h"

#include <algorithm>

#include "fatal.h"
#include "orvel-syntax/parser.h"

namespace orvel::syntax {

SourceFile SourceFile::from_tree(FileId id, std::string text, SyntaxNode root) {
  auto numbered = root.numberize_root(id);
  check(numbered.ok(), "Unnumberable");
  auto data = std::make_shared<Data>();
  data->id = id;
  // Line starts and hash read the text, so both come before it is moved into the data.
  data->lines = compute_line_starts(text);
  data->text_hash = utils::hash128([&](utils::Hasher& h) { h.write_str(text); });
  data->text = std::move(text);
  data->root = std::move(root);
  return SourceFile(std::move(data));
}

SourceFile SourceFile::parse(FileId id, std::string text) {
  SyntaxNode root = parse_markup(text);
  return from_tree(id, std::move(text), std::move(root));
}

std::optional<ByteRange> source_range_of_span(const SourceFile& source, std::uint64_t number,
                                              SubRange sub) {
  auto node = LinkedNode(source.root()).find(number);
  if (!node) return std::nullopt;
  std::size_t o = node->offset(), l = node->get().len();
  if (sub.is_whole()) return ByteRange{o, o + l};
  check(sub.end() <= l, "assertion failed: range.end <= overall.end");
  // A start past the end gives an empty range at the end. For a node at 10 of length 5, 1..3 gives
  // 11..13.
  std::size_t s = std::min<std::size_t>(sub.start(), sub.end());
  return ByteRange{o + s, o + sub.end()};
}

std::optional<ByteRange> span_byte_range_with(const SourceLookup& world, Span span, SubRange sub) {
  if (!span.id()) return std::nullopt;
  if (auto range = span.range()) {
    if (sub.is_whole()) return range;
    // Cuts the part to the span's own range: 3..20 of 100..110 gives 103..110.
    std::size_t end = std::max(range->start, range->end);
    std::size_t s = std::min(range->start + sub.start(), end);
    std::size_t e = std::min(range->start + sub.end(), end);
    return ByteRange{std::min(s, e), e};
  }
  if (auto offset = span.offset()) return ByteRange{*offset, *offset};
  if (!span.is_numbered() || !world) return std::nullopt;
  auto source = world(*span.id());
  if (!source) return std::nullopt;
  return source_range_of_span(*source, span.number(), sub);
}

std::optional<ByteRange> span_byte_range(const SourceLookup& world, Span span) {
  return span_byte_range_with(world, span, SubRange::whole());
}

}  // namespace orvel::syntax
