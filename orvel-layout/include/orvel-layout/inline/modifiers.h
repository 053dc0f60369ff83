// Frame modifiers: the two styled states that are not laid out as content,
// the link that content belongs to and whether it is hidden, applied to the
// frame made of it; and the text shift that moves an inline frame with the
// baseline of the text it stands in.
//
//   LinkAndHide m = link_and_hide_state_in(styles);
//   apply_link_and_hide(frame, m, std::nullopt);   // a link item on top
//   apply_text_shift(engine, frame, styles);
//
// Contract: a frame without modifiers is left alone, its item list not
// copied; a changed frame's list is made its own first. Hiding keeps only
// introspection tags (a hidden linked frame loses its link too) and the
// size.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/model/link_current.h"

namespace orvel::layout {

// The link element's internal current destination: set by the link rule
// around linked content, none by default.
using library::link_current_cleared;
using library::link_current_in;
using library::link_current_property;
using library::LinkCurrent;

struct LinkAndHide {
  std::optional<library::Destination> link;
  bool hidden = false;
};

// How far the link area reaches beyond the frame: (left, top) and (right,
// bottom).
struct LinkExtension {
  library::Point top_left;
  library::Point bottom_right;
};

LinkAndHide link_and_hide_state_in(const library::StyleChain& styles);
void apply_link_and_hide(library::Frame& frame, const LinkAndHide& modifiers,
                         const std::optional<LinkExtension>& extension);
void apply_text_shift(library::EngineContext& engine, library::Frame& frame,
                      const library::StyleChain& styles);

}  // namespace orvel::layout

