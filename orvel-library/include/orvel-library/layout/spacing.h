// The spacing elements: `h` (horizontal spacing in a paragraph) and `v`
// (vertical spacing in a flow), each holding one Spacing amount and a weak
// flag; the shared weak zero spacing and the math scope's named spacings.
// The text space between words is text/space.h's.
//
// `v` carries an internal `attach` flag (style property 2) that no name
// reaches: only the engine's own rules set it, and every set rule of `v`
// resets it to false for the spacing below.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

class HElem : public ContentHeader {
 public:
  Spacing amount;
  std::optional<bool> weak;

  static constexpr ElementInfo info{"h", "Spacing (H)", "Inserts horizontal spacing into a paragraph.",
                                    "HElem", "layout/spacing"};
  static auto fields() {
    return FieldList{
        Required<&HElem::amount>{"amount", "How much spacing to insert."},
        Settable<&HElem::weak>{"weak",
                               "If true, the spacing collapses at the start or end of a "
                               "paragraph. Moreover, from multiple adjacent weak spacings all but "
                               "the largest one collapse.",
                               [] { return false; }},
    };
  }
};

class VElem : public ContentHeader {
 public:
  static constexpr uint8_t kAttachField = 2;

  Spacing amount;
  std::optional<bool> weak;
  std::optional<bool> attach;  // internal: not a field, not reachable by name

  static constexpr ElementInfo info{"v", "Spacing (V)", "Inserts vertical spacing into a flow of blocks.",
                                    "VElem", "layout/spacing"};
  static auto fields() {
    return FieldList{
        Required<&VElem::amount>{"amount", "How much spacing to insert."},
        Settable<&VElem::weak>{"weak",
                               "If true, the spacing collapses at the start or end of a flow. "
                               "Moreover, from multiple adjacent weak spacings all but the largest "
                               "one collapse. Weak spacings will always collapse adjacent paragraph "
                               "spacing, even if the paragraph spacing is larger.",
                               [] { return false; }},
    };
  }
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
};

extern template const ElementRecord& element_record<HElem>();
extern template const ElementRecord& element_record<VElem>();

// The attach flag in force: the element's own, else the chain's, else false.
bool v_attach_get_or_style(const VElem& v, const StyleChain& chain);

// One content value, made on first use: an `h` of amount zero that is weak.
const Value& shared_weak_zero_spacing();

// Binds thin (1/6em), med (2/9em), thick (5/18em), quad (1em) and wide
// (2em) as `h` contents, for the math scope.
void define_math_spacings(Scope& scope);

}  // namespace orvel::library
