// Shaping rendered text: text cases, stripped periods, page ranges and the
// test of numeric content. Case changes follow Unicode's case mapping for
// the locale's language; title case applies to English only, as other
// languages capitalise titles by their own rules.
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "render_context.h"

namespace lw::csl {
namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// English words title case writes in lower case unless they open or close
// the text or follow a colon.
constexpr std::array<std::string_view, 26> kStopWords = {
    "a",  "an", "and",  "as",   "at", "but", "by", "down", "for", "from", "in", "into", "nor",
    "of", "on", "onto", "or", "over", "so", "the", "till", "to",  "up",   "via", "with", "yet"};

class CaseMapper {
 public:
  explicit CaseMapper(std::string_view lang) : lang_(lang) {
    // Turkish and Azeri map i and I apart from every other language.
    std::string_view primary = lang.substr(0, lang.find('-'));
    ascii_safe_ = primary != "tr" && primary != "az";
  }
  std::string upper(std::string_view s) const { return map(s, true); }
  std::string lower(std::string_view s) const { return map(s, false); }

  // The first letter in upper case, the rest as written.
  std::string capitalize(std::string_view word) const {
    std::int32_t i = 0, n = static_cast<std::int32_t>(word.size());
    while (i < n) {
      std::int32_t start = i;
      UChar32 c;
      U8_NEXT(word.data(), i, n, c);
      if (c < 0 || !u_isalpha(c)) continue;
      auto at = static_cast<std::size_t>(start), len = static_cast<std::size_t>(i - start);
      return std::string(word.substr(0, at)) + upper(word.substr(at, len)) + std::string(word.substr(at + len));
    }
    return std::string(word);
  }

 private:
  std::string map(std::string_view s, bool to_upper) const {
    // Most titles are ASCII: mapped in place, without ICU's UTF-16 round trip.
    if (ascii_safe_ && std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      std::string out(s);
      for (char& c : out) {
        if (to_upper && is_lower(c)) c = static_cast<char>(c - 32);
        if (!to_upper && is_upper(c)) c = static_cast<char>(c + 32);
      }
      return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    icu::Locale locale(std::string(lang_).c_str());
    if (to_upper) u.toUpper(locale);
    else u.toLower(locale);
    std::string out;
    u.toUTF8String(out);
    return out;
  }
  std::string_view lang_;
  bool ascii_safe_ = true;
};

// Which cases a text's letters are in; `inner_upper` is a capital after a
// word's first letter (DNA, iPhone, McLuhan).
struct Cases {
  bool upper = false, lower = false, inner_upper = false;
};

Cases cases_of(std::string_view s) {
  Cases out;
  bool first_letter = true;
  std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    if (c < 0) continue;
    if (u_isUUppercase(c)) {
      out.upper = true;
      if (!first_letter) out.inner_upper = true;
    } else if (u_isULowercase(c)) {
      out.lower = true;
    }
    if (u_isalpha(c)) first_letter = false;
    if (c == ' ' || c == '-') first_letter = true;
  }
  return out;
}

struct Word {
  std::string_view text;
  std::size_t index;
  bool last, after_colon;
};

template <class F>
std::string each_word(std::string_view text, F&& f, bool after_colon = false) {
  std::string out;
  std::size_t i = 0, index = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !is_space(text[end])) ++end;
    bool last = text.find_first_not_of(" \t\n", end) == std::string_view::npos;
    std::string_view w = text.substr(i, end - i);
    out += f(Word{w, index++, last, after_colon});
    after_colon = w.back() == ':';
    i = end;
  }
  return out;
}

bool is_stop_word(std::string_view word, const CaseMapper& m) {
  // Punctuation around the word ("(and", "of,") does not change what it is.
  std::size_t b = 0, e = word.size();
  while (b < e && !(is_lower(word[b]) || is_upper(word[b]))) ++b;
  while (e > b && !(is_lower(word[e - 1]) || is_upper(word[e - 1]))) --e;
  if (b == e) return false;
  std::string core = m.lower(word.substr(b, e - b));
  return std::find(kStopWords.begin(), kStopWords.end(), core) != kStopWords.end();
}

std::string title_case(std::string_view text, const CaseMapper& m, bool first_in_output, bool last_in_output,
                       bool after_colon) {
  Cases whole = cases_of(text);
  bool all_upper = whole.upper && !whole.lower;
  // Each part of a hyphenated compound is a word of its own ("Semi-Arid"),
  // a stop word after the first part staying low ("Up-to-Date").
  auto capitalize = [&](std::string_view word) {
    std::string out;
    for (std::size_t at = 0;;) {
      std::size_t dash = word.find('-', at);
      std::string_view part = word.substr(at, dash == std::string_view::npos ? dash : dash - at);
      bool keep = part.empty() || cases_of(part).upper || (at > 0 && is_stop_word(part, m));
      out += keep ? std::string(part) : m.capitalize(part);
      if (dash == std::string_view::npos) return out;
      out += '-';
      at = dash + 1;
    }
  };
  return each_word(text, [&](const Word& w) {
    bool edge = (w.index == 0 && first_in_output) || (w.last && last_in_output) || w.after_colon;
    bool stop = !edge && is_stop_word(w.text, m);
    // An all-capitals text keeps only each word's first capital.
    if (all_upper) return stop ? m.lower(w.text) : capitalize(m.lower(w.text));
    Cases c = cases_of(w.text);
    if (c.inner_upper) return std::string(w.text);  // acronyms and names with inner capitals
    if (stop) return c.upper ? m.lower(w.text) : std::string(w.text);
    return c.upper ? std::string(w.text) : capitalize(w.text);
  }, after_colon);
}

}  // namespace

std::string apply_text_case(std::string_view text, TextCase text_case, std::string_view lang, bool first_in_output,
                            bool last_in_output, bool after_colon) {
  CaseMapper m(lang);
  switch (text_case) {
    case TextCase::None: break;
    case TextCase::Lowercase: return m.lower(text);
    case TextCase::Uppercase: return m.upper(text);
    case TextCase::CapitalizeFirst:
    case TextCase::Sentence: {
      Cases whole = cases_of(text);
      std::string out(text);
      // Sentence case lowers an all-capitals text before capitalising it.
      if (text_case == TextCase::Sentence && whole.upper && !whole.lower) out = m.lower(text);
      if (!first_in_output) return out;
      std::size_t b = out.find_first_not_of(" \t\n");
      if (b == std::string::npos) return out;
      std::size_t e = std::min(out.find_first_of(" \t\n", b), out.size());
      // A first word written with a capital (iPhone, DNA) keeps its case.
      if (cases_of(std::string_view(out).substr(b, e - b)).upper) return out;
      return out.substr(0, b) + m.capitalize(std::string_view(out).substr(b, e - b)) + out.substr(e);
    }
    case TextCase::CapitalizeAll:
      return each_word(text, [&](const Word& w) {
        return cases_of(w.text).upper ? std::string(w.text) : m.capitalize(w.text);
      });
    case TextCase::Title: {
      bool english = lang.empty() || lang.starts_with("en");
      if (english) return title_case(text, m, first_in_output, last_in_output, after_colon);
      break;
    }
  }
  return std::string(text);
}

std::string strip_periods(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '.') out += c;
  return out;
}

bool is_numeric_text(std::string_view text) {
  // Numbers with optional letter affixes ("12a", "S4"), joined by hyphens,
  // en dashes, commas or ampersands.
  bool any = false;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == ',' || c == '&' || c == '-') {
      ++i;
      continue;
    }
    if (text.substr(i).starts_with("\u2013")) {
      i += 3;
      continue;
    }
    std::size_t end = i;
    bool digit = false;
    while (end < text.size() && (is_lower(text[end]) || is_upper(text[end]) ||
                                 (text[end] >= '0' && text[end] <= '9'))) {
      digit = digit || (text[end] >= '0' && text[end] <= '9');
      ++end;
    }
    if (end == i || !digit) return false;
    any = true;
    i = end;
  }
  return any;
}

std::string format_page_range(std::string_view pages, PageRangeFormat format, std::string_view delimiter) {
  // Only a plain "start-end" of two numbers is reformatted; anything else
  // keeps its text with its hyphens as en dashes.
  std::size_t dash = pages.find('-');
  std::size_t dash_len = 1;
  if (dash == std::string_view::npos) {
    dash = pages.find("\u2013");
    dash_len = 3;
  }
  if (dash == std::string_view::npos) return std::string(pages);
  std::string start(pages.substr(0, dash)), end(pages.substr(dash + dash_len));
  while (!start.empty() && start.back() == ' ') start.pop_back();
  while (!end.empty() && end.front() == ' ') end.erase(0, 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(start) || !digits(end) || start.size() > 9 || end.size() > 9)
    return start + std::string(delimiter) + end;
  // Expanded: the end with the start's leading digits it leaves out.
  if (end.size() < start.size()) end = start.substr(0, start.size() - end.size()) + end;
  auto minimal = [&](std::size_t keep_at_least) {
    if (end.size() != start.size()) return end;
    std::size_t same = 0;
    while (same < start.size() && start[same] == end[same]) ++same;
    std::size_t keep = std::max(end.size() - same, std::min(keep_at_least, end.size()));
    return end.substr(end.size() - keep);
  };
  std::string shown = end;
  unsigned long first = std::stoul(start);
  switch (format) {
    case PageRangeFormat::None:
    case PageRangeFormat::Expanded: break;
    case PageRangeFormat::Minimal: shown = minimal(1); break;
    case PageRangeFormat::MinimalTwo: shown = minimal(2); break;
    case PageRangeFormat::Chicago15:
    case PageRangeFormat::Chicago16: {
      unsigned long rest = first % 100;
      if (first < 100 || rest == 0) break;
      shown = rest < 10 ? minimal(1) : minimal(2);
      // Four-digit numbers that change in three or more digits are written whole.
      if (format == PageRangeFormat::Chicago15 && start.size() == 4 && shown.size() >= 3) shown = end;
      break;
    }
  }
  if (format == PageRangeFormat::None) return start + std::string(delimiter) + std::string(pages.substr(dash + dash_len));
  return start + std::string(delimiter) + shown;
}

}  // namespace lw::csl
