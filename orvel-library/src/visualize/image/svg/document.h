// The SVG document as read: bytes (plain or gzip) checked as UTF-8 and read
// by the shared XML reader into a flat list of elements with their
// attributes and text, which the tree builder walks.
//
// Contract: gzip data is inflated to at most `kMaxInflated` bytes; beyond
// that, like more than `kMaxElements` elements or more than `kMaxDepth`
// levels of nesting, the read fails as too large, so no document can claim
// unbounded memory. Elements outside the SVG namespace are kept (a file
// without the namespace declaration still draws); attributes are keyed by
// local name, so `xlink:href` reads as "href".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library::svg {

inline constexpr size_t kMaxInflated = size_t{64} << 20;
inline constexpr size_t kMaxElements = 1'000'000;
inline constexpr size_t kMaxDepth = 256;

struct ParseFailure {
  enum class Kind : uint8_t { NotUtf8, MalformedGzip, TooLarge, InvalidSize, Xml };
  Kind kind = Kind::Xml;
  DataReadError xml;  // Xml
};

struct Element {
  std::string tag;  // local name; "" for a text node
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<uint32_t> children;
  std::string text;  // text nodes
  uint32_t parent = 0;
  bool foreign = false;  // in a namespace other than SVG's
};

class Document {
 public:
  std::vector<Element> nodes;  // nodes[0]: the document itself
  std::unordered_map<std::string, uint32_t> ids;  // the first element with each id

  const std::string* attr(uint32_t node, std::string_view name) const;
  // The first element child of the document.
  std::optional<uint32_t> root() const;
  // The element an "#id" or "url(#id)" reference names.
  std::optional<uint32_t> find(std::string_view id) const;
};

// The data inflated when it starts with the gzip signature.
support::Result<std::string, ParseFailure> svg_text_of(std::span<const uint8_t> data);
support::Result<Document, ParseFailure> read_document(std::string_view text);

}  // namespace orvel::library::svg
