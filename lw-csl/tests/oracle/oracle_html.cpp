/*
 * Reduces HTML to a canonical string, so that renderings which differ just in how they nest or
 * split their tags compare equal. canonical_html() scans the markup, gathers decoded text in a
 * buffer and hands it to Canonical, which tracks open elements on a stack and writes formatting
 * tags when text needs them. The result is meant for comparison, not display, since decoded
 * characters are not escaped again. bibliography_html() renders one bibliography item as HTML,
 * with its first field set apart where needed.
 */
#include "oracle_html.h"

#include <cstdint>
#include <vector>

#include "orvel-utils/utf8.h"

namespace lw::csl::oracle {
namespace {

enum Flag : std::uint8_t { Italic = 1, Bold = 2, SmallCaps = 4, Underline = 8, Sup = 16, Sub = 32 };
// Tags open in this order and close in reverse, so text that is both bold and italic comes out the
// same whichever element was outermost in the source.
constexpr struct {
  Flag flag;
  const char* name;
} kFlags[] = {{Italic, "i"}, {Bold, "b"}, {SmallCaps, "sc"}, {Underline, "u"}, {Sup, "sup"}, {Sub, "sub"}};

// One open element: the formatting in effect inside it, inherited formatting included, and whether
// closing it writes an end-of-block mark.
struct Frame {
  std::uint8_t state = 0;
  bool div = false;
};

// "&amp;", "&#38;", "&#x26;" and the like; anything else is kept as written.
std::string decode_entity(std::string_view e) {
  if (e == "amp") return "&";
  if (e == "lt") return "<";
  if (e == "gt") return ">";
  if (e == "quot") return "\"";
  if (e == "apos") return "'";
  if (e == "nbsp") return "\u00a0";
  if (e.size() > 1 && e[0] == '#') {
    bool hex = e[1] == 'x' || e[1] == 'X';
    std::uint32_t cp = 0;
    for (char c : e.substr(hex ? 2 : 1)) {
      // Setting bit 0x20 turns A to F into a to f. A character that is no digit in the base gives
      // -1, and the entity is then kept as written.
      int d = c >= '0' && c <= '9' ? c - '0' : hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      // Testing the limit before each multiplication keeps the number well within 32 bits. For
      // "#x26" the value goes from 2 to 2 * 16 + 6 = 38, an ampersand.
      if (d < 0 || cp > 0x10ffff) return "&" + std::string(e) + ";";
      cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    }
    std::string out;
    orvel::utils::append_utf8(out, cp);
    return out;
  }
  return "&" + std::string(e) + ";";
}

// Finds a double-quoted value. A missing attribute gives an empty string, and a value without its
// closing quote runs to the end of the tag.
std::string attribute(std::string_view tag, std::string_view name) {
  std::string key = std::string(name) + "=\"";
  auto at = tag.find(key);
  if (at == std::string_view::npos) return "";
  auto start = at + key.size();
  auto end = tag.find('"', start);
  return std::string(tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// The formatting a span's style attribute sets over the state it opens in.
std::uint8_t span_state(std::uint8_t state, std::string_view style) {
  // Matches the property as literal text, with no space after the colon.
  auto has = [&](std::string_view property) { return style.find(property) != std::string_view::npos; };
  auto set = [&](Flag f, bool on) { state = on ? (state | f) : (state & ~f); };
  if (has("font-style:italic") || has("font-style:oblique")) set(Italic, true);
  if (has("font-style:normal")) set(Italic, false);
  if (has("font-weight:bold")) set(Bold, true);
  if (has("font-weight:normal")) set(Bold, false);
  if (has("font-variant:small-caps")) set(SmallCaps, true);
  if (has("font-variant:normal")) set(SmallCaps, false);
  if (has("text-decoration:underline")) set(Underline, true);
  if (has("text-decoration:none")) set(Underline, false);
  // The short value also matches "super". Superscript and subscript exclude each other, so setting
  // one clears the other.
  if (has("vertical-align:sup")) state = (state | Sup) & ~Sub;
  if (has("vertical-align:sub")) state = (state | Sub) & ~Sup;
  if (has("vertical-align:baseline")) state &= ~(Sup | Sub);
  return state;
}

// Formatting is written late: opening or closing an inline element changes just the stack, and
// tags appear once text() finds that the wanted state differs from written_. An empty element thus
// leaves no trace, and two adjacent italic elements holding a and b become one italic run "ab".
class Canonical {
 public:
  void text(std::string_view t) {
    std::uint8_t state = frames_.empty() ? 0 : frames_.back().state;
    if (state != written_) {
      // Any change ends the whole run and reopens what still applies. Bold inside italic gives an
      // italic run followed by a separate italic and bold run, not one nested in the other.
      close_run();
      for (const auto& f : kFlags)
        if (state & f.flag) out_ += std::string("<") + f.name + ">";
      written_ = state;
    }
    out_ += t;
  }
  void open(std::string_view tag) {
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\n"));
    std::uint8_t state = frames_.empty() ? 0 : frames_.back().state;
    Frame f{state, false};
    if (name == "i" || name == "em") f.state |= Italic;
    else if (name == "b" || name == "strong") f.state |= Bold;
    else if (name == "sup") f.state = (state | Sup) & ~Sub;
    else if (name == "sub") f.state = (state | Sub) & ~Sup;
    else if (name == "span") f.state = span_state(state, attribute(tag, "style"));
    else if (name == "div") {
      f.div = true;
      std::string cls = attribute(tag, "class");
      // A class such as "csl-left-margin" is written as the mark [left-margin].
      if (cls != "csl-entry") block("[" + (cls.rfind("csl-", 0) == 0 ? cls.substr(4) : cls) + "]");
      else f.div = false;  // the entry's own block is not compared
    }
    // Unknown elements get a frame as well, because close() pops one frame per closing tag without
    // looking at its name.
    frames_.push_back(f);
  }
  void close() {
    if (frames_.empty()) return;
    if (frames_.back().div) block("[/]");
    frames_.pop_back();
  }
  std::string finish() {
    close_run();
    auto first = out_.find_first_not_of(" \n\t");
    auto last = out_.find_last_not_of(" \n\t");
    return first == std::string::npos ? std::string() : out_.substr(first, last - first + 1);
  }

 private:
  void close_run() {
    // Runs backwards so that the tag opened last closes first; the index is signed because it ends
    // at -1.
    for (int i = static_cast<int>(std::size(kFlags)) - 1; i >= 0; --i)
      if (written_ & kFlags[i].flag) out_ += std::string("</") + kFlags[i].name + ">";
    written_ = 0;
  }
  void block(const std::string& mark) {
    // Keeps a formatting run from crossing a block boundary. written_ is then 0, so the next
    // formatted text opens its tags anew.
    close_run();
    out_ += mark;
  }
  std::string out_;
  std::vector<Frame> frames_;
  std::uint8_t written_ = 0;
};

}  // namespace

std::string canonical_html(std::string_view html) {
  Canonical c;
  std::string pending;
  auto flush = [&] {
    // Whitespace with a line break is the layout of the HTML itself.
    if (pending.find_first_not_of(" \t\n") == std::string::npos && pending.find('\n') != std::string::npos)
      pending.clear();
    if (!pending.empty()) c.text(pending);
    pending.clear();
  };
  for (std::size_t i = 0; i < html.size();) {
    char ch = html[i];
    if (ch == '<') {
      auto end = html.find('>', i);
      // A "<" that no ">" follows is plain text, and so is the rest of the input.
      if (end == std::string_view::npos) {
        pending += html.substr(i);
        break;
      }
      // The buffered text goes out before the tag takes effect, so it gets the formatting it stood
      // in.
      flush();
      std::string_view tag = html.substr(i + 1, end - i - 1);
      // A self-closing tag opens no frame, since no closing tag would come to pop it.
      if (!tag.empty() && tag[0] == '/') c.close();
      else if (!tag.empty() && tag.back() == '/') {
      } else c.open(tag);
      i = end + 1;
    } else if (ch == '&') {
      auto end = html.find(';', i);
      // With no semicolon within ten bytes the ampersand is ordinary text, and scanning goes on
      // right after it.
      if (end == std::string_view::npos || end - i > 10) {
        pending += ch;
        ++i;
        continue;
      }
      pending += decode_entity(html.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      pending += ch;
      ++i;
    }
  }
  flush();
  return c.finish();
}

namespace {

// Whether the element or the first element below it sets a display mode.
bool has_display(const Rendered& r, std::uint32_t index) {
  // Goes down the first children, and ends at a node that is not an element or at an element
  // without children.
  for (;;) {
    const auto* e = std::get_if<RElem>(&r.nodes[index]);
    if (!e) return false;
    if (e->display && *e->display != Display::None) return true;
    if (e->children.empty()) return false;
    index = e->children.front();
  }
}

}  // namespace

std::string bibliography_html(const BibliographyItem& item) {
  // Fields that carry their own display need no blocks around them.
  if (!item.first_field || has_display(item.content, *item.first_field)) {
    if (!item.first_field) return item.content.html();
    // A copy with its root moved renders the first field's subtree alone and leaves the item
    // unchanged.
    Rendered field = item.content;
    field.root = *item.first_field;
    return field.html() + item.content.html();
  }
  Rendered field = item.content;
  field.root = *item.first_field;
  // These two classes are the ones canonical_html() turns into the marks [left-margin] and
  // [right-inline].
  return "<div class=\"csl-left-margin\">" + field.html() + "</div><div class=\"csl-right-inline\">" +
         item.content.html() + "</div>";
}

}  // namespace lw::csl::oracle
