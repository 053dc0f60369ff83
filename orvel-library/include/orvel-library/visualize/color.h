// Colour conversions: every process colour into every process space, the
// conversion into a target space that may be a spot colorant, lightening
// inside a colour's own space, the hexadecimal text in both directions, and
// CMYK to sRGB through the embedded ICC profile.
//
// Contract: the conversions are pure and allocate nothing; they work in
// 32-bit floats and clamp only where the space's rules say so, so values out
// of range pass through unclamped elsewhere. No converter hands out a NaN
// component: a NaN result (huge Oklab components whose cubes give inf - inf)
// becomes 0. The CMYK transform is built once, on first use, and is then
// shared read-only by every thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

// The process spaces as conversion targets, in their published order.
enum class ProcessSpace : uint8_t { Oklab, Oklch, Srgb, D65Gray, LinearRgb, Hsl, Hsv, Cmyk };
inline constexpr int kProcessSpaces = 8;

// "Oklab", "Oklch", "Srgb", "D65Gray", "LinearRgb", "Hsl", "Hsv", "Cmyk".
std::string_view process_space_debug_name(ProcessSpace s);
// The space a process variant belongs to, and the variant a space yields.
ProcessSpace process_space_of(ColorSpace variant);
ColorSpace variant_of(ProcessSpace space);

// A conversion target: a process space, or a spot colorant (held by a
// shared reference: colorants are immutable, so sharing is holding by value).
struct TargetSpace {
  ProcessSpace process = ProcessSpace::Oklab;
  Rc<SpotColorant> colorant;  // set for a spot colorant space
  bool is_spot() const { return static_cast<bool>(colorant); }
};
// The own space of a colour: its variant's process space, or its colorant.
TargetSpace space_of_color(const Color& c);

ProcessColor color_to_srgb(const ProcessColor& c);
ProcessColor color_to_oklab(const ProcessColor& c);
ProcessColor color_to_oklch(const ProcessColor& c);
ProcessColor color_to_luma(const ProcessColor& c);
ProcessColor color_to_linear_rgb(const ProcessColor& c);
ProcessColor color_to_hsl(const ProcessColor& c);
ProcessColor color_to_hsv(const ProcessColor& c);
ProcessColor color_to_cmyk(const ProcessColor& c);
ProcessColor process_color_to_space(const ProcessColor& c, ProcessSpace space);

// A spot colour into a process space through its lightened fallback; into
// a spot colorant space only when it is the colour's own colorant. The
// failures carry their message and two hints.
HintedResult<Color> color_to_space(const Color& c, const TargetSpace& space);

// Lightens (f > 0) or darkens (f < 0) inside the colour's space.
ProcessColor color_lighten_by(const ProcessColor& c, double f);
// A spot colour's fallback lightened by one minus its tint: what every
// process-only consumer sees of it.
ProcessColor spot_lightened_fallback(const SpotColorant& colorant, double tint);
// A process colour as it is, a spot colour as its lightened fallback.
ProcessColor color_as_process(const Color& c);

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", the hash optional; the error
// is one of two plain messages.
HintedResult<ProcessColor> parse_hex_color(std::string_view text);
// "#rrggbb", with "aa" when the alpha byte is not 255.
std::string color_to_hex(const ProcessColor& c);

// Four CMYK inks to sRGB through the embedded profile, quantised to 8 bits.
ProcessColor cmyk_to_srgb(const ProcessColor& c);
// The embedded profile's bytes.
std::span<const uint8_t> ucmy_profile_bytes();

}  // namespace orvel::library
