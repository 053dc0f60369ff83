/*
 * Maps a language code to its hyphenation patterns and minima. A language's index is its row in
 * one table: hyph_lang_of finds the row by code, and dictionary_for uses the same number in two
 * arrays built in row order. The arrays are filled on first use from the embedded pattern files.
 */
#include "inline/hyph/dictionaries.h"

#include <array>
#include <mutex>
#include <optional>

#include "orvel-layout/inline/hyph/hyphenate.h"
#include "support/embedded_file.h"
#include "support/expect.h"

namespace lw::embedded {
std::span<const support::EmbeddedFile> hyph_patterns();
}

namespace orvel::layout {
namespace {

struct LangRow {
  std::string_view code;   // two-letter language code
  std::string_view file;   // pattern file code
  std::string_view latin;  // pattern file for Latin-script words, if other
  // The fewest characters a pattern break leaves before and after it. With 2 and 3, a word of six
  // characters can break after its second or third, and one of four not at all.
  uint8_t left_min;
  uint8_t right_min;
};

// Minima as the patterns' own language table gives them. Norwegian has one
// set of patterns for all three codes (the nb and nn files are identical).
constexpr std::array kLangs = {
    LangRow{"af", "af", "", 1, 2},         LangRow{"as", "as", "", 1, 1},
    LangRow{"be", "be", "", 2, 2},         LangRow{"bg", "bg", "", 2, 2},
    LangRow{"bn", "bn", "", 1, 1},         LangRow{"ca", "ca", "", 2, 2},
    LangRow{"cs", "cs", "", 2, 3},         LangRow{"da", "da", "", 2, 2},
    LangRow{"de", "de-1996", "", 2, 2},    LangRow{"el", "el-monoton", "", 1, 1},
    LangRow{"en", "en-us", "", 2, 3},      LangRow{"es", "es", "", 2, 2},
    LangRow{"et", "et", "", 2, 3},         LangRow{"fi", "fi", "", 2, 2},
    LangRow{"fr", "fr", "", 2, 3},         LangRow{"gl", "gl", "", 2, 2},
    LangRow{"gu", "gu", "", 1, 1},         LangRow{"hi", "hi", "", 1, 1},
    LangRow{"hr", "hr", "", 2, 2},         LangRow{"hu", "hu", "", 2, 2},
    LangRow{"is", "is", "", 2, 2},         LangRow{"it", "it", "", 2, 2},
    LangRow{"ka", "ka", "", 1, 2},         LangRow{"kn", "kn", "", 1, 1},
    LangRow{"ku", "kmr", "", 2, 2},        LangRow{"la", "la", "", 2, 2},
    LangRow{"lt", "lt", "", 2, 2},         LangRow{"ml", "ml", "", 1, 1},
    LangRow{"mn", "mn-cyrl", "", 2, 2},    LangRow{"mr", "mr", "", 1, 1},
    LangRow{"nb", "nb", "", 2, 2},         LangRow{"nl", "nl", "", 2, 2},
    LangRow{"nn", "nb", "", 2, 2},         LangRow{"no", "nb", "", 2, 2},
    LangRow{"or", "or", "", 1, 1},         LangRow{"pa", "pa", "", 1, 1},
    LangRow{"pl", "pl", "", 2, 2},         LangRow{"pt", "pt", "", 2, 3},
    LangRow{"ru", "ru", "", 2, 2},         LangRow{"sa", "sa", "", 1, 3},
    LangRow{"sk", "sk", "", 2, 3},         LangRow{"sl", "sl", "", 2, 2},
    LangRow{"sr", "sr-cyrl", "sh-latn", 2, 2}, LangRow{"sv", "sv", "", 2, 2},
    LangRow{"ta", "ta", "", 1, 1},         LangRow{"te", "te", "", 1, 1},
    LangRow{"tk", "tk", "", 2, 2},         LangRow{"tr", "tr", "", 2, 2},
    LangRow{"uk", "uk", "", 2, 2},
};

std::span<const unsigned char> blob_named(std::string_view file) {
  // The length check makes the match exact, 5 being the length of ".hyph". Without it "de" would
  // also match "de-1996.hyph".
  for (const support::EmbeddedFile& f : lw::embedded::hyph_patterns())
    if (f.name.size() == file.size() + 5 && f.name.starts_with(file) && f.name.ends_with(".hyph"))
      return f.bytes;
  support::expect(false, "hyphenation patterns are linked in");
  return {};
}

// Two arrays in the order of kLangs. Every row has an entry in both, so choosing a script needs no
// test for whether the language has a second one.
struct Table {
  std::array<hyph::Dictionary, kLangs.size()> main;
  std::array<hyph::Dictionary, kLangs.size()> latin;
};

const Table& table() {
  // Built once, on the first call, and for all languages together, so a pattern file that is not
  // found shows up whichever language is asked for first.
  static const Table t = [] {
    Table t{};
    for (std::size_t i = 0; i < kLangs.size(); ++i) {
      const LangRow& row = kLangs[i];
      t.main[i] = {blob_named(row.file), row.left_min, row.right_min};
      // Only "sr" names a Latin file: it gets sr-cyrl in `main` and sh-latn here. The other rows
      // repeat their main entry, which copies a view and not the patterns.
      t.latin[i] = row.latin.empty() ? t.main[i]
                                     : hyph::Dictionary{blob_named(row.latin), row.left_min,
                                                        row.right_min};
    }
    return t;
  }();
  return t;
}

}  // namespace

// Codes must match exactly, so "en" gives index 10 while "EN" and "en-us" give nothing. The index
// is stored in a uint8_t, which limits the table to 256 rows.
std::optional<HyphLang> hyph_lang_of(std::string_view code) {
  for (std::size_t i = 0; i < kLangs.size(); ++i)
    if (kLangs[i].code == code) return HyphLang{static_cast<uint8_t>(i)};
  return std::nullopt;
}

namespace hyph {

const Dictionary& dictionary_for(uint8_t lang, bool latin) {
  // The index goes straight into the arrays, so one past the table would read out of bounds.
  support::expect(lang < kLangs.size(), "a hyphenation language from hyph_lang_of");
  return latin ? table().latin[lang] : table().main[lang];
}

}  // namespace hyph
}  // namespace orvel::layout
