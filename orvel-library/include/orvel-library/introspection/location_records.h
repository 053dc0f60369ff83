// The convergence records of the location methods, and the subject line of
// a query whose answer kept changing.
#pragma once

#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/recorded_introspection.h"

namespace orvel::library {

// The three records share one shape: the location asked about and the span
// of the call that asked.
class LocationRecord : public LocatedRecord {
 public:
  enum class Question : uint8_t { Page, Position, PageNumbering };
  using LocatedRecord::LocatedRecord;

  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;

 protected:
  virtual Question question() const = 0;
  const char* name() const override;
};

class PageIntrospection final : public LocationRecord {
 public:
  static constexpr Hash128 kTypeId = {0x706167652d696e74ULL, 0x0000000000000001ULL};
  using LocationRecord::LocationRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::Page; }
};

class PositionIntrospection final : public LocationRecord {
 public:
  static constexpr Hash128 kTypeId = {0x706f736974696f6eULL, 0x0000000000000001ULL};
  using LocationRecord::LocationRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::Position; }
};

class PageNumberingIntrospection final : public LocationRecord {
 public:
  static constexpr Hash128 kTypeId = {0x6e756d6265726e67ULL, 0x0000000000000001ULL};
  using LocationRecord::LocationRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::PageNumbering; }
};

// The language name of the element at the location in the introspector
// ("element" when it has none), with the element's span when it has one.
struct ElementNamed {
  std::string name;
  std::optional<SpanBits> span;
};
ElementNamed name_element_at(const Introspector& introspector, Location location);

// The warning of a query whose matches kept changing: "number of {}" when
// the counts of the last two lists differ, else "query for {}".
Diagnostic describe_query_change(const Selector& selector, SpanBits span,
                                 const std::array<ContentMatches, kHistoryRuns>& matches);

}  // namespace orvel::library
