/*
 * Adds backslashes to plain text so that a Markdown reader shows it as written. One function
 * handles inline marks, judging each character by its neighbours, and turns line breaks into
 * spaces. The other works in place on text that may have several lines and handles marks that
 * count only where a line starts.
 */
#include "markdown_escape.h"

#include <vector>

#include "lw-text/unicode.h"

namespace lw::store::detail {

namespace {

bool is_letter_or_digit(char32_t c) { return text::is_alphabetic(c) || text::is_numeric(c); }

// The start of the line at `pos`, as the reader sees it: white space skipped.
std::size_t first_visible(const std::string& s, std::size_t pos) {
  std::size_t end = s.find('\n', pos);
  if (end == std::string::npos) end = s.size();
  const std::string_view line(s.data() + pos, end - pos);
  const std::string_view trimmed = text::trim_white_space(line);
  return trimmed.empty() ? end : pos + static_cast<std::size_t>(trimmed.data() - line.data());
}

// Where a "\" has to go so that the line starting at `p` stays text, or npos.
std::size_t block_marker_at(const std::string& s, std::size_t p) {
  // A blank last line leaves p at the end of the text, where there is nothing to escape.
  if (p >= s.size()) return std::string::npos;
  const char c = s[p];
  const char next = p + 1 < s.size() ? s[p + 1] : '\0';
  // A * has no case here because escape_markdown_text escapes each one.
  if (c == '#' || c == '>') return p;
  if ((c == '-' || c == '+') && next == ' ') return p;
  if (c == '-') {
    std::size_t end = s.find('\n', p);
    if (end == std::string::npos) end = s.size();
    if (text::trim_white_space(std::string_view(s).substr(p, end - p)) == "---") return p;
  }
  std::size_t q = p;
  while (q < s.size() && s[q] >= '0' && s[q] <= '9') ++q;
  // For "12. x" the place is the dot, giving "12\. x": Markdown does not treat a backslash before
  // a digit as an escape.
  if (q > p && q + 1 < s.size() && s[q] == '.' && s[q + 1] == ' ') return q;
  return std::string::npos;
}

}  // namespace

bool is_ascii_punctuation(char32_t c) {
  return (c >= U'!' && c <= U'/') || (c >= U':' && c <= U'@') || (c >= U'[' && c <= U'`') ||
         (c >= U'{' && c <= U'~');
}

std::string escape_markdown_text(std::string_view text, bool link_text) {
  std::vector<char32_t> s;
  for (std::size_t pos = 0; pos < text.size();) s.push_back(text::next_scalar(text, pos));
  auto at = [&](std::size_t i) { return i < s.size() ? s[i] : U'\0'; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const char32_t prev = i > 0 ? s[i - 1] : U'\0';
    const char32_t next = at(i + 1);
    bool escape = false;
    switch (c) {
      case U'\n':
      case U'\r':
        out += ' ';
        continue;
      case U'*':
        escape = true;
        break;
      case U'\\':
        // A backslash before a letter is plain text already, so C:\dir stays as it is. Before
        // punctuation it would act as an escape, and at the end it could act on whatever is
        // appended next.
        escape = next == U'\0' || is_ascii_punctuation(next);
        break;
      case U'_':
        // An underscore between letters or digits does not start emphasis, so snake_case is left
        // alone, while both marks in _word_ are escaped.
        escape = !is_letter_or_digit(prev) || !is_letter_or_digit(next);
        break;
      case U'~':
        // A lone tilde inside text, as in a~b, stays; pairs and those at either end are escaped.
        escape = prev == U'\0' || prev == U'~' || next == U'\0' || next == U'~';
        break;
      case U'[':
        // A single [ is escaped, but both brackets of [[ stay bare.
        escape = prev != U'[' && next != U'[';
        break;
      case U']':
        // Only inside link text would a ] end something.
        escape = link_text;
        break;
      default:
        break;
    }
    if (escape) out += '\\';
    text::append_utf8(out, c);
  }
  return out;
}

void escape_line_starts(std::string& s, std::size_t from, bool at_from) {
  std::vector<std::size_t> starts;
  // The caller says whether from itself begins a line; the other starts are found after line
  // breaks.
  if (at_from) starts.push_back(from);
  for (std::size_t nl = s.find('\n', from); nl != std::string::npos; nl = s.find('\n', nl + 1)) {
    starts.push_back(nl + 1);
  }
  // From the last line back, so that earlier positions stay where they are.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const std::size_t at = block_marker_at(s, first_visible(s, *it));
    if (at != std::string::npos) s.insert(at, 1, '\\');
  }
}

}  // namespace lw::store::detail
