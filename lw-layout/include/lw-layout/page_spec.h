// The page specification handed to the templates (spec.json): trim, bleed,
// margins and the text, opener, drop-capital, scene-break and running-head
// settings of one interior pass, or the text settings of a manuscript.
//
// Contract: pure functions of resolved settings; between two passes of one
// layout only "margins"."inside" differs. Values are lw::json::Value (keys in
// ascending byte order), written with `lw::json::write_compact`.
#pragma once

#include "lw-json/value.h"
#include "lw-layout/format_settings.h"
#include "lw-layout/profile.h"

namespace lw::layout {

// The four margins of a layout, inches.
struct PageMargins {
  double top = 0;
  double bottom = 0;
  double inside = 0;
  double outside = 0;
  bool operator==(const PageMargins&) const = default;
};

// The interior spec of one pass; `margins.inside` is this pass's gutter.
json::Value make_spec_value(const FormatSettings& settings, const Profile& profile, Size trim,
                            const PageMargins& margins);

// The manuscript spec: the text family and language only.
json::Value manuscript_spec_value(const FormatSettings& settings);

}  // namespace lw::layout
