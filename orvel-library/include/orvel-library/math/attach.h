// Attachments: a base with up to six attachments, the wrappers that force
// them to be scripts or limits, stretched glyphs and grouped primes.
//
// The six attachments of `attach` are `t` and `b` (top and bottom, placed
// beside or above and below the base as its class decides) and the four
// corners `tl`, `bl`, `tr`, `br`. Each is unset, none or content: unset
// reads the set rule's, else none; none stays none whatever the styles say.
// They are taken by name in that order whatever order the call gives them,
// which decides the error reported first. `limits` forces limits (in every
// size while `inline`, true unless set; else only in display size),
// `scripts` forces scripts; `stretch` stretches a glyph to `size` of the
// largest of it and its attachments (100% unless set); `primes` stands for
// `count` primes. The evaluator builds `attach` and `primes` from math
// syntax without their constructors. All are math-only; the math
// `AttachElem` is not the PDF attachment of the same type name.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/arg_casts.h"

namespace orvel::library::math {

class AttachElem : public ContentHeader {
 public:
  ContentValue base;
  std::optional<OptionalContent> t, b, tl, bl, tr, br;

  static constexpr ElementInfo info{"attach", "Attach", "A base with optional attachments.",
                                    "AttachElem", "math/attach"};
  static auto fields() {
    using E = AttachElem;
    auto none = [] { return OptionalContent{}; };
    return FieldList{
        Required<&E::base>{"base", "The base to which things are attached."},
        Settable<&E::t>{"t",
                        "The top attachment, smartly positioned at top-right or above the base.\n\n"
                        "You can wrap the base in `limits()` or `scripts()` to override the smart "
                        "positioning.",
                        none},
        Settable<&E::b>{"b",
                        "The bottom attachment, smartly positioned at the bottom-right or below "
                        "the base.\n\nYou can wrap the base in `limits()` or `scripts()` to "
                        "override the smart positioning.",
                        none},
        Settable<&E::tl>{"tl", "The top-left attachment (before the base).", none},
        Settable<&E::bl>{"bl", "The bottom-left attachment (before base).", none},
        Settable<&E::tr>{"tr", "The top-right attachment (after the base).", none},
        Settable<&E::br>{"br", "The bottom-right attachment (after the base).", none},
    };
  }
  // The usual call, a base and attachments by name, sorted into the fields
  // in one pass; any other list is taken field by field.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

// The attachment of field `index` (1 for `t` to 6 for `br`) as the chain
// alone gives it, the innermost first; none when no set rule gives one.
OptionalContent attachment_in_styles(const StyleChain& chain, uint8_t index);

class ScriptsElem : public ContentHeader {
 public:
  ContentValue body;

  static constexpr ElementInfo info{"scripts", "Scripts",
                                    "Forces a base to display attachments as scripts.",
                                    "ScriptsElem", "math/attach"};
  static auto fields() {
    return FieldList{Required<&ScriptsElem::body>{"body", "The base to attach the scripts to."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

class LimitsElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<bool> inline_;

  static constexpr ElementInfo info{"limits", "Limits",
                                    "Forces a base to display attachments as limits.",
                                    "LimitsElem", "math/attach"};
  static auto fields() {
    return FieldList{
        Required<&LimitsElem::body>{"body", "The base to attach the limits to."},
        Settable<&LimitsElem::inline_>{
            "inline",
            "Whether to also force limits in inline equations.\n\nWhen applying limits "
            "globally (e.g., through a show rule), it is typically a good idea to disable this.",
            [] { return true; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

class StretchElem : public ContentHeader {
 public:
  ContentValue body;
  std::optional<Rel> size;

  static constexpr ElementInfo info{"stretch", "Stretch", "Stretches a glyph.", "StretchElem",
                                    "math/attach"};
  static auto fields() {
    return FieldList{
        Required<&StretchElem::body>{"body", "The glyph to stretch."},
        Settable<&StretchElem::size>{
            "size",
            "The size to stretch to, relative to the maximum size of the glyph and its "
            "attachments.\n\nThe result need not have exactly this size: a stretched glyph is "
            "one of the font's larger variants or an assembly of its parts, whose sizes need "
            "not cover every span.",
            [] { return Rel{{}, {1.0}}; }},
    };
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
};

class PrimesElem : public ContentHeader {
 public:
  int64_t count = 0;  // never negative

  static constexpr ElementInfo info{
      "primes", "Primes",
      "Grouped primes.\n\nApostrophes stand for primes; they attach to the preceding element "
      "and move its superscript to the next level.",
      "PrimesElem", "math/attach"};
  static auto fields() {
    return FieldList{Required<&PrimesElem::count>{"count", "The number of grouped primes."}};
  }
  static constexpr CapabilitySet kCapabilities{Capability::MathOnly};
  // `count` as a non-negative integer.
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
};

}  // namespace orvel::library::math

namespace orvel::library {

// Every positional argument removed, with its value's span, in argument
// order; the named ones stay in their order. A list shared with another
// holder is copied first, so that holder never sees the removal.
std::vector<ValueWithSpan> args_take_all_positional(Args& args);

extern template const ElementRecord& element_record<math::AttachElem>();
extern template const ElementRecord& element_record<math::ScriptsElem>();
extern template const ElementRecord& element_record<math::LimitsElem>();
extern template const ElementRecord& element_record<math::StretchElem>();
extern template const ElementRecord& element_record<math::PrimesElem>();

}  // namespace orvel::library
