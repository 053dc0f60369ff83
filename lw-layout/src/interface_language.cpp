#include "lw-layout/interface_language.h"

#include <atomic>

namespace lw::layout {
namespace {

// Read by layout and cover jobs while a command may set it.
std::atomic<UiLanguage> g_language{UiLanguage::english};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void set_ui_language(std::string_view code) {
  // Only the first two characters decide, and a non-ASCII character never
  // lower-cases to "e" or "s", so ASCII folding is enough here.
  const bool spanish =
      code.size() >= 2 && ascii_lower(code[0]) == 'e' && ascii_lower(code[1]) == 's';
  g_language.store(spanish ? UiLanguage::spanish : UiLanguage::english);
}

UiLanguage ui_language() { return g_language.load(); }

std::string profile_display_name(const Profile& profile, UiLanguage language) {
  const bool spanish = language == UiLanguage::spanish;
  if (profile.id == "kdp-paperback")
    return spanish ? "Amazon KDP (tapa blanda)" : "Amazon KDP paperback";
  if (profile.id == "ingramspark-paperback")
    return spanish ? "IngramSpark (tapa blanda)" : "IngramSpark paperback";
  return profile.name;
}

}  // namespace lw::layout
