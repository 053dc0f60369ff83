// Feeds arbitrary JSON to the three readers of this library. Whatever a
// reader takes must write out and read back equal, and the settings and the
// cover question must then resolve and compute without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lw-json/json.h"
#include "lw-layout/cover_geometry_json.h"
#include "lw-layout/format_settings_json.h"
#include "lw-layout/profile_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace layout = lw::layout;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = lw::json::parse(text);
  if (!value.ok()) return 0;

  if (auto profile = layout::profile_from_json(*value); profile.ok()) {
    auto back = layout::read_profile(lw::json::write_compact(layout::profile_to_json(*profile)));
    if (!back.ok() || !(*back == *profile)) __builtin_trap();
  }

  if (auto settings = layout::format_settings_from_json(*value); settings.ok()) {
    auto back = layout::format_settings_from_json(layout::format_settings_to_value(*settings));
    if (!back.ok()) __builtin_trap();
    layout::FormatSettings resolved = *settings;
    const layout::Profile used = layout::resolve_settings(resolved);
    if (used.id != resolved.profile) __builtin_trap();
  }

  if (auto input = layout::cover_input_from_json(*value); input.ok()) {
    for (auto language : {layout::UiLanguage::english, layout::UiLanguage::spanish}) {
      auto geometry = layout::cover_geometry_core(*input, language);
      if (geometry.ok()) (void)layout::cover_geometry_json(*geometry);
    }
  }
  return 0;
}
