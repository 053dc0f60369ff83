// orvel-syntax-dump [--tokens | --highlight] [--mode markup|code|math] FILE
// Prints the tokens or the syntax tree of FILE ("-" reads standard input),
// then its diagnostics, in the form the golden tests compare; --highlight
// prints every leaf with its highlighting classes instead.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "orvel-syntax/dump.h"
#include "orvel-syntax/highlight.h"
#include "orvel-syntax/parser.h"

using namespace orvel::syntax;

namespace {

// The code 2 comes back from here so that main can end with `return usage()`; an unreadable file
// ends with 1 instead.
int usage() {
  std::fprintf(stderr,
               "usage: orvel-syntax-dump [--tokens | --highlight] [--mode markup|code|math] "
               "FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool tokens = false;
  bool highlight = false;
  LexMode mode = LexMode::Markup;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--tokens") {
      tokens = true;
    } else if (arg == "--highlight") {
      // This wins when --tokens is given too, since the output step below tests it first.
      highlight = true;
    } else if (arg == "--mode" && i + 1 < argc) {
      // Stepping `i` here keeps the mode word from being read as FILE. A trailing --mode with no
      // word fails this branch's test and ends in the usage message.
      std::string m = argv[++i];
      if (m == "markup")
        mode = LexMode::Markup;
      else if (m == "code")
        mode = LexMode::Code;
      else if (m == "math")
        mode = LexMode::Math;
      else
        return usage();
    } else if (!path && (arg == "-" || arg.rfind("--", 0) != 0)) {
      // Just a "--" prefix marks an option here, so "-" and "-x" both count as paths. A second
      // path finds `path` already set and falls through to usage.
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path) return usage();
  std::string text;
  if (std::strcmp(path, "-") == 0) {
    // Stream-buffer iterators skip no whitespace, so the text arrives byte for byte, as the binary
    // read below gives it.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "orvel-syntax-dump: cannot read %s\n", path);
      return 1;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
  }
  std::string out;
  if (highlight) {
    SyntaxNode root = mode == LexMode::Code   ? parse_code(text)
                      : mode == LexMode::Math ? parse_math(text)
                                              : parse_markup(text);
    out = dump_highlighted(root);
  } else {
    out = tokens ? dump_lexed(text, mode) : dump_parsed(text, mode);
  }
  // Written by length, so a NUL byte in the dump does not cut it short.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
