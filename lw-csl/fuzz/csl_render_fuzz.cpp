// Items made from fuzzed bytes, rendered with every style the archive holds
// in both sections: no crash, and output bounded by a fixed multiple of the
// item's size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lw-csl/archive.h"
#include "lw-csl/render.h"

namespace {

// Lines: type, title, container, page, volume, edition, "given|family" names
// separated by ';', a date "Y M D [Y M D]".
lw::csl::ItemData item_from(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  lines.resize(8);
  lw::csl::ItemData item;
  item.type = lines[0];
  item.set("title", lines[1]);
  item.set("container-title", lines[2]);
  item.set("page", lines[3]);
  item.set("volume", lines[4]);
  item.set("edition", lines[5]);
  item.set("locator", lines[5]);
  std::vector<lw::csl::Name> names;
  std::string_view rest = lines[6];
  while (!rest.empty()) {
    std::size_t end = std::min(rest.find(';'), rest.size());
    std::string_view one = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    lw::csl::Name n;
    std::size_t bar = one.find('|');
    if (bar == std::string_view::npos) n.literal = std::string(one);
    else {
      n.given = std::string(one.substr(0, bar));
      n.family = std::string(one.substr(bar + 1));
    }
    names.push_back(std::move(n));
  }
  item.set_names("author", names);
  int values[6] = {};
  std::size_t count = 0;
  long current = 0;
  bool in_number = false;
  for (char c : lines[7]) {
    if (c >= '0' && c <= '9') {
      current = std::min(current * 10 + (c - '0'), 100000L);
      in_number = true;
    } else if (in_number) {
      if (count < 6) values[count++] = static_cast<int>(current);
      current = 0;
      in_number = false;
    }
  }
  if (in_number && count < 6) values[count++] = static_cast<int>(current);
  if (count > 0) {
    lw::csl::Date date;
    date.start = {values[0], static_cast<std::uint8_t>(values[1] % 17), static_cast<std::uint8_t>(values[2] % 32)};
    if (count > 3)
      date.end = lw::csl::DatePoint{values[3], static_cast<std::uint8_t>(values[4] % 17),
                                    static_cast<std::uint8_t>(values[5] % 32)};
    item.set_date("issued", date);
  }
  return item;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  lw::csl::ItemData item = item_from(text);
  lw::csl::ItemState state;
  state.citation_number = static_cast<std::uint32_t>(size % 50);
  state.has_locator = size % 2 == 0;
  for (std::size_t i = 0; i < lw::csl::kArchiveSize; ++i) {
    const auto& style = lw::csl::decode_archive_entry(i);
    if (!style) continue;
    lw::csl::LocaleChain locale = lw::csl::resolve_locale(style->get(), lw::csl::builtin_locales(), "");
    for (auto section : {lw::csl::Section::Citation, lw::csl::Section::Bibliography}) {
      lw::csl::Rendered r = lw::csl::render_item(**style, section, item, state, locale);
      if (r.plain().size() > 64 * size + 65536) __builtin_trap();
    }
  }
  return 0;
}
