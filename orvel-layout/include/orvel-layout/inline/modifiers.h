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

namespace orvel::layout {

// The link element's internal current destination: set by the link rule
// around linked content, none by default.
struct LinkCurrent {
  std::optional<library::Destination> dest;
};
inline constexpr uint8_t kLinkCurrentField = 2;
library::Style link_current_property(library::Destination dest);
// Sets the current destination to none, for content a link covers whole.
library::Style link_current_cleared();
const library::Destination* link_current_in(const library::StyleChain& styles);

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

namespace orvel::library {
template <>
struct FieldType<orvel::layout::LinkCurrent> {
  static Value to_value(const orvel::layout::LinkCurrent&) { return Value(); }
  static void hash(DynHasher& h, const orvel::layout::LinkCurrent& v);
  static bool eq(const orvel::layout::LinkCurrent& a, const orvel::layout::LinkCurrent& b);
  static std::string debug(const orvel::layout::LinkCurrent& v);
};
}  // namespace orvel::library
