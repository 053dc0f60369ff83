// The interface language of the texts the core composes for the author
// (check texts, cover notes). Process-wide: English until the front end
// chooses, Spanish while the last code it gave begins with "es".
#pragma once

#include <string>
#include <string_view>

#include "lw-layout/profile.h"

namespace lw::layout {

enum class UiLanguage { english, spanish };

// Lower-cases `code`; Spanish when it begins with "es", else English.
void set_ui_language(std::string_view code);
UiLanguage ui_language();

// The printer's name as the texts show it in `language`.
std::string profile_display_name(const Profile& profile, UiLanguage language);
inline std::string profile_display_name(const Profile& profile) {
  return profile_display_name(profile, ui_language());
}

}  // namespace lw::layout
