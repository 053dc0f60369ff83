#include <expat.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/xml_events.h"

namespace orvel::library {

namespace {

// Expat joins URI, local name and prefix with this; it cannot occur in a
// name, and a namespace URI (an attribute value) has its line breaks
// normalized away.
constexpr char kSeparator = '\n';

// One pass over the name for its separators and its end: names are short,
// and a search for each costs more than the walk.
XmlName split_name(const XML_Char* raw) {
  const char* first = nullptr;
  const char* second = nullptr;
  const char* end = raw;
  for (; *end; ++end) {
    if (*end != kSeparator) continue;
    if (!first)
      first = end;
    else if (!second)
      second = end;
  }
  XmlName n;
  if (!first) {
    n.local = std::string_view(raw, static_cast<size_t>(end - raw));
    return n;
  }
  n.uri = std::string_view(raw, static_cast<size_t>(first - raw));
  const char* local_end = second ? second : end;
  n.local = std::string_view(first + 1, static_cast<size_t>(local_end - first - 1));
  if (second) n.prefix = std::string_view(second + 1, static_cast<size_t>(end - second - 1));
  return n;
}

// Forwards expat's callbacks and keeps what the error texts need: the
// names of the open elements as written and whether a root was seen.
class Relay {
 public:
  Relay(XML_Parser p, XmlEventSink& sink) : parser_(p), sink_(sink) {}

  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** attrs) {
    static_cast<Relay*>(self)->start(name, attrs);
  }
  static void XMLCALL on_end(void* self, const XML_Char*) {
    auto* r = static_cast<Relay*>(self);
    r->names_.resize(r->name_starts_.back());
    r->name_starts_.pop_back();
    r->sink_.end();
    r->check_stop();
  }
  static void XMLCALL on_text(void* self, const XML_Char* s, int len) {
    auto* r = static_cast<Relay*>(self);
    r->sink_.text(std::string_view(s, static_cast<size_t>(len)));
    r->check_stop();
  }
  static void XMLCALL on_comment(void* self, const XML_Char*) {
    static_cast<Relay*>(self)->sink_.comment_or_instruction();
  }
  static void XMLCALL on_instruction(void* self, const XML_Char*, const XML_Char*) {
    static_cast<Relay*>(self)->sink_.comment_or_instruction();
  }

  bool saw_root() const { return saw_root_; }
  std::string_view open_name() const {
    if (name_starts_.empty()) return {};
    return std::string_view(names_).substr(name_starts_.back());
  }

 private:
  void start(const XML_Char* raw, const XML_Char** attrs) {
    saw_root_ = true;
    XmlName n = split_name(raw);
    name_starts_.push_back(names_.size());
    if (!n.prefix.empty()) names_.append(n.prefix).push_back(':');
    names_.append(n.local);
    attrs_.clear();
    for (size_t i = 0; attrs[i]; i += 2) attrs_.push_back({split_name(attrs[i]), attrs[i + 1]});
    sink_.start(n, attrs_);
    check_stop();
  }
  void check_stop() {
    if (sink_.stop && !stopped_) {
      stopped_ = true;
      XML_StopParser(parser_, XML_FALSE);
    }
  }

  XML_Parser parser_;
  XmlEventSink& sink_;
  // The names of the open elements as written, one after another, and
  // where each begins.
  std::string names_;
  std::vector<size_t> name_starts_;
  std::vector<XmlAttribute> attrs_;
  bool saw_root_ = false;
  bool stopped_ = false;
};

bool is_name_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/' || c == '=' ||
         c == ';' || c == '<' || c == '&' || c == '"' || c == '\'';
}

std::string_view name_at(std::string_view text, size_t at) {
  size_t end = at;
  while (end < text.size() && !is_name_end(text[end])) ++end;
  return text.substr(at, end - at);
}

// The first attribute name repeated in the start tag around `at`.
std::string duplicate_attribute(std::string_view text, size_t at) {
  size_t open = text.rfind('<', std::min(at, text.size() - 1));
  if (open == std::string_view::npos) return "";
  size_t i = open + 1 + name_at(text, open + 1).size();
  std::vector<std::string_view> seen;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
    if (i >= text.size() || text[i] == '>' || text[i] == '/') break;
    std::string_view name = name_at(text, i);
    if (name.empty()) break;
    for (std::string_view s : seen)
      if (s == name) return std::string(name);
    seen.push_back(name);
    i = text.find_first_of("\"'", i + name.size());
    if (i == std::string_view::npos) break;
    i = text.find(text[i], i + 1);
    if (i == std::string_view::npos) break;
    ++i;
  }
  return "";
}

// The zero-based column in characters of byte `at` on its line.
uint64_t column_of(std::string_view text, size_t at) {
  at = std::min(at, text.size());
  size_t start = text.find_last_of("\r\n", at == 0 ? 0 : at - 1);
  start = (start == std::string_view::npos || at == 0) ? 0 : start + 1;
  uint64_t column = 0;
  for (size_t i = start; i < at; ++i)
    if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) ++column;
  return column;
}

class Parser {
 public:
  Parser() : parser_(XML_ParserCreateNS("UTF-8", kSeparator)) {}
  ~Parser() {
    if (parser_) XML_ParserFree(parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  XML_Parser get() const { return parser_; }

 private:
  XML_Parser parser_;
};

}  // namespace

support::Result<void, DataReadError> read_xml_events(std::string_view text, XmlEventSink& sink) {
  Parser owner;
  XML_Parser p = owner.get();
  if (!p) return support::err(DataReadError{"out of memory", LoadErrorPosition::none()});
  Relay relay(p, sink);
  XML_SetUserData(p, &relay);
  XML_SetReturnNSTriplet(p, 1);
  XML_SetElementHandler(p, Relay::on_start, Relay::on_end);
  XML_SetCharacterDataHandler(p, Relay::on_text);
  XML_SetCommentHandler(p, Relay::on_comment);
  XML_SetProcessingInstructionHandler(p, Relay::on_instruction);
  // External entities are never fetched: no handler, no parameter entities.
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);

  bool ok = true;
  size_t at = 0;
  do {
    size_t n = std::min<size_t>(text.size() - at, INT_MAX / 2);
    bool last = at + n == text.size();
    ok = XML_Parse(p, text.data() + at, static_cast<int>(n), last) == XML_STATUS_OK;
    at += n;
    if (last) break;
  } while (ok);
  if (sink.stop) return support::err(DataReadError{*sink.stop, LoadErrorPosition::none()});
  if (ok) return {};

  XML_Error code = XML_GetErrorCode(p);
  auto offset = static_cast<size_t>(std::max<XML_Index>(0, XML_GetCurrentByteIndex(p)));
  std::string detail;
  switch (code) {
    case XML_ERROR_TAG_MISMATCH: {
      // The offset is at "</" of the closing tag.
      size_t name = text.compare(offset, 2, "</") == 0 ? offset + 2 : offset;
      detail = "found closing tag '" + std::string(name_at(text, name)) + "' instead of '" +
               std::string(relay.open_name()) + "'";
      break;
    }
    case XML_ERROR_UNDEFINED_ENTITY: {
      size_t name = offset < text.size() && text[offset] == '&' ? offset + 1 : offset;
      detail = "unknown entity '" + std::string(name_at(text, name)) + "'";
      break;
    }
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      detail = "duplicate attribute '" + duplicate_attribute(text, offset) + "'";
      break;
    case XML_ERROR_NO_ELEMENTS:
      // An unclosed root ends the same way as a document without one.
      detail = relay.saw_root() ? XML_ErrorString(code) : "missing root node";
      break;
    default:
      detail = XML_ErrorString(code);
  }
  uint64_t line = XML_GetCurrentLineNumber(p);
  return support::err(DataReadError{
      detail, LoadErrorPosition::line_column(saturate_u32(line == 0 ? 0 : line - 1),
                                             saturate_u32(column_of(text, offset)))});
}

}  // namespace orvel::library
