// Entries read from fuzzed BibLaTeX, rendered with ten widely used styles in
// both sections: no crash, and output bounded by a fixed multiple of the
// input's size (an entry's fields come from the input, inherited ones too).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lw-csl/archive.h"
#include "lw-csl/biblatex.h"
#include "lw-csl/render.h"

namespace {

struct Styled {
  const lw::csl::Style* style;
  lw::csl::LocaleChain locale;
};

const std::vector<Styled>& styles() {
  static const std::vector<Styled> out = [] {
    constexpr std::array<std::string_view, 10> kNames = {
        "ieee",   "apa",   "chicago-author-date",      "chicago-notes",    "modern-language-association",
        "nature", "vancouver", "harvard-cite-them-right", "elsevier-harvard", "american-chemical-society"};
    std::vector<Styled> found;
    auto entries = lw::csl::archive();
    for (std::string_view name : kNames)
      for (std::size_t i = 0; i < entries.size(); ++i) {
        bool named = false;
        for (std::string_view n : entries[i].names) named = named || n == name;
        const auto& style = lw::csl::decode_archive_entry(i);
        if (!named || !style) continue;
        found.push_back(
            Styled{style->get(), lw::csl::resolve_locale(style->get(), lw::csl::builtin_locales(), "")});
        break;
      }
    if (found.size() != kNames.size()) __builtin_trap();  // a style missing from the build
    return found;
  }();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto library = lw::csl::read_biblatex(text);
  if (!library) return 0;
  lw::csl::ItemState state;
  state.citation_number = static_cast<std::uint32_t>(size % 50);
  state.has_locator = size % 2 == 0;
  // A few entries are enough to reach every path; more only slow the run.
  std::size_t count = std::min<std::size_t>(library->entries.size(), 4);
  for (std::size_t e = 0; e < count; ++e) {
    lw::csl::ItemData item = library->entries[e]->to_item();
    for (const Styled& s : styles())
      for (auto section : {lw::csl::Section::Citation, lw::csl::Section::Bibliography}) {
        lw::csl::Rendered r = lw::csl::render_item(*s.style, section, item, state, s.locale);
        if (r.plain().size() > 64 * size + 65536) __builtin_trap();
      }
  }
  return 0;
}
