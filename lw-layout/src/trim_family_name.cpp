#include <array>
#include <string>
#include <string_view>

#include "lw-layout/font_store.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::layout {
namespace {

// Tried in this order: the first word the text ends with is the one removed,
// so "bd" must not come before "bold" and "ex" not before "extra".
constexpr std::array<std::string_view, 32> kSuffixes = {
    "normal", "italic",    "oblique", "slanted",    "thin",     "th",  "hairline", "light",
    "lt",     "regular",   "medium",  "med",        "md",       "bold", "bd",      "demi",
    "extb",   "black",     "blk",     "bk",         "heavy",    "narrow", "condensed", "cond",
    "cn",     "cd",        "compressed", "expanded", "exp",     "vf",  "var",      "variable"};
constexpr std::array<std::string_view, 10> kModifiers = {"extra", "ext", "ex",  "x",   "semi",
                                                         "sem",   "sm",  "demi", "dem", "ultra"};

bool is_separator(char c) { return c == ' ' || c == '-' || c == '_'; }

const std::string_view* first_ending(std::string_view text, std::span<const std::string_view> words) {
  for (const std::string_view& w : words)
    if (text.ends_with(w)) return &w;
  return nullptr;
}

}  // namespace

std::string trim_family_name(std::string_view name) {
  name = lw::text::trim_white_space(name);
  while (name.starts_with('.')) name.remove_prefix(1);
  // ASCII lowering keeps every length, so lengths found on the copy cut the
  // original.
  const std::string lower = lw::text::ascii_lower(name);
  size_t kept = lower.size();
  for (;;) {
    const size_t before = kept;
    std::string_view rest(lower.data(), kept);
    bool removed = false;
    while (const std::string_view* suffix = first_ending(rest, kSuffixes)) {
      rest.remove_suffix(suffix->size());
      removed = true;
    }
    if (!removed) break;
    // A suffix counts only when a separator stands before it, or before a
    // modifier ("Extra", "Semi") that precedes it.
    if (!rest.empty() && is_separator(rest.back())) {
      rest.remove_suffix(1);
      kept = rest.size();
    }
    if (const std::string_view* modifier = first_ending(rest, kModifiers)) {
      const std::string_view head = rest.substr(0, rest.size() - modifier->size());
      if (!head.empty() && is_separator(head.back())) kept = head.size() - 1;
    }
    if (kept >= before) break;
  }
  return std::string(name.substr(0, kept));
}

}  // namespace lw::layout
