/*
 * Picks the opening and closing marks for single and double quotes from language, region and the
 * alternative flag, then lets custom pairs replace them. A two-letter code leads through a
 * first-row index to that language's adjacent table rows, and the first row whose conditions all
 * hold supplies the marks. If none does, the text direction decides. The index is computed from
 * the table at compile time, so it follows edits to the rows.
 */
#include "orvel-library/text/smart_quotes.h"

#include <array>

#include "orvel-library/text/text_dir.h"

namespace orvel::library {

namespace {

constexpr std::string_view kLsquo = "\u2018", kRsquo = "\u2019", kSbquo = "\u201A",
                           kLdquo = "\u201C", kRdquo = "\u201D", kBdquo = "\u201E",
                           kLsaquo = "\u2039", kRsaquo = "\u203A", kLaquo = "\u00AB",
                           kRaquo = "\u00BB";
// The French marks, each one text with the narrow no-break space inside.
constexpr std::string_view kLsaquoSp = "\u2039\u202F", kRsaquoSp = "\u202F\u203A",
                           kLaquoSp = "\u00AB\u202F", kRaquoSp = "\u202F\u00BB";

// The order in every set of marks is single open, single close, double open, double close.
constexpr SmartQuoteMarks kEnglish{kLsquo, kRsquo, kLdquo, kRdquo};
// The English pairs with opening and closing marks swapped.
constexpr SmartQuoteMarks kRtlDefault{kRsquo, kLsquo, kRdquo, kLdquo};

// Which regions a row is for: any, the language's listed regions, or the
// others.
enum class Regions : uint8_t { Any, Listed, NotListed };
// Which `alternative` a row is for.
enum class Alt : uint8_t { Either, No, Yes };

// A row fits only if language, region and alternative all agree. The code is two bare letters
// without a terminator, so it is compared letter by letter.
struct Row {
  char lang[2];
  Regions regions;
  Alt alt;
  SmartQuoteMarks marks;
};

constexpr SmartQuoteMarks kLowNine{kSbquo, kLsquo, kBdquo, kLdquo};
constexpr SmartQuoteMarks kReversedGuillemets{kRsaquo, kLsaquo, kRaquo, kLaquo};
constexpr SmartQuoteMarks kGuillemetsEnglishSingle{kLsquo, kRsquo, kLaquo, kRaquo};
constexpr SmartQuoteMarks kGuillemetsDoubleSingle{kLdquo, kRdquo, kLaquo, kRaquo};
// The same mark opens and closes here, so the two sides cannot be told apart by their text.
constexpr SmartQuoteMarks kNordic{kRsquo, kRsquo, kRdquo, kRdquo};
constexpr SmartQuoteMarks kPolish{kRsquo, kRsquo, kBdquo, kRdquo};
constexpr SmartQuoteMarks kNorwegian{kRsquo, kRsquo, kLaquo, kRaquo};

// In the order the table is read: a language's rows are tried from the
// first, and the first that fits is taken.
constexpr Row kRows[] = {
    {{'a', 'r'}, Regions::Any, Alt::No, {kRsquo, kLsquo, kLaquo, kRaquo}},
    {{'a', 'r'}, Regions::Any, Alt::Yes, kRtlDefault},
    {{'b', 'g'}, Regions::Any, Alt::Either, {kRsquo, kRsquo, kBdquo, kLdquo}},
    {{'b', 's'}, Regions::Any, Alt::Either, kNordic},
    {{'c', 's'}, Regions::Any, Alt::No, kLowNine},
    {{'c', 's'}, Regions::Any, Alt::Yes, kReversedGuillemets},
    {{'s', 'k'}, Regions::Any, Alt::No, kLowNine},
    {{'s', 'k'}, Regions::Any, Alt::Yes, kReversedGuillemets},
    {{'s', 'l'}, Regions::Any, Alt::No, kLowNine},
    {{'s', 'l'}, Regions::Any, Alt::Yes, kReversedGuillemets},
    {{'d', 'a'}, Regions::Any, Alt::No, kEnglish},
    {{'d', 'a'}, Regions::Any, Alt::Yes, kReversedGuillemets},
    {{'d', 'e'}, Regions::Listed, Alt::No, {kLsaquo, kRsaquo, kLaquo, kRaquo}},
    {{'d', 'e'}, Regions::Listed, Alt::Yes, kLowNine},
    {{'d', 'e'}, Regions::NotListed, Alt::No, kLowNine},
    {{'d', 'e'}, Regions::NotListed, Alt::Yes, kReversedGuillemets},
    {{'e', 'l'}, Regions::Any, Alt::Either, kGuillemetsEnglishSingle},
    {{'e', 's'}, Regions::Listed, Alt::Either, kGuillemetsDoubleSingle},
    {{'e', 's'}, Regions::NotListed, Alt::Either, kEnglish},
    {{'e', 't'}, Regions::Any, Alt::Either, kLowNine},
    {{'i', 's'}, Regions::Any, Alt::Either, kLowNine},
    {{'l', 't'}, Regions::Any, Alt::Either, kLowNine},
    {{'l', 'v'}, Regions::Any, Alt::Either, kLowNine},
    {{'f', 'i'}, Regions::Any, Alt::No, kNordic},
    {{'f', 'i'}, Regions::Any, Alt::Yes, {kRsquo, kRsquo, kRaquo, kRaquo}},
    {{'s', 'v'}, Regions::Any, Alt::No, kNordic},
    {{'s', 'v'}, Regions::Any, Alt::Yes, {kRsquo, kRsquo, kRaquo, kRaquo}},
    {{'f', 'r'}, Regions::Listed, Alt::No, {kLsaquoSp, kRsaquoSp, kLaquoSp, kRaquoSp}},
    {{'f', 'r'}, Regions::NotListed, Alt::No, {kLdquo, kRdquo, kLaquoSp, kRaquoSp}},
    {{'f', 'r'}, Regions::Any, Alt::Yes, kEnglish},
    {{'g', 'l'}, Regions::Any, Alt::Either, kGuillemetsDoubleSingle},
    {{'h', 'e'}, Regions::Any, Alt::Either, kNordic},
    {{'h', 'r'}, Regions::Any, Alt::Either, {kLsquo, kRsquo, kBdquo, kRdquo}},
    {{'h', 'u'}, Regions::Any, Alt::Either, kPolish},
    {{'p', 'l'}, Regions::Any, Alt::Either, kPolish},
    {{'r', 'o'}, Regions::Any, Alt::Either, kPolish},
    {{'i', 't'}, Regions::Any, Alt::No, kGuillemetsDoubleSingle},
    {{'i', 't'}, Regions::Any, Alt::Yes, kEnglish},
    {{'l', 'a'}, Regions::Any, Alt::No, kGuillemetsDoubleSingle},
    {{'l', 'a'}, Regions::Any, Alt::Yes, {kLdquo, kRdquo, kLaquoSp, kRaquoSp}},
    {{'n', 'b'}, Regions::Any, Alt::No, kNorwegian},
    {{'n', 'b'}, Regions::Any, Alt::Yes, kLowNine},
    {{'n', 'n'}, Regions::Any, Alt::No, kNorwegian},
    {{'n', 'n'}, Regions::Any, Alt::Yes, kLowNine},
    {{'n', 'o'}, Regions::Any, Alt::No, kNorwegian},
    {{'n', 'o'}, Regions::Any, Alt::Yes, kLowNine},
    {{'r', 'u'}, Regions::Any, Alt::Either, {kBdquo, kLdquo, kLaquo, kRaquo}},
    {{'u', 'k'}, Regions::Any, Alt::Either, kGuillemetsDoubleSingle},
};

// Where each two-letter code's rows start in the table (a language's rows
// are adjacent), so a lookup reads only its own rows; kNoRow for codes
// without any.
constexpr uint8_t kNoRow = 0xFF;
// Defined for 'a' to 'z' only; other characters would index outside the table, so callers check
// first. "de" gives 3 * 26 + 4 = 82.
constexpr size_t code_slot(char a, char b) { return static_cast<size_t>(a - 'a') * 26 + static_cast<size_t>(b - 'a'); }
constexpr std::array<uint8_t, 26 * 26> kFirstRow = [] {
  std::array<uint8_t, 26 * 26> first{};
  first.fill(kNoRow);
  // Going backwards lets a language's earliest row overwrite its later ones: for "ar", index 1 is
  // stored first and then replaced by 0.
  for (size_t i = std::size(kRows); i-- > 0;) first[code_slot(kRows[i].lang[0], kRows[i].lang[1])] = static_cast<uint8_t>(i);
  return first;
}();
// Row indexes are kept in one byte, and none may equal kNoRow.
static_assert(std::size(kRows) < kNoRow);

// The regions the three region-dependent languages list; for Spanish no
// region counts as Spain.
bool region_listed(char a, char b, const OptRegion& region) {
  std::string_view r = region ? region->text() : std::string_view();
  // A missing region is an empty text here, so it counts as not listed for German and French.
  if (a == 'd' && b == 'e') return r == "CH" || r == "LI";
  if (a == 'e' && b == 's') return r.empty() || r == "ES";
  if (a == 'f' && b == 'r') return r == "CH";
  // For other languages a Listed row would never fit and a NotListed row would fit every region. A
  // language that gains such rows needs its own case above.
  return false;
}

SmartQuoteMarks language_marks(const Lang& lang, const OptRegion& region, bool alternative) {
  std::string_view code = lang.text();
  if (code.size() == 2) {
    const char a = code[0], b = code[1];
    // The letter check must come before code_slot. kNoRow lies past the table's end, so the loop
    // below does not run for it.
    const uint8_t first = a >= 'a' && a <= 'z' && b >= 'a' && b <= 'z' ? kFirstRow[code_slot(a, b)] : kNoRow;
    for (size_t i = first; i < std::size(kRows); ++i) {
      const Row& row = kRows[i];
      // Stopping at the first foreign row is right only while each language's rows stay adjacent.
      if (row.lang[0] != a || row.lang[1] != b) break;
      // For "de" without a region and with alternative set, the first and third rows fail on the
      // flag and the second on the region, so the fourth supplies the reversed guillemets.
      if (row.alt == Alt::No && alternative) continue;
      if (row.alt == Alt::Yes && !alternative) continue;
      if (row.regions != Regions::Any &&
          (row.regions == Regions::Listed) != region_listed(a, b, region))
        continue;
      return row.marks;
    }
  }
  // Reached by codes that are not two letters long, by languages without rows and by those where
  // no row fits.
  return lang_is_rtl(lang) ? kRtlDefault : kEnglish;
}

}  // namespace

SmartQuoteMarks select_smart_quotes(const std::optional<SmartQuoteDict>& quotes, const Lang& lang,
                                    const OptRegion& region, bool alternative) {
  SmartQuoteMarks marks = language_marks(lang, region, alternative);
  if (!quotes) return marks;
  // Each pair is replaced on its own, so a dictionary with only double quotes keeps the language's
  // single ones. The marks are views into the dictionary's strings, which must outlive the result.
  if (quotes->double_) {
    marks.double_open = quotes->double_->open.view();
    marks.double_close = quotes->double_->close.view();
  }
  if (quotes->single) {
    marks.single_open = quotes->single->open.view();
    marks.single_close = quotes->single->close.view();
  }
  return marks;
}

}  // namespace orvel::library
