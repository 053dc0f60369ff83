// The one expat reader behind every XML format (XML data, SVG pictures): it
// hands the document to a sink as events and turns expat's failures into a
// reader error with the line and column.
//
// Contract: the text is parsed as UTF-8 with namespace processing. Internal
// entity declarations are expanded; no external entity or external subset is
// ever read (no handler is installed and parameter entities are off), and
// expat's amplification limits stay at their defaults, so an entity bomb
// fails quickly. Names reach the sink split into namespace, local name and
// prefix; attributes by their local names in document order. A sink stops
// the parse by setting `stop`: the read then fails with that text and no
// position. Errors carry zero-based lines and columns (columns in
// characters).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

struct XmlName {
  std::optional<std::string_view> uri;
  std::string_view local;
  std::string_view prefix;
};

struct XmlAttribute {
  XmlName name;
  std::string_view value;
};

class XmlEventSink {
 public:
  virtual ~XmlEventSink() = default;
  virtual void start(const XmlName& name, std::span<const XmlAttribute> attrs) = 0;
  virtual void end() = 0;
  // Character data and CDATA, possibly in several pieces.
  virtual void text(std::string_view piece) = 0;
  virtual void comment_or_instruction() {}

  // Set by the sink to end the parse with this detail.
  std::optional<std::string> stop;
};

support::Result<void, DataReadError> read_xml_events(std::string_view text, XmlEventSink& sink);

}  // namespace orvel::library
