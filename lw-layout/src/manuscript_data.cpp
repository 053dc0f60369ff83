// The manuscript form of book.json: body units only, the running-head short
// title, the byline and surname (blank for blind submissions), the contact
// lines and the rounded word count.
#include <string>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"
#include "lw-text/case_folding.h"
#include "lw-text/unicode.h"

namespace lw::layout {
namespace {

constexpr std::size_t kShortTitleMax = 28;  // characters, the running head's room

// Splits on runs of Unicode white space, so leading, trailing and doubled blanks yield no empty
// words. The results are views into `s`, whose text must outlive them.
std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = 0;
  bool in_word = false;
  while (pos < s.size()) {
    // next_scalar moves `pos` past the character, so its starting offset is saved first; that
    // offset ends the current word or begins the next.
    const std::size_t at = pos;
    const char32_t c = text::next_scalar(s, pos);
    if (text::is_white_space(c)) {
      if (in_word) words.push_back(s.substr(start, at - start));
      in_word = false;
    } else if (!in_word) {
      start = at;
      in_word = true;
    }
  }
  // A word that runs to the end of the text has no blank after it to close it.
  if (in_word) words.push_back(s.substr(start));
  return words;
}

bool is_letter_or_digit(char32_t c) { return text::is_alphabetic(c) || text::is_numeric(c); }

// `word` without the characters at either end that fail `keep`.
template <class Keep>
std::string_view strip_ends(std::string_view word, Keep keep) {
  // `first` equal to word.size() means nothing has been kept yet; no real character starts at that
  // offset. `last` is the offset just past the latest kept character, so inner punctuation
  // survives: "(well-known)," becomes "well-known" with is_letter_or_digit.
  std::size_t first = word.size(), last = 0, pos = 0;
  while (pos < word.size()) {
    const std::size_t at = pos;
    if (keep(text::next_scalar(word, pos))) {
      if (first == word.size()) first = at;
      last = pos;
    }
  }
  return first == word.size() ? std::string_view() : word.substr(first, last - first);
}

// A short title from the settings wins and is returned at full length, without the limit.
// Otherwise the title loses a leading English article and is filled word by word: "The Strange
// Case of Dr Jekyll and Mr Hyde" gives "Strange Case of Dr Jekyll", 25 characters, since " and"
// would make 29.
std::string short_title(const BookInput& book, const FormatSettings& settings) {
  const std::string_view given = text::trim_white_space(settings.short_title);
  if (!given.empty()) return std::string(given);
  std::vector<std::string_view> words = split_words(book.title);
  std::size_t i = 0;
  if (!words.empty()) {
    const std::string first = text::to_lower(words[0]);
    if (first == "a" || first == "an" || first == "the") i = 1;
  }
  std::string joined;
  std::size_t length = 0;
  bool taken = false;
  for (; i < words.size(); ++i) {
    const std::string_view word =
        strip_ends(words[i], [](char32_t c) { return is_letter_or_digit(c) || c == U'\''; });
    // A word of punctuation alone strips to nothing and is dropped, adding no blank.
    if (word.empty()) continue;
    const std::size_t n = text::count_scalars(word);
    // The limit applies only after a first word is taken, so one overlong word still gets in and
    // is cut by truncate_scalars at the end. Stopping instead of skipping keeps the result a run
    // from the title's start.
    if (taken && length + 1 + n > kShortTitleMax) break;
    if (taken) joined += ' ';
    joined += word;
    length += (taken ? 1 : 0) + n;
    taken = true;
  }
  // Nothing was taken when the title is only an article or punctuation, such as "The"; the trimmed
  // title then stands in.
  if (!taken) joined = std::string(text::trim_white_space(book.title));
  return std::string(text::truncate_scalars(joined, kShortTitleMax));
}

// Takes the last word and strips punctuation from its ends, so "Ana Cruz," gives "Cruz". A single
// name is returned as it is, and a blank author gives an empty string.
std::string surname(std::string_view author) {
  const std::vector<std::string_view> words = split_words(author);
  if (words.empty()) return {};
  return std::string(strip_ends(words.back(), is_letter_or_digit));
}

std::string with_thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 becomes 1,234,567.
    // The test on `i` prevents a leading comma in 123.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string word_count_text(std::uint64_t words) {
  // The step grows with the count, and adding half a step makes ties round up: 12350 becomes
  // 12,400 and 17750 becomes 18,000. Below 100 the step is 1 and its half is 0, so the count stays
  // exact.
  const std::uint64_t step = words < 100 ? 1 : words < 17500 ? 100 : words < 40000 ? 500 : 1000;
  std::uint64_t rounded = words + step / 2;
  rounded -= rounded % step;
  return "about " + with_thousands(rounded) + " words";
}

ManuscriptData manuscript_book_data(const BookInput& book, const FormatSettings& settings) {
  ManuscriptData out;
  const LocalizedWords words = localized_words(settings.language);
  std::vector<PictureUse> uses;
  const BlockContext context{&book.pictures, &uses};
  json::Value units = json::Value::array();
  std::uint64_t chapter = 0;
  for (const store::FlatUnit& unit : book.units) {
    const UnitOptions options = unit_options(unit);
    // Skipped before any counting, so units outside the body add no words, pictures or chapter
    // numbers.
    if (options.section != Section::Body) continue;
    // Counts numbered units even when chapter_numbers is off or the unit is empty; the setting
    // only decides whether the label is written.
    if (options.numbered) ++chapter;
    json::Value blocks = json::Value::array();
    doc_to_blocks(*unit.doc, blocks, context);
    out.words += blocks_word_count(blocks);
    // Both this test and the word count need `blocks` intact, so they come before the move into
    // `units`.
    if (blocks.empty()) out.empty_units.push_back(unit.title);
    const bool labelled = settings.chapter_numbers && options.numbered;
    units.push_back({{"title", std::string(text::trim_white_space(unit.title))},
                     {"label", labelled ? std::string(words.chapter) + " " + std::to_string(chapter)
                                        : std::string()},
                     {"blocks", std::move(blocks)}});
  }
  // Read only after the loop, because `uses` is filled through the context as the units are
  // converted.
  out.picture_uses = uses.size();

  const std::string author(text::trim_white_space(book.author));
  json::Value contact = json::Value::array();
  // A blind submission keeps `contact` as an empty array, so the key is still present in the
  // metadata.
  if (!settings.blind) {
    TextLines lines(settings.contact);
    while (auto line = lines.next()) contact.push_back(std::string(*line));
  }
  json::Value meta = json::Value::object();
  meta["title"] = std::string(text::trim_white_space(book.title));
  meta["byline"] = settings.blind ? std::string() : author;
  meta["surname"] = settings.blind ? std::string() : surname(author);
  meta["short_title"] = short_title(book, settings);
  meta["contact"] = std::move(contact);
  meta["words_text"] = word_count_text(out.words);
  meta["blind"] = settings.blind;
  meta["end"] = settings.end_marker;
  // True for no units or one. It must be computed before `units` is moved into the book.
  meta["story_mode"] = units.size() < 2;

  *out.book = json::Value::object();
  (*out.book)["meta"] = std::move(meta);
  (*out.book)["units"] = std::move(units);
  return out;
}

}  // namespace lw::layout
