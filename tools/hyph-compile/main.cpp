// orvel-hyph-compile PATTERNS EXCEPTIONS OUT
//
// Compiles one language's Liang patterns (one pattern a line: letters with
// the digit values between them, "." marking a word edge) and its exception
// words (syllables joined by "-") into the trie blob that the hyphenator of
// orvel-layout reads in place. The layout, all integers little-endian u32:
//
//   "OHY1" node_count edge_count values_size exception_count exception_size
//   first_edge[node_count + 1]   edges of node n are first_edge[n] ..
//   node_values[node_count]      offset into values, or 0xffffffff
//   edge_child[edge_count]
//   exception_offsets[exception_count + 1]
//   edge_label[edge_count]       bytes, sorted within a node
//   values                       per entry: count, then one digit per gap
//   exceptions                   per word: length, bytes, break count, breaks
//
// Edges are labelled with UTF-8 bytes, so the trie needs no alphabet table;
// a value entry has one digit per gap between the pattern's characters,
// edges included. Exception breaks are counts of characters before the
// break; the words are sorted bytewise for binary search.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Node {
  std::map<unsigned char, std::unique_ptr<Node>> edges;
  int values = -1;  // index into the value strings
};

bool read_lines(const char* path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    while (words >> word)
      if (word[0] != '%') lines.push_back(word);
  }
  return true;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: orvel-hyph-compile PATTERNS EXCEPTIONS OUT\n";
    return 2;
  }
  std::vector<std::string> patterns, exceptions;
  if (!read_lines(argv[1], patterns) || !read_lines(argv[2], exceptions)) {
    std::cerr << "orvel-hyph-compile: cannot read " << argv[1] << " or " << argv[2] << "\n";
    return 1;
  }

  Node root;
  std::vector<std::string> value_strings;
  std::map<std::string, int> value_index;
  for (const std::string& p : patterns) {
    std::string letters, digits(1, 0);
    for (std::size_t i = 0; i < p.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(p[i]);
      if (b >= '0' && b <= '9') {
        digits.back() = static_cast<char>(b - '0');
      } else {
        letters.push_back(static_cast<char>(b));
        if (i + 1 == p.size() || !is_continuation(static_cast<unsigned char>(p[i + 1])))
          digits.push_back(0);
      }
    }
    Node* node = &root;
    for (unsigned char b : letters) {
      auto& child = node->edges[b];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    }
    auto [it, fresh] = value_index.try_emplace(digits, static_cast<int>(value_strings.size()));
    if (fresh) value_strings.push_back(digits);
    node->values = it->second;
  }

  // Breadth-first numbering keeps each node's edges contiguous.
  std::vector<const Node*> order{&root};
  for (std::size_t i = 0; i < order.size(); ++i)
    for (const auto& [label, child] : order[i]->edges) order.push_back(child.get());
  std::map<const Node*, uint32_t> number;
  for (std::size_t i = 0; i < order.size(); ++i) number[order[i]] = static_cast<uint32_t>(i);

  std::string values;
  std::vector<uint32_t> value_offset;
  for (const std::string& v : value_strings) {
    value_offset.push_back(static_cast<uint32_t>(values.size()));
    values.push_back(static_cast<char>(v.size()));
    values += v;
  }

  std::map<std::string, std::string> words;  // sorted bytewise
  for (const std::string& e : exceptions) {
    std::string word, breaks;
    uint32_t chars = 0;
    for (unsigned char b : e) {
      if (b == '-') {
        breaks.push_back(static_cast<char>(chars));
        continue;
      }
      word.push_back(static_cast<char>(b));
      if (!is_continuation(b)) ++chars;
    }
    if (word.size() > 255 || chars > 255) {
      std::cerr << "orvel-hyph-compile: exception word too long: " << e << "\n";
      return 1;
    }
    words[word] = breaks;
  }
  std::string exception_data;
  std::vector<uint32_t> exception_offsets;
  for (const auto& [word, breaks] : words) {
    exception_offsets.push_back(static_cast<uint32_t>(exception_data.size()));
    exception_data.push_back(static_cast<char>(word.size()));
    exception_data += word;
    exception_data.push_back(static_cast<char>(breaks.size()));
    exception_data += breaks;
  }
  exception_offsets.push_back(static_cast<uint32_t>(exception_data.size()));

  std::string out = "OHY1";
  uint32_t edge_count = static_cast<uint32_t>(order.size() - 1);
  put32(out, static_cast<uint32_t>(order.size()));
  put32(out, edge_count);
  put32(out, static_cast<uint32_t>(values.size()));
  put32(out, static_cast<uint32_t>(words.size()));
  put32(out, static_cast<uint32_t>(exception_data.size()));
  uint32_t edge = 0;
  for (const Node* n : order) {
    put32(out, edge);
    edge += static_cast<uint32_t>(n->edges.size());
  }
  put32(out, edge);
  for (const Node* n : order)
    put32(out, n->values < 0 ? 0xFFFFFFFFu : value_offset[static_cast<std::size_t>(n->values)]);
  std::string labels;
  for (const Node* n : order)
    for (const auto& [label, child] : n->edges) {
      put32(out, number[child.get()]);
      labels.push_back(static_cast<char>(label));
    }
  for (uint32_t off : exception_offsets) put32(out, off);
  out += labels;
  out += values;
  out += exception_data;

  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::cerr << "orvel-hyph-compile: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
