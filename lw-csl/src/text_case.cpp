// Shaping rendered text: text cases, stripped periods, page ranges and the
// test of numeric content. Case changes touch ASCII letters only; other
// letters pass unchanged.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "render_context.h"

namespace lw::csl {
namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 32) : c; }
char lower(char c) { return is_upper(c) ? static_cast<char>(c + 32) : c; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// English words title case leaves in lower case unless they open the text.
constexpr std::array<std::string_view, 27> kStopWords = {
    "a",    "an", "and", "as",   "at",   "but",  "by",   "down", "for", "from", "in", "into", "nor", "of",
    "on",   "onto", "or", "over", "so",   "the",  "till", "to",   "up",  "via",  "with", "yet", "versus"};

template <class F>
std::string each_word(std::string_view text, F&& f) {
  std::string out;
  std::size_t i = 0, index = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !is_space(text[end])) ++end;
    out += f(text.substr(i, end - i), index++);
    i = end;
  }
  return out;
}

std::string capitalize(std::string_view word) {
  std::string w(word);
  for (char& c : w)
    if (is_lower(c) || is_upper(c)) {
      c = upper(c);
      break;
    }
  return w;
}

}  // namespace

std::string apply_text_case(std::string_view text, TextCase text_case, bool english, bool first_in_output) {
  std::string out(text);
  switch (text_case) {
    case TextCase::None: break;
    case TextCase::Lowercase: std::transform(out.begin(), out.end(), out.begin(), lower); break;
    case TextCase::Uppercase: std::transform(out.begin(), out.end(), out.begin(), upper); break;
    case TextCase::CapitalizeFirst:
      if (first_in_output) out = capitalize(out);
      break;
    case TextCase::Sentence: {
      bool all_upper = std::none_of(out.begin(), out.end(), is_lower);
      if (all_upper) std::transform(out.begin(), out.end(), out.begin(), lower);
      if (first_in_output) out = capitalize(out);
      break;
    }
    case TextCase::CapitalizeAll:
      out = each_word(text, [](std::string_view w, std::size_t) { return capitalize(w); });
      break;
    case TextCase::Title:
      if (!english) break;
      // Words with a capital already (acronyms, names) are kept as written.
      out = each_word(text, [&](std::string_view w, std::size_t index) {
        if (std::any_of(w.begin(), w.end(), is_upper)) return std::string(w);
        bool stop = std::find(kStopWords.begin(), kStopWords.end(), w) != kStopWords.end();
        if (stop && !(index == 0 && first_in_output)) return std::string(w);
        return capitalize(w);
      });
      break;
  }
  return out;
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
