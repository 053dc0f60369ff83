// A loaded source: its file id, its parsed and numbered tree and its text
// with the line table. Shared by reference count, read-only once made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-syntax/lines.h"
#include "orvel-syntax/node.h"
#include "orvel-syntax/span.h"
#include "orvel-utils/hash.h"

namespace orvel::syntax {

class SourceFile {
 public:
  // Parses `text` as markup and numbers the tree for `id`.
  static SourceFile parse(FileId id, std::string text);
  // Numbers `root` (the tree of `text`) for `id`.
  static SourceFile from_tree(FileId id, std::string text, SyntaxNode root);

  FileId id() const { return data_->id; }
  std::string_view text() const { return data_->text; }
  const SyntaxNode& root() const { return data_->root; }
  const LineTable& lines() const { return data_->lines; }
  // The text's 128-bit hash, taken once when the source is made: memoized
  // evaluation keys on it and the world's recorded source answers compare
  // it on every cache check, so no check walks the whole text again.
  utils::Hash128 text_hash() const { return data_->text_hash; }

 private:
  struct Data {
    FileId id;
    std::string text;
    utils::Hash128 text_hash;
    LineTable lines;
    SyntaxNode root;
  };
  explicit SourceFile(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

// The byte range of the node numbered `number`, narrowed by the sub-range
// (end 0 means the whole node); a sub-range past the node is fatal.
std::optional<ByteRange> source_range_of_span(const SourceFile& source, std::uint64_t number,
                                              SubRange sub = SubRange::whole());

// The world's source operation: the source of a file, or nothing on failure.
using SourceLookup = std::function<std::optional<SourceFile>(FileId)>;

// Resolves a span to a byte range. Raw ranges resolve without a source; an
// offset span gives the empty range at its offset.
std::optional<ByteRange> span_byte_range(const SourceLookup& world, Span span);
// The same, narrowed by a sub-range; raw ranges are clamped to themselves.
std::optional<ByteRange> span_byte_range_with(const SourceLookup& world, Span span, SubRange sub);

}  // namespace orvel::syntax
