// The HTML writer: one pass over the flat tree with an explicit stack of
// open elements, so nesting of any depth is written without recursion.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "orvel-html/html_document.h"
#include "orvel-library/html/html_tags.h"

namespace orvel::html {

namespace lib = library;
using Kind = HtmlNode::Kind;
using utils::pico_constant;

namespace {

constexpr int kMaxIndent = 32;

// Tags whose contents are written exactly as they are.
bool keeps_contents(utils::PicoString tag) {
  return lib::html_tag_is_raw_text(tag) || tag == pico_constant("pre") ||
         tag == pico_constant("textarea");
}

// Tags that stand on a line of their own among their siblings: block-level
// elements, list items, table parts, the document's skeleton and the
// metadata elements of its head.
bool is_block_level(utils::PicoString tag) {
  uint8_t c = lib::html_tag_category(tag);
  return c == 0 || c == 9 || (c >= 10 && c <= 17) || c == 5 || c == 21 ||
         tag == pico_constant("html") || tag == pico_constant("head") ||
         tag == pico_constant("body");
}

void escape_text(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

void escape_attr(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void write_name(std::string& out, utils::PicoString name) {
  utils::ResolvedPicoString r = utils::resolve_pico_string(name);
  out.append(utils::resolved_pico_as_str(r));
}

class Writer {
 public:
  Writer(const HtmlTree& tree, const HtmlAnchors& anchors) : tree_(tree) { place_anchors(anchors); }

  // The sibling list from `first` as the children of an element whose
  // children stand at `depth`.
  void children(uint32_t first, int depth) {
    stack_.push_back(Open{first, depth, all_block(first), false, kNoNode, false});
    run();
  }

  // A list of top-level nodes as the children of a made-up element.
  void made_children(std::span<const uint32_t> list, int depth) {
    bool block = false;
    for (uint32_t i : list) {
      if (!stands_alone(i)) {
        block = false;
        break;
      }
      block = block || is_output(i);
    }
    for (uint32_t i : list) {
      stack_.push_back(Open{i, depth, block, false, kNoNode, true});
      run();
    }
    if (block) newline(depth - 1);
  }

  std::string out;

 private:
  struct Open {
    uint32_t next;
    int depth;  // of the lines of its children
    bool block;
    bool keep;
    uint32_t element;  // whose end tag closes the level; kNoNode for none
    bool only_one;     // the level writes one node, not its siblings
  };

  // Anchors: each names the first element of its element's output, or an
  // empty span before that output when the element has an id already, or
  // the output starts with text (or is empty).
  void place_anchors(const HtmlAnchors& anchors) {
    if (anchors.empty()) return;
    for (uint32_t i = 0; i < tree_.nodes.size(); ++i) {
      const HtmlNode& n = tree_.nodes[i];
      if (n.kind != Kind::Start) continue;
      auto name = anchors.find(n.location.hash);
      if (name == anchors.end()) continue;
      uint32_t target = kNoNode;
      for (uint32_t j = n.next_sibling; j != kNoNode; j = tree_.nodes[j].next_sibling) {
        const HtmlNode& m = tree_.nodes[j];
        if (m.kind == Kind::Start) continue;
        if (m.kind == Kind::End) {
          if (m.location == n.location) break;
          continue;
        }
        if (m.kind == Kind::Element && !m.attrs.get(pico_constant("id")) && !element_id_.count(j))
          target = j;
        break;
      }
      if (target != kNoNode)
        element_id_.emplace(target, name->second);
      else
        span_id_.emplace(i, name->second);
    }
  }

  // Whether the node writes anything.
  bool is_output(uint32_t i) const {
    const HtmlNode& n = tree_.nodes[i];
    return n.kind == Kind::Element || n.kind == Kind::Text || n.kind == Kind::Markup ||
           span_id_.count(i) != 0;
  }

  // Whether the node may stand on a line of its own: a block-level
  // element, or a marker that writes nothing.
  bool stands_alone(uint32_t i) const {
    const HtmlNode& n = tree_.nodes[i];
    if (n.kind == Kind::Start) return span_id_.count(i) == 0;
    if (n.kind == Kind::End) return true;
    return n.kind == Kind::Element && is_block_level(n.tag);
  }

  bool all_block(uint32_t first) const {
    bool any = false;
    for (uint32_t i = first; i != kNoNode; i = tree_.nodes[i].next_sibling) {
      if (!stands_alone(i)) return false;
      any = any || is_output(i);
    }
    return any;
  }

  // Indentation stops growing past kMaxIndent levels, so that a document
  // nested deeply is not written in quadratic size.
  void newline(int depth) {
    out += '\n';
    out.append(static_cast<size_t>(std::clamp(depth, 0, kMaxIndent)) * 2, ' ');
  }

  void start_tag(uint32_t i) {
    const HtmlNode& n = tree_.nodes[i];
    out += '<';
    write_name(out, n.tag);
    for (const lib::HtmlAttr& a : n.attrs.list) {
      out += ' ';
      write_name(out, a.name);
      out += "=\"";
      escape_attr(out, a.value.view());
      out += '"';
    }
    if (auto id = element_id_.find(i); id != element_id_.end()) {
      out += " id=\"";
      escape_attr(out, id->second.view());
      out += '"';
    }
    out += '>';
  }

  void end_tag(utils::PicoString tag) {
    out += "</";
    write_name(out, tag);
    out += '>';
  }

  void run() {
    size_t base = stack_.size() - 1;
    while (stack_.size() > base) {
      Open& top = stack_.back();
      if (top.next == kNoNode) {
        Open done = top;
        stack_.pop_back();
        if (done.element != kNoNode) {
          if (done.block) newline(done.depth - 1);
          end_tag(tree_.nodes[done.element].tag);
        }
        continue;
      }
      uint32_t i = top.next;
      const HtmlNode& n = tree_.nodes[i];
      top.next = top.only_one ? kNoNode : n.next_sibling;
      bool block = top.block;
      bool keep = top.keep;
      int depth = top.depth;
      switch (n.kind) {
        case Kind::Start:
          if (auto id = span_id_.find(i); id != span_id_.end()) {
            if (block) newline(depth);
            out += "<span id=\"";
            escape_attr(out, id->second.view());
            out += "\"></span>";
          }
          break;
        case Kind::End:
          break;
        case Kind::Text:
          if (keep && raw_parent())
            out += n.text;
          else
            escape_text(out, n.text);
          break;
        case Kind::Markup:
          out += n.text;
          break;
        case Kind::Element: {
          if (block) newline(depth);
          start_tag(i);
          if (lib::html_tag_is_void(n.tag)) break;
          bool inner_keep = keep || keeps_contents(n.tag);
          bool inner_block = !inner_keep && all_block(n.first_child);
          stack_.push_back(Open{n.first_child, depth + 1, inner_block, inner_keep, i, false});
          break;
        }
      }
    }
  }

  // Whether the innermost open element is `script` or `style`.
  bool raw_parent() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
      if (it->element != kNoNode) return lib::html_tag_is_raw_text(tree_.nodes[it->element].tag);
    return false;
  }

  const HtmlTree& tree_;
  std::vector<Open> stack_;
  std::unordered_map<uint32_t, lib::Str> element_id_;
  std::unordered_map<uint32_t, lib::Str> span_id_;
};

std::string join(const std::vector<lib::Str>& items) {
  std::string out;
  for (const lib::Str& s : items) {
    if (!out.empty()) out += ", ";
    out.append(s.view());
  }
  return out;
}

void meta(std::string& out, std::string_view name, std::string_view content) {
  out += "\n    <meta name=\"";
  out.append(name);
  out += "\" content=\"";
  escape_attr(out, content);
  out += "\">";
}

}  // namespace

std::string write_html_document(const HtmlDocument& document) {
  static const HtmlTree kEmpty;
  const HtmlTree& tree = document.tree ? *document.tree : kEmpty;
  const lib::DocumentInfo& info = document.info;
  const std::optional<lib::Location>& endnotes = document.endnotes;
  Writer w(tree, document.anchors);
  w.out = "<!DOCTYPE html>";
  for (uint32_t i = tree.first; i != kNoNode; i = tree.nodes[i].next_sibling)
    if (tree.nodes[i].kind == Kind::Element && tree.nodes[i].tag == pico_constant("html")) {
      w.children(tree.first, 0);
      w.out += '\n';
      return std::move(w.out);
    }

  std::string& out = w.out;
  out += "\n<html lang=\"";
  if (info.locale) {
    escape_attr(out, info.locale->lang.text());
    if (info.locale->region) {
      out += '-';
      escape_attr(out, info.locale->region->text());
    }
  } else {
    out += "en";
  }
  out += "\">\n  <head>\n    <meta charset=\"utf-8\">";
  out += "\n    <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
  if (info.title) {
    out += "\n    <title>";
    escape_text(out, info.title->view());
    out += "</title>";
  }
  if (!info.author.empty()) meta(out, "author", join(info.author));
  if (info.description) meta(out, "description", info.description->view());
  if (!info.keywords.empty()) meta(out, "keywords", join(info.keywords));
  out += "\n  </head>\n  <body>";

  // The top level in order, the endnotes' run moved behind the rest.
  std::vector<uint32_t> body, notes;
  bool in_notes = false;
  for (uint32_t i = tree.first; i != kNoNode; i = tree.nodes[i].next_sibling) {
    const HtmlNode& n = tree.nodes[i];
    bool marks = endnotes && (n.kind == Kind::Start || n.kind == Kind::End) &&
                 n.location == *endnotes;
    if (marks && n.kind == Kind::Start) in_notes = true;
    (in_notes ? notes : body).push_back(i);
    if (marks && n.kind == Kind::End) in_notes = false;
  }
  body.insert(body.end(), notes.begin(), notes.end());
  w.made_children(body, 2);
  out += "</body>\n</html>\n";
  return std::move(w.out);
}

}  // namespace orvel::html
