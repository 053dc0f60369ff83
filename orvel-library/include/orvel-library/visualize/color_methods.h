// The colour type's twelve methods: opacify, transparentize, mix, rotate,
// negate, desaturate, saturate, darken, lighten, to-hex, space and
// components.
//
// Contract: each reads `self` first, then its other positional parameter,
// then its named ones, rejects what is left and only then computes; the
// first failure ends the call. Argument errors stand at the argument,
// errors of the computation at the call's argument list. Nothing changes
// in place: every result is a new value.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& color_opacify_record();
const FunctionRecord& color_transparentize_record();
const FunctionRecord& color_mix_record();
const FunctionRecord& color_rotate_record();
const FunctionRecord& color_negate_record();
const FunctionRecord& color_desaturate_record();
const FunctionRecord& color_saturate_record();
const FunctionRecord& color_darken_record();
const FunctionRecord& color_lighten_record();
const FunctionRecord& color_to_hex_record();
const FunctionRecord& color_space_record();
const FunctionRecord& color_components_record();

}  // namespace orvel::library
