/*
 * Turns the bytes of an SVG file into a flat node list linked by indices. svg_text_of inflates
 * gzip data and checks the text as UTF-8; read_document then runs the XML reader with a Builder as
 * its event sink. Builder keeps a stack of open node indices and a buffer of pending text, and
 * writes both elements and text runs into the Document it was given. Callers then move through the
 * result by index with attr, root and find.
 */
#include "document.h"

#include <zlib.h>

#include <optional>

#include "../../../diag/utf8_units.h"
#include "orvel-library/loading/xml_events.h"

namespace orvel::library::svg {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

support::Result<std::string, ParseFailure> inflate_gzip(std::span<const uint8_t> data) {
  z_stream z{};
  // 16 + window bits: a gzip wrapper.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return support::err(ParseFailure{ParseFailure::Kind::MalformedGzip, {}});
  std::string out;
  z.next_in = const_cast<Bytef*>(data.data());
  // avail_in is narrower than size_t, so the size is clamped instead of wrapping.
  z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
  int rc = Z_OK;
  char buf[1 << 16];
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    size_t got = sizeof buf - z.avail_out;
    // Tested before the append, so out stays within the limit; one pass adds at most 64 KiB.
    if (out.size() + got > kMaxInflated) {
      inflateEnd(&z);
      return support::err(ParseFailure{ParseFailure::Kind::TooLarge, {}});
    }
    out.append(buf, got);
    if (rc == Z_OK && got == 0 && z.avail_in == 0) break;  // truncated
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return support::err(ParseFailure{ParseFailure::Kind::MalformedGzip, {}});
  return out;
}

bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t n = s.size(), i = 0;
  // ASCII bytes are stepped over directly; next_unit is asked only about longer sequences and says
  // how far to move on.
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    utf8_units::Unit u = utf8_units::next_unit(p + i, n - i);
    if (!u.valid) return false;
    i += u.len;
  }
  return true;
}

class Builder final : public XmlEventSink {
 public:
  // Node 0 stands for the document and is the bottom of open_, so the first element, and text
  // outside it, have a parent to attach to.
  explicit Builder(Document& doc) : doc_(doc) {
    doc_.nodes.emplace_back();
    open_.push_back(0);
  }

  void start(const XmlName& name, std::span<const XmlAttribute> attrs) override {
    // Text before a child becomes its own node first, which keeps the children in document order.
    // The index below must be taken after this, since flush may add a node.
    flush();
    // open_ counts the document too, so 256 nested elements pass and the 257th stops the read.
    if (++elements_ > kMaxElements || open_.size() > kMaxDepth) {
      stop = "too large";
      return;
    }
    auto index = static_cast<uint32_t>(doc_.nodes.size());
    Element e;
    e.tag = name.local;
    e.foreign = name.uri && *name.uri != kSvgNamespace;
    e.parent = open_.back();
    e.attrs.reserve(attrs.size());
    for (const XmlAttribute& a : attrs) {
      // Attributes of other vocabularies (but xlink's and xml's) are not ours.
      if (a.name.uri && *a.name.uri != "http://www.w3.org/1999/xlink" &&
          *a.name.uri != "http://www.w3.org/XML/1998/namespace")
        continue;
      e.attrs.emplace_back(std::string(a.name.local), std::string(a.value));
      // try_emplace keeps the first element when an id is repeated. An id with a namespace, such
      // as xml:id, is not indexed.
      if (a.name.local == "id" && !a.name.uri) doc_.ids.try_emplace(std::string(a.value), index);
    }
    doc_.nodes.push_back(std::move(e));
    doc_.nodes[open_.back()].children.push_back(index);
    open_.push_back(index);
  }
  void end() override {
    if (stop) return;  // the element that stopped the parse was never opened
    // Trailing text belongs to the element being closed, so it is flushed before the pop.
    flush();
    open_.pop_back();
  }
  void text(std::string_view piece) override {
    // Pieces gather here until flush makes a single text node of them.
    if (!stop) text_.append(piece);
  }

  void flush() {
    if (text_.empty()) return;
    auto index = static_cast<uint32_t>(doc_.nodes.size());
    Element e;
    e.text = std::move(text_);
    e.parent = open_.back();
    doc_.nodes.push_back(std::move(e));
    doc_.nodes[open_.back()].children.push_back(index);
    // A moved-from string has unspecified content, so it is emptied before new text is appended.
    text_.clear();
  }

 private:
  Document& doc_;
  std::vector<uint32_t> open_;
  std::string text_;
  size_t elements_ = 0;
};

}  // namespace

const std::string* Document::attr(uint32_t node, std::string_view name) const {
  // If an element has both href and xlink:href, the one stored first wins. The pointer leads into
  // the node, so it lasts only while the node list is left alone.
  for (const auto& [k, v] : nodes[node].attrs)
    if (k == name) return &v;
  return nullptr;
}

std::optional<uint32_t> Document::root() const {
  for (uint32_t c : nodes[0].children)
    if (!nodes[c].tag.empty()) return c;
  return std::nullopt;
}

std::optional<uint32_t> Document::find(std::string_view id) const {
  // Both "#a" and "a" look up the id "a".
  if (id.starts_with("#")) id.remove_prefix(1);
  auto it = ids.find(std::string(id));
  if (it == ids.end()) return std::nullopt;
  return it->second;
}

support::Result<std::string, ParseFailure> svg_text_of(std::span<const uint8_t> data) {
  std::string text;
  if (data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    auto inflated = inflate_gzip(data);
    if (!inflated) return inflated;
    text = std::move(*inflated);
  } else {
    text.assign(reinterpret_cast<const char*>(data.data()), data.size());
  }
  // Inflated text goes through this check as well as plain text.
  if (!valid_utf8(text)) return support::err(ParseFailure{ParseFailure::Kind::NotUtf8, {}});
  return text;
}

support::Result<Document, ParseFailure> read_document(std::string_view text) {
  Document doc;
  Builder builder(doc);
  auto read = read_xml_events(text, builder);
  if (!read) {
    // A set stop means that Builder hit one of its limits, which is told apart from badly formed
    // XML.
    if (builder.stop) return support::err(ParseFailure{ParseFailure::Kind::TooLarge, {}});
    return support::err(ParseFailure{ParseFailure::Kind::Xml, std::move(read).error()});
  }
  builder.flush();
  return doc;
}

}  // namespace orvel::library::svg
