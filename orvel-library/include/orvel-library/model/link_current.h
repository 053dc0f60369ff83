// The destination of the enclosing link, as an internal style property of
// the link element, and the link marker that sets it around a body: what
// the link and outline rules use to make content clickable, and what
// inline layout and the exporters read inside it.
//
// Contract: the property holds no destination (a link covering the content
// whole clears it) or a copy of one; copies share the URL text. Its debug
// text is "None" or "Some(" + the destination's debug text + ")".
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

struct LinkCurrent {
  std::optional<Destination> dest;
};
inline constexpr uint8_t kLinkCurrentField = 2;

template <>
struct FieldType<LinkCurrent> {
  static Value to_value(const LinkCurrent&) { return Value(); }
  static void hash(DynHasher& h, const LinkCurrent& v);
  static bool eq(const LinkCurrent& a, const LinkCurrent& b);
  static std::string debug(const LinkCurrent& v);
};

Style link_current_property(Destination dest);
// Sets the current destination to none, for content a link covers whole.
Style link_current_cleared();
// The innermost destination, or nullptr when there is none.
const Destination* link_current_in(const StyleChain& styles);

// The body in a link marker (with the body's span and the alternative
// text) under the destination as the current one.
Value link_marker_content(Value body, Destination dest, std::optional<Str> alt);

}  // namespace orvel::library
