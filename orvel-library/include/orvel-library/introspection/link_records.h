// Links between the documents of a bundle: the convergence records of the
// anchor and document-path lookups, and the URL text a link is written as.
#pragma once

#include <string>
#include <variant>

#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/recorded_introspection.h"

namespace orvel::library {

// The record of asking which anchor an export assigned to a location.
class LinkAnchorIntrospection final : public LocatedRecord {
 public:
  static constexpr Hash128 kTypeId = {0x6c696e6b2d616e63ULL, 0x0000000000000001ULL};
  using LocatedRecord::LocatedRecord;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;

 protected:
  const char* name() const override { return "LinkAnchorIntrospection"; }
};

// The record of asking which document holds a location.
class PathIntrospection final : public LocatedRecord {
 public:
  static constexpr Hash128 kTypeId = {0x706174682d696e74ULL, 0x0000000000000001ULL};
  using LocatedRecord::LocatedRecord;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;

 protected:
  const char* name() const override { return "PathIntrospection"; }
};

// A link destination: an anchor in the same document, or a document of the
// bundle (root-relative paths starting with "/") with an anchor, possibly
// empty.
struct SameDocumentLink {
  std::string anchor;
};
struct OtherDocumentLink {
  std::string from_path;
  std::string to_path;
  std::string anchor;
};
using LinkDestination = std::variant<SameDocumentLink, OtherDocumentLink>;

// "#anchor", or the percent-encoded path from the linking document's
// directory to the target with "#anchor" appended as given. The text is
// not escaped for markup: exporters escape it where they write it into an
// attribute. Fails with "containing document has invalid path" when the
// linking document is the root itself.
support::Result<std::string, Str> relative_document_url(const LinkDestination& destination);

}  // namespace orvel::library
