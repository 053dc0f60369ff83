// XmlWriter: the streaming writer of the SVG text, into one growing string.
//
//   XmlWriter w;
//   w.start("svg");
//   w.attr("width", "10pt");
//   w.start("path"); w.attr_number("x", 1.5); w.end();
//   std::string text = std::move(w).finish();   // <svg width="10pt"><path x="1.5"/></svg>
//
// Contract: elements carry attributes and children, never character
// content. A start tag stays open for attributes until the next child or
// end; an element without children is closed with "/>". No declaration, no
// indentation, no line break: the document is one line. Values given as
// text are escaped so the output is always well-formed: `"`, `&` and `<`
// as entities; tab, line feed and carriage return as character references
// (so attribute normalisation keeps them); other C0 controls, U+FFFE,
// U+FFFF and bytes that are not UTF-8 as U+FFFD. `raw_attr` hands out the
// buffer for values the caller builds of characters that need no escape
// (numbers, path data, identifiers), and `raw_element` for a whole
// childless element so built. Element names are string literals.
// Finishing closes every element still open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvel::svg {

class XmlWriter {
 public:
  explicit XmlWriter(size_t reserve = 4096) { out_.reserve(reserve); }

  void start(std::string_view name);
  void end();
  // An attribute of the element just started, its value escaped.
  void attr(std::string_view name, std::string_view value);
  void attr_number(std::string_view name, double value);
  // Opens the attribute and returns the buffer to append its value to;
  // `close_attr` ends it. The value must need no escaping.
  std::string& raw_attr(std::string_view name);
  void close_attr() { out_.push_back('"'); }
  // Hands out the buffer for a whole childless element ("<name .../>")
  // the caller writes, its values needing no escape.
  std::string& raw_element() {
    close_start_tag();
    return out_;
  }

  size_t depth() const { return open_.size(); }
  std::string finish() &&;

 private:
  void close_start_tag();
  std::string out_;
  std::vector<std::string_view> open_;
  bool tag_open_ = false;
};

// Appends `text` escaped for an attribute value.
void append_escaped(std::string& out, std::string_view text);

}  // namespace orvel::svg
