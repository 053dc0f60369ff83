/*
 * Reads Markdown text into the JSON document tree that the store keeps. markdown_to_doc cuts the
 * text into trimmed lines, decides by the start of a line which block it opens, and gathers plain
 * lines into paragraphs. The text of a block goes through InlineReader, which makes one pass over
 * the characters and emits a text node whenever the marks in force change. Marks that find no
 * partner stay as text, so there is no input that counts as an error.
 */
#include "lw-store/markdown_reader.h"

#include <string>
#include <string_view>
#include <vector>

#include "lw-json/json.h"
#include "lw-text/unicode.h"
#include "markdown_escape.h"

namespace lw::store {

namespace {

using json = nlohmann::json;

// Decoded once up front, so that the reader can look one character back or ahead by index without
// landing inside a UTF-8 sequence.
std::u32string scalars(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) out.push_back(text::next_scalar(s, pos));
  return out;
}

std::string utf8(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) text::append_utf8(out, s[i]);
  return out;
}

bool is_letter_or_digit(char32_t c) { return text::is_alphabetic(c) || text::is_numeric(c); }

class InlineReader {
 public:
  // A "\" before ASCII punctuation is dropped and the character after it
  // marked literal: it is text, whatever it would open or close.
  explicit InlineReader(std::string_view text) {
    const std::u32string all = scalars(text);
    // s_ and literal_ stay the same length, one flag for each character. For "\*a" they become
    // "*a" and true, false.
    for (std::size_t i = 0; i < all.size(); ++i) {
      const bool escape =
          all[i] == U'\\' && i + 1 < all.size() && detail::is_ascii_punctuation(all[i + 1]);
      if (escape) ++i;
      s_.push_back(all[i]);
      literal_.push_back(escape);
    }
  }

  // Can be called once per reader, as it moves the finished list out. The marks are three flags
  // and not a stack, so closing order is free: in "***a***" the first "**" after the "a" ends bold
  // and the last "*" ends italic.
  json read() {
    std::size_t i = 0;
    bool single = false;  // the "*" at i is the second of an unpaired "**"
    while (i < s_.size()) {
      // An escaped character becomes U+0000 for the tests, so it matches no mark and reaches the
      // plain append at the end of the loop, which takes it from s_.
      const char32_t c = literal_[i] ? U'\0' : s_[i];
      const bool pair_star = !single && c == U'*' && is(i + 1, U'*');
      single = false;
      if (pair_star) {
        if (bold_) {
          emit();
          bold_ = false;
          i += 2;
          continue;
        }
        // A mark opens only if its partner comes later. Otherwise the first "*" is text and the
        // second is looked at on its own: "**a*" gives the text "*" and an italic "a".
        if (find(U"**", i + 2)) {
          emit();
          bold_ = true;
          i += 2;
          continue;
        }
        run_ += U'*';
        ++i;
        single = true;
        continue;
      }
      if (c == U'~' && is(i + 1, U'~')) {
        if (strike_) {
          emit();
          strike_ = false;
        } else if (find(U"~~", i + 2)) {
          emit();
          strike_ = true;
        } else {
          run_ += U"~~";
        }
        i += 2;
        continue;
      }
      if (c == U'_' || c == U'*') {
        const bool after_word = i > 0 && is_letter_or_digit(s_[i - 1]);
        if (!italic_) {
          // "*" opens italic when another follows and no white space stands right behind it. "_"
          // must also not come after a letter or digit, which keeps snake_case whole.
          const bool opens = find(std::u32string(1, c).c_str(), i + 1) && i + 1 < s_.size() &&
                             !text::is_white_space(s_[i + 1]) && (c == U'*' || !after_word);
          if (opens) {
            emit();
            italic_ = true;
          } else {
            run_ += c;
          }
        } else if (c == U'*' || !after_word || !is_letter_or_digit(at(i + 1))) {
          // An "_" right after a letter or digit closes italic at the end of
          // a word (_like this_), and stays text inside one (snake_case).
          emit();
          italic_ = false;
        } else {
          run_ += c;
        }
        ++i;
        continue;
      }
      if (c == U'[' && link(i)) continue;
      run_ += s_[i];
      ++i;
    }
    emit();
    return std::move(out_);
  }

 private:
  char32_t at(std::size_t i) const { return i < s_.size() ? s_[i] : U'\0'; }
  // Whether the character at i is `c` and not an escaped one.
  bool is(std::size_t i, char32_t c) const { return i < s_.size() && s_[i] == c && !literal_[i]; }
  // The first place at or after `from` where `what` stands unescaped, or npos.
  std::size_t find_at(std::u32string_view what, std::size_t from) const {
    for (std::size_t j = from; j + what.size() <= s_.size(); ++j) {
      std::size_t k = 0;
      while (k < what.size() && is(j + k, what[k])) ++k;
      if (k == what.size()) return j;
    }
    return std::u32string::npos;
  }
  bool find(const char32_t* what, std::size_t from) const {
    return find_at(what, from) != std::u32string::npos;
  }

  // Has to run before a mark's flag changes, because the text gathered so far takes its marks from
  // the flags as they stand now. An empty run adds no node.
  void emit() {
    if (run_.empty()) return;
    json node = {{"type", "text"}, {"text", utf8(run_, 0, run_.size())}};
    json marks = json::array();
    if (bold_) marks.push_back({{"type", "bold"}});
    if (italic_) marks.push_back({{"type", "italic"}});
    if (strike_) marks.push_back({{"type", "strike"}});
    if (!marks.empty()) node["marks"] = std::move(marks);
    out_.push_back(std::move(node));
    run_.clear();
  }

  // Reads a link at "[" (position i); false leaves the "[" as text.
  bool link(std::size_t& i) {
    // A "[" with another beside it belongs to a note link [[...]], which is kept as text.
    if (is(i + 1, U'[') || (i > 0 && is(i - 1, U'['))) return false;
    const std::size_t close = find_at(U"]", i + 1);
    if (close == std::u32string::npos || !is(close + 1, U'(')) return false;
    const std::size_t end = find_at(U")", close + 2);
    if (end == std::u32string::npos) return false;
    const std::string label = utf8(s_, i + 1, close);
    const std::string href = utf8(s_, close + 2, end);
    // The text before the link must go out first: the label may replace run_ below, and the order
    // of the nodes would be lost.
    emit();
    if (href.starts_with("http://") || href.starts_with("https://") ||
        href.starts_with("mailto:")) {
      if (!label.empty()) {
        out_.push_back({{"type", "text"},
                        {"text", label},
                        {"marks", {{{"type", "link"}, {"attrs", {{"href", href}}}}}}});
      }
    } else {
      // An address of another kind is dropped and its label goes on as ordinary text. In "[a](b)"
      // close is 2 and end is 5, so run_ becomes "a" and reading goes on at 6.
      run_ = s_.substr(i + 1, close - i - 1);
    }
    i = end + 1;
    return true;
  }

  std::u32string s_;
  std::vector<bool> literal_;
  std::u32string run_;
  bool bold_ = false, italic_ = false, strike_ = false;
  json out_ = json::array();
};

bool starts_bullet(std::string_view line) {
  return line.starts_with("- ") || line.starts_with("* ") || line.starts_with("+ ");
}

// Length of "digits. " at the start, or 0.
std::size_t numbered_marker(std::string_view line) {
  // The value of the number is not kept. "12. x" gives 4, the bytes to skip, while "1.x" gives 0
  // because the blank is missing.
  std::size_t n = 0;
  while (n < line.size() && line[n] >= '0' && line[n] <= '9') ++n;
  if (n == 0 || line.substr(n, 2) != ". ") return 0;
  return n + 2;
}

std::string_view strip_quote(std::string_view line) {
  while (!line.empty() && line.front() == '>') line.remove_prefix(1);
  return text::trim_white_space(line);
}

std::string join(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ' ';
    out += lines[i];
  }
  return out;
}

}  // namespace

json parse_markdown_inline(std::string_view text) { return InlineReader(text).read(); }

json markdown_paragraph(std::string_view text) {
  json p = {{"type", "paragraph"}};
  json content = parse_markdown_inline(text::trim_white_space(text));
  // An empty paragraph has no "content" member at all, instead of an empty list.
  if (!content.empty()) p["content"] = std::move(content);
  return p;
}

json markdown_to_doc(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The indent is lost here, so items of a nested list come out on the same level as the others.
    // The views point into `text`, which outlives them.
    lines.push_back(text::trim_white_space(line));
    pos = end + 1;
  }
  json blocks = json::array();
  std::vector<std::string_view> pending;
  // Called before any other block is added, so that the paragraph gathered so far keeps its place
  // ahead of it.
  auto close_pending = [&] {
    if (pending.empty()) return;
    blocks.push_back(markdown_paragraph(join(pending)));
    pending.clear();
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string_view line = lines[i];
    if (line.empty()) {
      close_pending();
      ++i;
      continue;
    }
    if (line == "---" || line == "***" || line == "___") {
      close_pending();
      blocks.push_back({{"type", "sceneBreak"}});
      ++i;
      continue;
    }
    if (line.front() == '#') {
      std::size_t run = 0;
      while (run < line.size() && line[run] == '#') ++run;
      // Without a blank after the "#" run the line is no heading: "#tag" falls through to the
      // paragraph.
      if (run < line.size() && line[run] == ' ') {
        close_pending();
        // The tree gets just two levels from here: "#" and "##" give 2, "###" and longer give 3.
        blocks.push_back(
            {{"type", "heading"},
             {"attrs", {{"level", run <= 2 ? 2 : 3}}},
             {"content", parse_markdown_inline(text::trim_white_space(line.substr(run)))}});
        ++i;
        continue;
      }
    }
    const bool bullet = starts_bullet(line);
    if (bullet || numbered_marker(line) > 0) {
      close_pending();
      json items = json::array();
      // The list runs while lines have the kind of marker it began with, so a blank line or "1. b"
      // after "- a" ends it. The first line has passed the same test, so at least one item is
      // taken and `i` moves on.
      while (i < lines.size()) {
        const std::string_view l = lines[i];
        const std::size_t marker = bullet ? (starts_bullet(l) ? 2 : 0) : numbered_marker(l);
        if (marker == 0) break;
        items.push_back(
            {{"type", "listItem"}, {"content", {markdown_paragraph(l.substr(marker))}}});
        ++i;
      }
      blocks.push_back(
          {{"type", bullet ? "bulletList" : "orderedList"}, {"content", std::move(items)}});
      continue;
    }
    if (line.front() == '>') {
      close_pending();
      std::vector<std::string_view> quoted;
      while (i < lines.size() && !lines[i].empty() && lines[i].front() == '>') {
        quoted.push_back(strip_quote(lines[i]));
        ++i;
      }
      // The quoted lines are joined with blanks into a single paragraph.
      blocks.push_back({{"type", "blockquote"}, {"content", {markdown_paragraph(join(quoted))}}});
      continue;
    }
    pending.push_back(line);
    ++i;
  }
  close_pending();
  // The document has at least one block, even for empty text.
  if (blocks.empty()) blocks.push_back({{"type", "paragraph"}});
  return {{"type", "doc"}, {"content", std::move(blocks)}};
}

}  // namespace lw::store
