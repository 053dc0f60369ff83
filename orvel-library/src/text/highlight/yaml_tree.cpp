/*
 * Reads the first document of a YAML text into nodes by following libyaml's events.
 * read_yaml_document keeps a stack of the sequences and mappings still open and hangs new nodes on
 * the innermost one, while an alias adds a pointer to the node it names. A running count, with
 * aliases counted at their full size, bounds what a walk over the result can cost. When libyaml
 * reports a failure, syntax_error turns it into a message with line, column and byte offset.
 */
#include "yaml_tree.h"

#include <yaml.h>

#include <memory>
#include <unordered_map>

namespace orvel::library::highlight {
namespace {

// libyaml counts lines and columns in characters and from 0; the offset of
// that place in bytes is what the diagnostic needs.
std::size_t byte_offset_of(std::string_view text, std::size_t line, std::size_t column) {
  std::size_t i = 0;
  // The length comes from the lead byte alone and is cut at the end of the text, so a character
  // broken off there can't lead past it.
  auto char_len = [&](std::size_t at) -> std::size_t {
    unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, text.size() - at);
  };
  // Line breaks as the reader knows them: LF, CR LF, CR, NEL, LS and PS.
  auto break_len = [&](std::size_t at) -> std::size_t {
    std::string_view rest = text.substr(at);
    // CR LF has to be tested before the lone CR, or one break would count as two lines.
    if (rest.starts_with("\r\n")) return 2;
    if (rest.starts_with("\r") || rest.starts_with("\n")) return 1;
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
  };
  for (std::size_t l = 0; l < line && i < text.size();) {
    if (std::size_t b = break_len(i)) {
      i += b;
      ++l;
    } else {
      i += char_len(i);
    }
  }
  for (std::size_t c = 0; c < column && i < text.size() && break_len(i) == 0; ++c) i += char_len(i);
  return std::min(i, text.size());
}

LoadError syntax_error(std::string_view text, const yaml_parser_t& parser) {
  std::string message = "Invalid YAML file syntax: ";
  if (parser.context) {
    message += parser.context;
    message += ": ";
  }
  message += parser.problem ? parser.problem : "unknown error";
  LoadError e{std::move(message), std::nullopt, {}};
  ErrorPosition pos;
  if (parser.error == YAML_READER_ERROR) {
    // The reader names a byte offset only.
    pos.offset = std::min(parser.problem_offset, text.size());
    std::size_t line = 0, col = 0;
    for (std::size_t i = 0; i < pos.offset; ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 0;
      } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        ++col;
      }
    }
    pos.line = line + 1;
    pos.column = col + 1;
  } else {
    pos.line = parser.problem_mark.line + 1;
    pos.column = parser.problem_mark.column + 1;
    pos.offset = byte_offset_of(text, parser.problem_mark.line, parser.problem_mark.column);
  }
  e.position = pos;
  return e;
}

LoadError too_large() { return LoadError{"Invalid YAML file syntax: document too large", std::nullopt, {}}; }

// Ties the parser's memory to a scope, so the many returns below free it. It must not be copied,
// as both copies would delete the same buffers.
struct ParserGuard {
  yaml_parser_t parser;
  ParserGuard() { yaml_parser_initialize(&parser); }
  ~ParserGuard() { yaml_parser_delete(&parser); }
};

struct EventGuard {
  yaml_event_t event;
  // Set once a parse has succeeded; until then event is uninitialised and must not be deleted.
  bool live = false;
  ~EventGuard() {
    if (live) yaml_event_delete(&event);
  }
};

}  // namespace

support::Result<YamlDocument, LoadError> read_yaml_document(std::string_view text) {
  ParserGuard guard;
  yaml_parser_t& parser = guard.parser;
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);

  // Nodes point at each other, so they live in a deque, where emplace_back leaves earlier elements
  // in place. Moving the document keeps the pointers good; a copy would still point into the
  // original.
  YamlDocument doc;
  struct Anchor {
    YamlNode* node;
    std::size_t size;  // expanded size, once the node is complete
    bool complete;
  };
  // Anchoring a name again replaces its entry, so an alias means the latest node of that name
  // before it.
  std::unordered_map<std::string, Anchor> anchors;
  struct Open {
    YamlNode* node;
    std::string anchor;
    std::size_t size_before;  // the running count when the node began
    const YamlNode* pending_key = nullptr;
  };
  std::vector<Open> open;
  std::size_t count = 0;  // nodes so far, aliases expanded
  bool seen_document = false;

  // With nothing open the node becomes the root. In a mapping, keys and values arrive by turns, so
  // a key waits in pending_key until its value comes.
  auto add = [&](const YamlNode* node) {
    if (open.empty()) {
      doc.root = node;
      return;
    }
    Open& top = open.back();
    if (top.node->kind == YamlNode::Kind::Sequence) {
      top.node->items.push_back(node);
    } else if (!top.pending_key) {
      top.pending_key = node;
    } else {
      top.node->entries.emplace_back(top.pending_key, node);
      top.pending_key = nullptr;
    }
  };

  for (;;) {
    EventGuard ev;
    if (!yaml_parser_parse(&parser, &ev.event)) return support::err(syntax_error(text, parser));
    ev.live = true;
    yaml_event_t& e = ev.event;
    switch (e.type) {
      case YAML_STREAM_END_EVENT:
        if (!seen_document) return support::err(LoadError{"The file must contain at least one YAML document", {}, {}});
        return doc;
      case YAML_DOCUMENT_START_EVENT:
        seen_document = true;
        break;
      case YAML_DOCUMENT_END_EVENT:
        // Later documents are not read.
        return doc;
      case YAML_SCALAR_EVENT: {
        if (++count > kMaxYamlNodes) return support::err(too_large());
        YamlNode& n = doc.nodes.emplace_back();
        n.kind = YamlNode::Kind::Scalar;
        n.scalar.assign(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        n.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        if (e.data.scalar.anchor)
          anchors[reinterpret_cast<const char*>(e.data.scalar.anchor)] = Anchor{&n, 1, true};
        add(&n);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (++count > kMaxYamlNodes) return support::err(too_large());
        YamlNode& n = doc.nodes.emplace_back();
        bool seq = e.type == YAML_SEQUENCE_START_EVENT;
        n.kind = seq ? YamlNode::Kind::Sequence : YamlNode::Kind::Mapping;
        const yaml_char_t* anchor = seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor;
        std::string name = anchor ? reinterpret_cast<const char*>(anchor) : "";
        // Entered as incomplete, so that an alias met inside the node can be told apart.
        if (anchor) anchors[name] = Anchor{&n, 0, false};
        // The node joins its parent before it is pushed; the other way round it would be added to
        // itself.
        add(&n);
        // count - 1 leaves the node out, so that its final size includes it. If "&a [x, y]" comes
        // first, count goes from 0 to 3 and the size is 3; a later *a adds 3 more.
        open.push_back(Open{&n, std::move(name), count - 1});
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        Open top = std::move(open.back());
        open.pop_back();
        if (!top.anchor.empty()) {
          auto it = anchors.find(top.anchor);
          // The name may have been anchored again inside this node, as in "&a [&a x]"; the inner
          // entry must then stay untouched.
          if (it != anchors.end() && it->second.node == top.node) {
            it->second.size = count - top.size_before;
            it->second.complete = true;
          }
        }
        break;
      }
      case YAML_ALIAS_EVENT: {
        auto it = anchors.find(reinterpret_cast<const char*>(e.data.alias.anchor));
        if (it == anchors.end()) {
          return support::err(LoadError{"Invalid YAML file syntax: unknown anchor", std::nullopt, {}});
        }
        // An alias inside the node it names would expand without end.
        if (!it->second.complete) return support::err(too_large());
        // Both numbers are at most kMaxYamlNodes, so the sum can't wrap. Lists that each name the
        // one before twice more than double in size per level, and twenty levels of them pass the
        // limit.
        count += it->second.size;
        if (count > kMaxYamlNodes) return support::err(too_large());
        add(it->second.node);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace orvel::library::highlight
