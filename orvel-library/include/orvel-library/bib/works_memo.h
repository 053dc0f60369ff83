// The one way to the works: every citation group and bibliography that is
// shown asks here, and all of one layout iteration share one generation.
//
// Contract: the works are generated from the bibliographies and citation
// groups of the last layout (in document order) and reused while those
// elements and everything generation asked stay the same. Every call,
// cached or not, leaves a `BibliographyIntrospection` behind, so the
// compile loop repeats layout until citations and bibliographies settle.
// The call never fails.
#pragma once

#include "orvel-library/bib/works.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// Bibliographies or citation groups.
Selector works_selector();

Rc<const BibliographyWorks> bibliography_works_memo(EngineContext& engine, SpanBits span);
// How often generation ran rather than being answered by the cache.
uint64_t bibliography_works_generations();

// The note "citations and bibliographies did not stabilize" when the
// bibliographies and groups of the last two layouts differ.
class BibliographyIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x6269626c696f6772ULL, 0x0000000000000001ULL};
  explicit BibliographyIntrospection(SpanBits span) : span_(span) {}

  // "BibliographyIntrospection(Span(..))".
  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

  SpanBits span() const { return span_; }

 private:
  SpanBits span_;
};

}  // namespace orvel::library
