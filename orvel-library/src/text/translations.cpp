/*
 * Finds the word for a key in the built-in translation table and parses translation texts made of
 * "key = word" lines. A lookup packs language and region into one number, finds the table index by
 * binary search and reads that entry, which is parsed the first time it is needed and then kept
 * for the life of the process. A word missing for the region is sought under the bare language,
 * then in English.
 */
#include "orvel-library/text/translations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include "lw-text/unicode.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"
#include "translation_table.h"

namespace orvel::library {

namespace {

using translation_detail::kTranslationCount;
using translation_detail::kTranslations;

// The keys the engine asks for, so that a lookup indexes an array instead of
// hashing the key.
constexpr std::array<std::string_view, 11> kKnownKeys = {
    "figure", "table", "equation", "bibliography", "heading",  "outline",
    "raw",    "page",  "footnote", "email",        "telephone"};

// The index returned here is also the slot in ParsedEntry::known, so both follow the order of
// kKnownKeys. No index means the key has to be looked up in the parsed bundle instead.
std::optional<size_t> known_key_index(std::string_view key) {
  for (size_t i = 0; i < kKnownKeys.size(); ++i)
    if (kKnownKeys[i] == key) return i;
  return std::nullopt;
}

// A code of at most seven bytes and its length in one number, so that the
// table is searched without building strings.
uint64_t pack_code(std::string_view code) {
  // Seven bytes and the length fill the 64 bits exactly; an eighth would push the length out. "de"
  // packs to 0x026465.
  support::expect(code.size() < 8, "translation codes are short");
  uint64_t packed = code.size();
  // Without the cast a byte above 0x7F could be sign-extended and overwrite the bits already
  // packed.
  for (char c : code) packed = (packed << 8) | static_cast<unsigned char>(c);
  return packed;
}

// Spells the locale the way the table spells its codes, so that both pack to the same number: "fr"
// with region "CA" becomes "fr-CA", five bytes.
uint64_t pack_locale(const Lang& lang, const OptRegion& region) {
  char buf[8];
  size_t n = 0;
  for (char c : lang.text()) buf[n++] = c;
  if (region) {
    buf[n++] = '-';
    for (char c : region->text()) buf[n++] = c;
  }
  return pack_code({buf, n});
}

struct CodeIndex {
  // Packed code and table index; 100 entries fit the one-byte index.
  std::array<std::pair<uint64_t, uint8_t>, kTranslationCount> sorted;
  CodeIndex() {
    for (size_t i = 0; i < kTranslationCount; ++i)
      sorted[i] = {pack_code(kTranslations[i].code), static_cast<uint8_t>(i)};
    // Stable, so that of two equal codes the first in table order is found.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::optional<size_t> find(uint64_t packed) const {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), packed,
                               [](const auto& e, uint64_t p) { return e.first < p; });
    // The search yields the first code not below the wanted one, which may be a different code,
    // hence the equality test.
    if (it == sorted.end() || it->first != packed) return std::nullopt;
    return it->second;
  }
};

const CodeIndex& code_index() {
  static const CodeIndex index;
  return index;
}

// One entry's text, parsed on first use.
struct ParsedEntry {
  std::once_flag once;
  support::Result<TranslationBundle, Str> bundle = TranslationBundle{};
  // Empty can stand for "not defined" because parse_translations refuses empty words.
  std::array<std::string_view, kKnownKeys.size()> known{};  // empty: not defined
};

ParsedEntry& parsed_entry(size_t index) {
  static std::array<ParsedEntry, kTranslationCount> entries;
  ParsedEntry& e = entries[index];
  // Threads that ask for the same entry wait for one parse; different entries do not block each
  // other.
  std::call_once(e.once, [&] {
    e.bundle = parse_translations(kTranslations[index].text);
    // A failed parse also counts as done: the error stays in the bundle and is not tried again.
    if (!e.bundle) return;
    for (size_t k = 0; k < kKnownKeys.size(); ++k)
      if (auto it = e.bundle->find(kKnownKeys[k]); it != e.bundle->end()) e.known[k] = it->second;
  });
  return e;
}

Str malformed(std::string_view what) { return Str("malformed translation file: " + std::string(what)); }

// The word of `key` in the entry, when it defines it.
std::optional<std::string_view> word_in(size_t index, std::optional<size_t> known,
                                        std::string_view key) {
  ParsedEntry& e = parsed_entry(index);
  // A bad built-in text stops here, while load_translations_cached hands the same error to its
  // caller.
  support::expect(e.bundle.ok(), "the built-in translations parse");
  if (known) {
    if (!e.known[*known].empty()) return e.known[*known];
    return std::nullopt;
  }
  if (auto it = e.bundle->find(key); it != e.bundle->end()) return it->second;
  return std::nullopt;
}

}  // namespace

// The array is static, so the returned span stays valid after the call.
std::span<const BuiltinTranslation> builtin_translations() {
  static const auto all = [] {
    std::array<BuiltinTranslation, kTranslationCount> out;
    for (size_t i = 0; i < kTranslationCount; ++i)
      out[i] = {kTranslations[i].code, kTranslations[i].text};
    return out;
  }();
  return all;
}

support::Result<TranslationBundle, Str> parse_translations(std::string_view text) {
  TranslationBundle out;
  text = lw::text::trim_white_space(text);
  // Without this return, blank text would reach the loop as a line without "=" and fail.
  if (text.empty()) return out;
  size_t start = 0;
  // The last line sets start to size + 1, which ends the loop: "a=b" has size 3, end 3 and start
  // 4.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lw::text::trim_white_space(line).starts_with('#')) continue;
    // The first "=" splits the line, so "a = b = c" gives key "a" and word "b = c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return support::err(malformed("line without \"=\""));
    std::string_view key = lw::text::trim_white_space(line.substr(0, eq));
    std::string_view word = lw::text::trim_white_space(line.substr(eq + 1));
    if (word.empty()) return support::err(malformed("empty translation value"));
    if (!out.emplace(key, word).second) return support::err(malformed("duplicate key"));
  }
  return out;
}

// An unknown locale gives an empty bundle, not an error, and the bare language is not tried.
support::Result<TranslationBundle, Str> load_translations_cached(const Lang& lang,
                                                                 const OptRegion& region) {
  auto index = code_index().find(pack_locale(lang, region));
  if (!index) return TranslationBundle{};
  return parsed_entry(*index).bundle;
}

// The fallback works key by key: a regional entry that lacks this key still lets the language
// entry answer.
std::string_view translate_cached(const Lang& lang, const OptRegion& region,
                                  std::string_view key) {
  const CodeIndex& codes = code_index();
  const std::optional<size_t> known = known_key_index(key);
  if (region)
    if (auto index = codes.find(pack_locale(lang, region)))
      if (auto word = word_in(*index, known, key)) return *word;
  if (auto index = codes.find(pack_locale(lang, std::nullopt)))
    if (auto word = word_in(*index, known, key)) return *word;
  // The table must hold the code "en"; its index is looked up once.
  static const size_t english = *codes.find(pack_code("en"));
  auto word = word_in(english, known, key);
  support::expect(word.has_value(), "English translates every key that is asked for");
  return *word;
}

Locale text_lang_region_in(const StyleChain& chain) {
  return {text_get(chain, text_field::kLang, Lang{}),
          text_get(chain, text_field::kRegion, OptRegion{})};
}

}  // namespace orvel::library
