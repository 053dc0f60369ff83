// Weighted colour mixing in a target space, the one rule behind `mix` and
// gradient sampling, and the colour-space arguments both read.
//
// Contract: mixing works in 32-bit floats over the normalised components
// (grey repeated, hues wrapped into [0, 360)); in a hue space two colours
// take the shorter way round the hue circle and the averaged hue is not
// wrapped back. No result component is NaN. A process space is named by
// its constructor function, a spot space by the colorant value itself.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/color.h"

namespace orvel::library {

struct WeightedColor {
  Color color;
  float weight = 1.0f;
};

// The weighted mean of the colours converted into `space`. Fails with the
// conversion error, or "sum of weights must be positive".
HintedResult<Color> mix_in_space(std::span<const WeightedColor> entries, const TargetSpace& space);
// Two colours already in `space` (as gradient stops are), weights summing
// to more than 0: cannot fail.
Color mix_pair_in_space(const Color& a, float wa, const Color& b, float wb,
                        const TargetSpace& space);

// The constructor function of a process space, and the space of one.
const FunctionRecord& process_space_constructor(ProcessSpace space);
std::optional<ProcessSpace> process_space_of_constructor(const Value& v);
// The value a space reads back as: its constructor, or the colorant.
Value target_space_value(const TargetSpace& space);

// A spot colorant or one of the eight process constructors.
HintedResult<TargetSpace> cast_color_space(const Value& v);
// Every named "space", auto or a colour space; the last one given counts.
// Outer optional: given at all; inner: nothing for auto.
SourceResult<std::optional<std::optional<TargetSpace>>> take_named_color_space(Args& args);

}  // namespace orvel::library
