/*
 * Serves the built-in styles from data linked into the program: an index table is read once into
 * entries, and a style is parsed only when its index is first asked for. The number in a table
 * row, the position in archive() and the decoding slot are one and the same index. The outcome,
 * style or error, stays in a static slot, so returned references remain valid and later calls do
 * not parse again. Asking for a title goes through the same decoding and costs a full parse the
 * first time.
 */
#include "lw-csl/archive.h"

#include <array>
#include <mutex>
#include <optional>

#include "support/embedded_file.h"
#include "support/expect.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> csl_style_table();
std::span<const support::EmbeddedFile> csl_styles();
}  // namespace lw::embedded

namespace lw::csl {
namespace {

std::string_view as_text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t end = text.find(sep);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

std::vector<ArchiveEntry> read_table() {
  auto tables = lw::embedded::csl_style_table();
  support::expect(tables.size() == 1, "the style table is linked in");
  std::vector<ArchiveEntry> entries;
  for (std::string_view line : split(as_text(tables[0].bytes), '\n')) {
    if (line.empty() || line.starts_with('#')) continue;
    auto fields = split(line, '\t');
    support::expect(fields.size() == 4, "a style table row has index, names, origin and file");
    // The index is the number of entries read so far, so the first data row must say 0; blank and
    // comment lines do not count.
    support::expect(fields[0] == std::to_string(entries.size()), "style table rows are in index order");
    ArchiveEntry entry;
    entry.names = split(fields[1], ',');
    entry.file = fields[3];
    // An entry whose file is not found keeps empty data, which becomes an error only when that
    // style is decoded.
    for (const support::EmbeddedFile& f : lw::embedded::csl_styles())
      if (f.name == entry.file) entry.data = f.bytes;
    entries.push_back(std::move(entry));
  }
  support::expect(entries.size() == kArchiveSize, "the style table has 80 entries");
  return entries;
}

struct Slot {
  std::once_flag once;
  std::optional<DecodedStyle> style;
};

}  // namespace

std::span<const ArchiveEntry> archive() {
  static const std::vector<ArchiveEntry> entries = read_table();
  return entries;
}

const DecodedStyle& decode_archive_entry(std::size_t index) {
  support::expect(index < kArchiveSize, "an archive index is below 80");
  static std::array<Slot, kArchiveSize> slots;
  Slot& slot = slots[index];
  // Threads asking for the same style wait for one parse, while other styles have flags of their
  // own. Each way out of the lambda fills the slot, which the dereference below relies on.
  std::call_once(slot.once, [&] {
    const ArchiveEntry& entry = archive()[index];
    if (entry.data.empty()) {
      slot.style.emplace(support::err("the build has no data for built-in style `" +
                                      std::string(entry.names.front()) + "` (" +
                                      std::string(entry.file) + ")"));
      return;
    }
    auto parsed = parse_style(as_text(entry.data));
    if (!parsed) {
      slot.style.emplace(support::err(std::move(parsed).error()));
      return;
    }
    slot.style.emplace(std::make_shared<const Style>(std::move(parsed).value()));
  });
  return *slot.style;
}

std::string_view archive_title(std::size_t index) {
  const DecodedStyle& decoded = decode_archive_entry(index);
  return decoded ? std::string_view((*decoded)->info().title) : std::string_view();
}

}  // namespace lw::csl
