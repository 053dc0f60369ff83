/*
 * Builds XML text in one growing string, keeping a stack of open elements and a flag for whether
 * the latest start tag can still take attributes. start closes the parent's tag and opens a new
 * one, attributes follow while the tag is open, and end writes either a self-closing tag or a full
 * end tag. Attribute values pass through append_escaped, except those a caller appends itself
 * through raw_attr, which it must finish with close_attr.
 */
#include "orvel-svg/xml_writer.h"

#include "orvel-svg/text_forms.h"
#include "support/expect.h"

namespace orvel::svg {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `i`, 0 when it is not one
// (truncated, overlong, a surrogate or beyond U+10FFFF).
size_t utf8_sequence(std::string_view s, size_t i, char32_t& c) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  // Leads 0x80 to 0xC1 are continuation bytes or start overlong forms, so they get length 0.
  size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (n == 0 || b0 > 0xF4 || i + n > s.size()) return 0;
  // Keeps the payload bits of the lead byte: for n = 3 the mask is 0x7F >> 3 = 0x0F.
  c = b0 & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Two-byte forms need no check here, since a lead of 0xC2 already starts at 0x80.
  if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF))) return 0;
  if (c >= 0xD800 && c <= 0xDFFF) return 0;
  return n;
}

}  // namespace

// Plain bytes are gathered into runs and copied together. '>' and the apostrophe pass unchanged,
// which suffices for text inside double quotes.
void append_escaped(std::string& out, std::string_view text) {
  size_t run = 0;  // start of the bytes copied as they are
  auto flush = [&](size_t upto) { out.append(text.substr(run, upto - run)); };
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '&' && b != '<') {
      ++i;
      continue;
    }
    flush(i);
    size_t len = 1;
    if (b < 0x80) {
      switch (b) {
        case '"': out.append("&quot;"); break;
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        // Written as references because an XML parser turns literal tabs and line breaks in
        // attribute values into spaces.
        case '\t': out.append("&#9;"); break;
        case '\n': out.append("&#10;"); break;
        case '\r': out.append("&#13;"); break;
        default: out.append(kReplacement); break;  // no XML 1.0 form exists
      }
    } else {
      char32_t c = 0;
      len = utf8_sequence(text, i, c);
      // U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, so one replacement stands
      // for the whole sequence.
      if (len == 0 || c == 0xFFFE || c == 0xFFFF) {
        out.append(kReplacement);
        // Skipping a single byte lets decoding pick up again at the next one.
        if (len == 0) len = 1;
      } else {
        out.append(text.substr(i, len));
      }
    }
    i += len;
    run = i;
  }
  flush(text.size());
}

void XmlWriter::close_start_tag() {
  if (tag_open_) out_.push_back('>');
  tag_open_ = false;
}

void XmlWriter::start(std::string_view name) {
  close_start_tag();
  out_.push_back('<');
  out_.append(name);
  open_.push_back(name);
  tag_open_ = true;
}

void XmlWriter::end() {
  support::expect(!open_.empty(), "an open element to end");
  if (tag_open_) {
    out_.append("/>");
  } else {
    out_.append("</");
    out_.append(open_.back());
    out_.push_back('>');
  }
  open_.pop_back();
  // Makes the parent write a full end tag, as it now has content.
  tag_open_ = false;
}

std::string& XmlWriter::raw_attr(std::string_view name) {
  support::expect(tag_open_, "an open start tag for an attribute");
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  return out_;
}

void XmlWriter::attr(std::string_view name, std::string_view value) {
  append_escaped(raw_attr(name), value);
  close_attr();
}

void XmlWriter::attr_number(std::string_view name, double value) {
  append_number(raw_attr(name), value);
  close_attr();
}

std::string XmlWriter::finish() && {
  while (!open_.empty()) end();
  return std::move(out_);
}

}  // namespace orvel::svg
