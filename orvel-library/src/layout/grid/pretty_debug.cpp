// The alternate form of a value's one-line debug text: the text is read
// back as the builders wrote it (a run of text, then a group in brackets,
// parentheses or braces whose entries are separated by ", "), and every
// group that has entries is written again with one entry an indented line.
#include <algorithm>
#include <string_view>

#include "grid_glue.h"

namespace orvel::library::grid_detail {

namespace {

char closer_of(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }
bool is_open(char c) { return c == '(' || c == '[' || c == '{'; }
bool is_close(char c) { return c == ')' || c == ']' || c == '}'; }
bool is_separator(std::string_view s, size_t at) {
  return s[at] == ',' && at + 1 < s.size() && s[at + 1] == ' ';
}

void copy_quoted(DebugFormatter& f, std::string_view s, size_t& at) {
  const size_t start = at++;
  while (at < s.size() && s[at] != '"') at += s[at] == '\\' ? 2 : 1;
  at = std::min(at + 1, s.size());
  f.write(s.substr(start, at - start));
}

void relay_entry(DebugFormatter& f, std::string_view s, size_t& at);

// From the opening bracket at `at` past its closer.
void relay_group(DebugFormatter& f, std::string_view s, size_t& at) {
  const char open = s[at];
  const char close = closer_of(open);
  size_t inner = at + 1;
  // A record's entries stand between " { " and " }".
  while (inner < s.size() && s[inner] == ' ') ++inner;
  if (inner < s.size() && s[inner] == close) {
    f.write(s.substr(at, inner + 1 - at));
    at = inner + 1;
    return;
  }
  f.write(open);
  f.write('\n');
  at = inner;
  while (at < s.size()) {
    DebugFormatter child = f.indented();
    relay_entry(child, s, at);
    child.write(",\n");
    if (at < s.size() && is_separator(s, at)) {
      at += 2;
      continue;
    }
    break;
  }
  if (at < s.size()) ++at;  // the closer
  f.write(close);
}

// One entry: up to a separator or a closer at this depth.
void relay_entry(DebugFormatter& f, std::string_view s, size_t& at) {
  while (at < s.size()) {
    const char c = s[at];
    if (c == '"') {
      copy_quoted(f, s, at);
    } else if (is_open(c)) {
      relay_group(f, s, at);
    } else if (is_close(c) || is_separator(s, at)) {
      return;
    } else if (c == ' ' && at + 1 < s.size() && s[at + 1] == '}') {
      ++at;  // the blank before a record's closing brace
      return;
    } else {
      f.write(c);
      ++at;
    }
  }
}

}  // namespace

void debug_relaid(DebugFormatter& f, std::string_view plain) {
  if (!f.alternate()) return f.write(plain);
  size_t at = 0;
  while (at < plain.size()) {
    relay_entry(f, plain, at);
    // A separator or closer outside any group is text like any other.
    if (at < plain.size()) f.write(plain[at++]);
  }
}

}  // namespace orvel::library::grid_detail
