/*
 * Converts Markdown text to a JSON document tree in two passes. The first goes line by line,
 * collecting footnote texts and grouping the other lines into blocks. The second turns the blocks
 * into nodes, choosing the kind by how a block's first line starts. Footnotes are collected first
 * so that a reference can stand before its definition.
 */
#include "sample_markdown.h"

#include <map>
#include <sstream>
#include <vector>

#include "lw-json/json.h"
#include "lw-store/markdown_reader.h"

namespace lw::app::devtools {
namespace {

using nlohmann::json;

// Emphasis and strong text go through the store's own Markdown reader, the
// one that imports notes; only footnote references are picked out here.
json inline_nodes(const std::string& s, const std::map<std::string, std::string>& notes) {
  json out = json::array();
  auto add_text = [&](std::string_view text) {
    if (text.empty()) return;
    for (auto& node : lw::store::parse_markdown_inline(text)) out.push_back(node);
  };
  std::size_t start = 0;
  for (std::size_t i = s.find("[^"); i != std::string::npos; i = s.find("[^", i)) {
    auto end = s.find(']', i);
    // An unclosed "[^" ends the search, and the rest of the text, brackets included, is added as
    // plain inline text.
    if (end == std::string::npos) break;
    add_text(std::string_view(s).substr(start, i - start));
    // In "a[^1]b", i is 1 and end is 4, so the key is the one character at 3, "1". A reference
    // with no definition still gives a footnote, with empty text.
    auto it = notes.find(s.substr(i + 2, end - i - 2));
    out.push_back(
        {{"type", "footnote"}, {"attrs", {{"text", it == notes.end() ? "" : it->second}}}});
    start = i = end + 1;
  }
  add_text(std::string_view(s).substr(start));
  return out;
}

json paragraph(const std::string& text, const std::map<std::string, std::string>& notes) {
  json p = {{"type", "paragraph"}};
  auto content = inline_nodes(text, notes);
  // An empty paragraph has no "content" key at all, rather than an empty array.
  if (!content.empty()) p["content"] = content;
  return p;
}

}  // namespace

json markdown_to_doc(const std::string& markdown,
                     const std::function<std::string(const std::string&)>& picture_name) {
  // Blocks are separated by blank lines; footnote definitions are taken out first.
  std::vector<std::vector<std::string>> blocks(1);
  std::map<std::string, std::string> notes;
  std::istringstream in(markdown);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("[^", 0) == 0 && line.find("]: ") != std::string::npos) {
      auto end = line.find("]: ");
      // "[^1]: Text" has its "]: " at 3, which gives the key "1" and the note "Text". A key
      // defined twice keeps the later text.
      notes[line.substr(2, end - 2)] = line.substr(end + 3);
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) {
      // Several blank lines in a row open only one new block, so only the last block can be empty.
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    blocks.back().push_back(line);
  }

  json content = json::array();
  bool first = true;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    auto& lines = blocks[b];
    if (lines.empty()) continue;
    if (lines[0].rfind(">", 0) == 0) {
      // A quotation may run across blank "> " lines: gather its paragraphs.
      json quote = json::array();
      std::string para;
      auto end_para = [&] {
        if (!para.empty()) quote.push_back(paragraph(para, notes));
        para.clear();
      };
      // Takes in all quotation blocks that follow one another and leaves `b` on the last one used.
      // With quotations in blocks 2 and 3, k stops at 4 and b at 3, and the outer loop goes on
      // with 4. Stored lines are never empty, so reading the first character is valid.
      for (std::size_t k = b; k < blocks.size() && !blocks[k].empty() && blocks[k][0][0] == '>';
           ++k, b = k - 1) {
        for (auto& l : blocks[k]) {
          // Drops the ">" and one space after it, if there is one; a bare ">" gives empty text,
          // which ends the paragraph.
          std::string t = l.size() > 1 ? l.substr(l[1] == ' ' ? 2 : 1) : "";
          if (t.empty())
            end_para();
          else
            para += (para.empty() ? "" : " ") + t;
        }
        end_para();
      }
      // Only a quotation that opens the document is an epigraph; after any other block it is a
      // blockquote.
      content.push_back({{"type", first ? "epigraph" : "blockquote"}, {"content", quote}});
    } else if (lines[0] == "* * *") {
      content.push_back({{"type", "sceneBreak"}});
    } else if (lines[0].rfind("![", 0) == 0) {
      auto close = lines[0].find("](");
      std::string alt = lines[0].substr(2, close - 2);
      // The 3 stands for "](" and the final ")". In "![Sea](a.png)", close is 5 and the size 13,
      // so 5 characters from position 7 give "a.png".
      std::string file = lines[0].substr(close + 2, lines[0].size() - close - 3);
      content.push_back({{"type", "image"},
                         {"attrs", {{"src", picture_name(file)}, {"alt", alt}, {"width", 60}}}});
    } else if (lines[0].rfind("# ", 0) == 0) {
      content.push_back({{"type", "heading"},
                         {"attrs", {{"level", 2}}},
                         {"content", inline_nodes(lines[0].substr(2), notes)}});
    } else {
      std::string text;
      for (auto& l : lines) text += (text.empty() ? "" : " ") + l;
      content.push_back(paragraph(text, notes));
    }
    first = false;
  }
  // Empty input, or input with footnote definitions only, still gives a document with one empty
  // paragraph.
  if (content.empty()) content.push_back({{"type", "paragraph"}});
  return {{"type", "doc"}, {"content", content}};
}

}  // namespace lw::app::devtools
