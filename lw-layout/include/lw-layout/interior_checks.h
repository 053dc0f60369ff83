// The preflight checks of a laid-out interior and the summary the author
// sees: page size, fonts, empty chapters, contents, margins against the
// printer's minimums, page count, a count just under a wider gutter, the
// printer's PDF note, odd counts, unconfirmed numbers, pictures, blank pages
// and three typographic hints.
//
// Contract: `interior_checks` never fails and reads nothing but its input;
// each text of an English/Spanish pair is chosen through `ui_language()` at
// the moment it is composed, so a language switch mid-run only affects the
// texts after it. Ids and levels never depend on the language. Lengths are
// written with `format_inches`, counts as plain integers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lw-layout/book_data.h"
#include "lw-layout/format_settings.h"
#include "lw-layout/page_spec.h"
#include "lw-layout/profile.h"

namespace lw::layout {

// "ok", "info", "warning" or "error", kept as the text it is written as.
using CheckLevel = std::string;

// One finding; an id occurs at most once in a list.
struct CheckItem {
  std::string id;
  CheckLevel level;
  std::string title;
  std::string detail;
  bool operator==(const CheckItem&) const = default;
};

// What a layout reports, fields in their written order.
struct LayoutSummary {
  std::string profile_id;
  std::string profile_name;
  double trim_w = 0;
  double trim_h = 0;
  std::uint32_t pages = 0;
  std::uint64_t words = 0;
  PageMargins margins;
  std::string margin_note;
  std::vector<CheckItem> checks;
  std::uint32_t passes = 0;
  std::uint64_t layout_ms = 0;
  std::string source_url;
  bool source_verified = false;
  std::optional<std::string> checked_on;
};

// The two facts the checks read of a finished page.
struct PageFacts {
  double w = 0;  // inches
  double h = 0;
  bool blank = false;  // its frame holds no item at all
};

struct InteriorCheckInput {
  const Profile& profile;        // resolved
  const FormatSettings& settings;  // resolved
  Size trim;
  PageMargins margins;  // inside: the margin the gutter loop chose
  std::vector<PageFacts> pages;
  const InteriorData& data;
  std::uint32_t passes = 0;
  std::uint64_t layout_ms = 0;
};

LayoutSummary interior_checks(const InteriorCheckInput& input);

// Three decimals, correctly rounded (ties to even), trailing zeros and point
// dropped, then " in": 0.875 → "0.875 in", 6 → "6 in", 0.0625 → "0.062 in".
std::string format_inches(double inches);

}  // namespace lw::layout
