// Gradients: the constructors `gradient.linear`, `gradient.radial` and
// `gradient.conic`, the processing of their colour stops, sampling, and the
// methods of the gradient type's scope.
//
// Contract: a gradient record is immutable once built; it has at least two
// stops whose offsets rise from exactly 0 to exactly 1 and whose colours are
// already in the record's space. Sampling relies on that and cannot fail;
// every routine here is pure and safe from any thread. Stop processing is
// memoized process-wide on the stops (colour, offset, span) and the
// requested space.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/color.h"

namespace orvel::library {

// A stop as a constructor reads it: the offset may be left out.
struct StopInput {
  Color color;
  std::optional<Ratio> offset;
  SpanBits span = kDetachedSpan;
};

struct ProcessedStops {
  std::vector<GradientStop> stops;
  TargetSpace space;
};

// Resolves the space (auto: the one colorant every stop shares, else
// Oklab), converts the colours and fills in or checks the offsets.
SourceResult<ProcessedStops> process_gradient_stops(const std::vector<StopInput>& stops,
                                                    const std::optional<TargetSpace>& requested);

// The colour at a ratio (clamped to [0, 1]) or at an angle (a full turn
// maps onto [0, 1)).
Color gradient_sample(const GradientRecord& g, double t);
Color gradient_sample(const GradientRecord& g, Angle a);
TargetSpace gradient_color_space(const GradientRecord& g);
std::vector<GradientStop> gradient_stops_list(const GradientRecord& g);
// Drops each stop equal in colour and offset to the one kept before it.
void dedup_stops(std::vector<GradientStop>& stops);

// Every named "relative": "self", "parent" or auto; the last one counts.
CastInfo relative_cast_info();
SourceResult<std::optional<GradientRecord::Relative>> take_named_relative(Args& args);

// The sixteen functions of the gradient type, in their published order,
// built by the first caller while any others wait.
const Scope* gradient_type_scope();
// How often that scope has been built (once per process, for its tests).
size_t gradient_type_scope_builds();
const FunctionRecord& gradient_linear_record();
const FunctionRecord& gradient_radial_record();
const FunctionRecord& gradient_conic_record();

}  // namespace orvel::library
