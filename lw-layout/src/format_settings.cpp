/*
 * Brings a set of format settings into the ranges and choices the layout supports and finds the
 * printer profile that goes with them. resolve_settings changes the settings in place and returns
 * the profile, replacing unfit values instead of reporting them. The profile is settled first,
 * because the trim, font and bleed rules depend on it.
 */
#include "lw-layout/format_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "lw-text/unicode.h"
#include "support/expect.h"

namespace lw::layout {
namespace {

constexpr std::size_t kDescriptionMax = 4000;
constexpr std::size_t kCoverNameMax = 60;

// The match is exact, so a different case or a stray space also gives the fallback.
template <std::size_t N>
void keep_if_listed(std::string& value, const std::array<std::string_view, N>& allowed,
                    std::string_view fallback) {
  if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) value = fallback;
}

// A NaN has no place in a range; it takes the default so the layout never
// sees it (JSON cannot carry one, but a caller in code can).
void clamp(double& value, double lo, double hi, double if_nan) {
  value = std::isnan(value) ? if_nan : std::clamp(value, lo, hi);
}

// Trimming comes before the cut, so white space at the start does not use up the limit.
void trim_and_cut(std::string& value, std::size_t max_scalars) {
  value = std::string(lw::text::truncate_scalars(lw::text::trim_white_space(value), max_scalars));
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "urn:uuid:" and five groups of 8-4-4-4-12 lower-case hexadecimal digits.
bool is_urn_uuid(std::string_view id) {
  constexpr std::string_view kPrefix = "urn:uuid:";
  if (!id.starts_with(kPrefix)) return false;
  id.remove_prefix(kPrefix.size());
  // 32 digits and 4 hyphens: the first hyphen is at index 8, the next at 8 + 5 = 13, then 18 and
  // 23.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool hyphen_here = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_here ? id[i] != '-' : !is_lower_hex(id[i])) return false;
  }
  return true;
}

bool is_blank(std::string_view s) { return lw::text::trim_white_space(s).empty(); }

}  // namespace

FormatSettings default_settings() { return FormatSettings{}; }

Profile resolve_settings(FormatSettings& s) {
  const FormatSettings defaults;

  std::optional<Profile> found = find_profile(s.profile);
  if (!found) {
    // An unknown id falls back to a built-in profile, and the settings are updated so that they
    // name the profile returned.
    s.profile = "kdp-paperback";
    found = find_profile(s.profile);
    support::expect(found.has_value(), "built-in");
  }
  Profile profile = std::move(*found);

  if (profile.kind == "custom") {
    s.trim = "custom";
  } else {
    // A trim id kept from another profile may not be offered by this one; it then gives way to the
    // profile's default.
    const bool offered = std::any_of(profile.trim_sizes.begin(), profile.trim_sizes.end(),
                                     [&](const TrimSize& t) { return t.id == s.trim; });
    if (!offered) s.trim = profile.default_trim;
  }

  // This runs before the rule on kinds below: an unknown font in a submission first becomes
  // garamond and then liberation-serif.
  keep_if_listed(s.font,
                 std::array<std::string_view, 3>{"garamond", "liberation-serif", "courier-prime"},
                 "garamond");
  // A manuscript is set in Liberation Serif or Courier Prime only; a book
  // never in the typewriter face.
  if (profile.kind != "submission") {
    if (s.font == "courier-prime") s.font = "garamond";
  } else if (s.font == "garamond") {
    s.font = "liberation-serif";
  }

  // A size out of range moves to the nearest limit, so 20 becomes 14 and 8 becomes 9.
  clamp(s.font_size, 9, 14, defaults.font_size);
  keep_if_listed(s.scene_break,
                 std::array<std::string_view, 5>{"ornament", "asterisks", "dots", "line", "space"},
                 "ornament");
  if (!profile.interior_bleed_in) s.bleed = false;
  keep_if_listed(s.margin_size, std::array<std::string_view, 3>{"comfortable", "roomy", "snug"},
                 "comfortable");
  keep_if_listed(s.chapter_opener,
                 std::array<std::string_view, 5>{"classic", "ruled", "left", "numeral", "quiet"},
                 "classic");
  keep_if_listed(s.running_head,
                 std::array<std::string_view, 4>{"chapter", "book", "titles", "numbers"},
                 "chapter");

  clamp(s.custom_trim.w, 3, 12, defaults.custom_trim.w);
  clamp(s.custom_trim.h, 4, 17, defaults.custom_trim.h);
  clamp(s.custom_margins.top, 0.1, 3, defaults.custom_margins.top);
  clamp(s.custom_margins.bottom, 0.1, 3, defaults.custom_margins.bottom);
  clamp(s.custom_margins.inside, 0.1, 3, defaults.custom_margins.inside);
  clamp(s.custom_margins.outside, 0.1, 3, defaults.custom_margins.outside);

  if (is_blank(s.language)) s.language = "en";
  trim_and_cut(s.description, kDescriptionMax);
  trim_and_cut(s.cover, kCoverNameMax);
  // A malformed id is emptied, not repaired; upper-case hexadecimal digits count as malformed.
  if (!is_urn_uuid(s.book_id)) s.book_id.clear();

  return profile;
}

}  // namespace lw::layout
