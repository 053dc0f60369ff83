// Rendered citations and references back into content: text runs with
// their CSL formatting as emphasis, small capitals, strong, underline and
// scripts; display modes as blocks, indents and the label column; links to
// URLs and links from citations to their references; math markup
// evaluated, or shown raw when it does not evaluate.
//
// Contract: the only failures are a link's URL being empty or longer than
// 8000 bytes, as plain messages the caller places. A one-node list gives
// that node's content without a sequence around it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "lw-csl/rendered.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

struct WorksRenderer {
  EngineContext* engine = nullptr;  // its routines and world evaluate math markup
  SpanBits span = kDetachedSpan;
  // Content for a locator placeholder of citation item i.
  std::function<std::optional<Value>(uint32_t)> supplement;
  // Where an element that renders citation item i links to.
  std::function<std::optional<Location>(uint32_t)> link;
};

using RenderOutcome = support::Result<Value, Str>;
// Left-margin content lands in the slot; none: it stays in place.
using PrefixSlot = std::optional<Value>*;

RenderOutcome render_elem_children(const WorksRenderer& r, const lw::csl::Rendered& tree,
                                   std::span<const uint32_t> nodes, PrefixSlot prefix, bool trim);
RenderOutcome render_elem_child(const WorksRenderer& r, const lw::csl::Rendered& tree,
                                uint32_t node, PrefixSlot prefix, bool trim);
Value render_formatted_text(std::string_view text, SpanBits span, const lw::csl::Formatting& f,
                            bool trim);
Value apply_csl_formatting(Value content, const lw::csl::Formatting& f);
// The slot, holding the shared empty content when it held nothing.
Value& prefix_or_empty(std::optional<Value>& slot);

}  // namespace orvel::library
