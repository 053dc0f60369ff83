/*
 * Hands out the built-in profiles as copies of one parsed list, whole or by exact id, and picks
 * the inside gutter for a page count from a list of bands.
 */
#include "lw-layout/profile.h"

#include "lw-layout/profile_json.h"
#include "support/expect.h"

namespace lw::layout {

namespace {

// The documents are fixed at build time, so they are read once; callers get
// copies of their own.
const std::vector<Profile>& parsed_builtin_profiles() {
  static const std::vector<Profile> profiles = [] {
    std::vector<Profile> parsed;
    parsed.reserve(builtin_profile_documents().size());
    for (std::string_view document : builtin_profile_documents()) {
      auto profile = read_profile(document);
      support::expect(profile.ok(), "a built-in profile is valid (checked by tests)");
      parsed.push_back(std::move(profile).value());
    }
    return parsed;
  }();
  return profiles;
}

}  // namespace

std::vector<Profile> builtin_profiles() { return parsed_builtin_profiles(); }

std::optional<Profile> find_profile(std::string_view id) {
  for (const Profile& profile : parsed_builtin_profiles()) {
    if (profile.id == id) return profile;
  }
  return std::nullopt;
}

double gutter_band_for(std::uint32_t pages, const std::vector<GutterBand>& bands) {
  support::expect(!bands.empty(), "a print profile has at least one gutter band");
  for (const GutterBand& band : bands) {
    if (band.from <= pages && pages <= band.to) return band.inside;
  }
  // Reached when no band holds the count. Below the first band its inside is used; otherwise, gaps
  // between bands included, the last band's. With bands 24-150 and 151-300, 10 pages take the
  // first and 400 the last, so bands must be in rising order.
  return pages < bands.front().from ? bands.front().inside : bands.back().inside;
}

}  // namespace lw::layout
