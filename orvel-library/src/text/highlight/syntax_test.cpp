/*
 * Runs a syntax definition's test file and returns its failures as text, an empty vector meaning
 * it passed. The first line picks the syntax and the comment token. One LineParser then reads the
 * lines in order, assertion lines included, so the parser sees the file as a whole. The regions of
 * the latest ordinary line are kept, and the assertions below it look up their columns there and
 * compare the scope stack they find with a selector.
 */
#include <string>

#include "internal.h"

namespace orvel::library::highlight {
namespace {

struct Region {
  std::size_t start, end;
  ScopeIds stack;
};

std::string describe(std::span<const std::uint32_t> stack) {
  std::string out;
  for (auto id : stack) {
    if (!out.empty()) out += ' ';
    out += scope_name_of(id);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> run_syntax_test(const SyntaxSet& set, std::string_view text) {
  std::vector<std::string> lines;
  // A final newline adds no empty line: for "a\n" the second round starts at 2, finds no newline
  // and no text left, and stops.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) {
      if (at < text.size()) lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  if (lines.empty()) return {"the test file is empty"};
  // First line: <comment token> SYNTAX TEST "<path of the definition>".
  const std::string& header = lines.front();
  std::size_t mark = header.find("SYNTAX TEST");
  std::size_t open = header.find('"');
  std::size_t close = open == std::string::npos ? open : header.find('"', open + 1);
  if (mark == std::string::npos || close == std::string::npos) return {"the first line names no syntax to test"};
  std::string token(trim(std::string_view(header).substr(0, mark)));
  if (token.empty()) return {"the first line gives no comment token"};
  std::string path = header.substr(open + 1, close - open - 1);
  // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole path is kept.
  // "Packages/C/C.sublime-syntax" ends up as "C".
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.ends_with(".sublime-syntax")) name.resize(name.size() - std::string_view(".sublime-syntax").size());
  const Syntax* syntax = set.find_syntax_by_token(name);
  if (!syntax) return {"no syntax named " + name};

  std::vector<std::string> failures;
  LineParser parser(set, *syntax);
  std::vector<Region> source;  // the regions of the last line that is not an assertion
  std::size_t source_line = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::vector<Region> regions;
    // The newline taken off by the split goes back on, so a caret just past the text can still
    // fall in a region.
    auto parsed = parser.parse_line(line + "\n", [&](std::size_t a, std::size_t b, std::span<const std::uint32_t> s) {
      regions.push_back(Region{a, b, ScopeIds(s.begin(), s.end())});
    });
    if (!parsed) {
      failures.push_back("line " + std::to_string(i + 1) + ": " + parsed.error().message);
      // A line that fails keeps no regions, so assertions below it report their columns as missing
      // too.
      regions.clear();
    }
    std::size_t indent = line.find_first_not_of(" \t");
    bool assertion = i > 0 && indent != std::string::npos && std::string_view(line).substr(indent).starts_with(token);
    std::vector<std::size_t> columns;
    std::string_view selector;
    if (assertion) {
      std::string_view rest = std::string_view(line).substr(indent + token.size());
      std::size_t lead = rest.find_first_not_of(" \t");
      rest = lead == std::string_view::npos ? std::string_view() : rest.substr(lead);
      // What is left of the line fixes the column of the first caret. In "// ^^ string" the line
      // has 12 bytes and the rest 9, so base is 3 and the two carets test columns 3 and 4.
      std::size_t base = line.size() - rest.size();
      if (rest.starts_with("<-")) {
        // An arrow tests the column where the comment token itself starts.
        columns.push_back(indent);
        selector = trim(rest.substr(2));
      } else if (rest.starts_with("^")) {
        std::size_t n = rest.find_first_not_of('^');
        if (n == std::string_view::npos) n = rest.size();
        for (std::size_t c = 0; c < n; ++c) columns.push_back(base + c);
        selector = trim(rest.substr(n));
      } else {
        // A comment with neither mark is ordinary source, and later assertions refer to it.
        assertion = false;
      }
    }
    if (!assertion) {
      source = std::move(regions);
      source_line = i;
      continue;
    }
    auto sel = parse_selector_list(selector);
    if (!sel) {
      failures.push_back("line " + std::to_string(i + 1) + ": " + sel.error());
      continue;
    }
    for (std::size_t col : columns) {
      const Region* found = nullptr;
      for (const Region& r : source)
        if (r.start <= col && col < r.end) found = &r;
      std::string where = "line " + std::to_string(source_line + 1) + ", column " + std::to_string(col + 1);
      if (!found) {
        failures.push_back(where + ": past the end of the line");
      } else if (!match_selector_list(*sel, found->stack)) {
        failures.push_back(where + ": '" + std::string(selector) + "' does not match '" + describe(found->stack) + "'");
      }
    }
  }
  return failures;
}

}  // namespace orvel::library::highlight
