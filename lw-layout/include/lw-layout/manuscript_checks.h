// The checks of a standard manuscript and the summary the author sees: the
// page size, the format, blind submission or the missing author and contact,
// empty chapters, pictures left out, the rounded word count, unconfirmed
// rules and the publication's own guidelines.
//
// Contract: `manuscript_checks` never fails and reads nothing but its input;
// each text of an English/Spanish pair follows `ui_language()` at the moment
// it is composed. Ids and levels never depend on the language.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lw-layout/book_data.h"
#include "lw-layout/format_settings.h"
#include "lw-layout/interior_checks.h"
#include "lw-layout/profile.h"

namespace lw::layout {

struct ManuscriptCheckInput {
  const Profile& profile;          // resolved, of kind "submission"
  const FormatSettings& settings;  // resolved
  std::string_view author;         // as stored
  std::vector<PageFacts> pages;
  const ManuscriptData& data;  // its tallies: picture uses, empty units, words
  std::uint64_t layout_ms = 0;
};

LayoutSummary manuscript_checks(const ManuscriptCheckInput& input);

}  // namespace lw::layout
