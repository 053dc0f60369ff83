/*
 * Tests the syntax highlighter from the loading of definitions and themes to the styled pieces of
 * a line. load_one turns a YAML definition into a syntax set; run_syntax_test then checks scopes
 * against assertion lines written under the text, while LineHighlighter returns the styles a theme
 * gives them. A LineHighlighter keeps its parse state between calls, so the order of the lines
 * matters. The tests of theme rules skip parsing and ask a Theme directly, with scope stacks from
 * stack_of and colours compared as text from hex.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../src/text/highlight/highlighter.h"
#include "../../src/text/highlight/internal.h"
#include "support/test_paths.h"

namespace orvel::library::highlight {

namespace {

// A load error is reported as a test failure and gives null, so callers assert on the result
// before using it. The first line of the syntax tests further down refers to the file name set
// here.
std::shared_ptr<const SyntaxSet> load_one(const std::string& text) {
  DefinitionSource src{"Test.sublime-syntax", text};
  auto set = load_syntax_set({&src, 1});
  EXPECT_TRUE(set.ok()) << (set.ok() ? "" : set.error().message);
  return set.ok() ? *set : nullptr;
}

// A file that cannot be opened fails the test, but the function still returns, with an empty
// string.
std::string highlighter_fixture(const std::string& name) {
  std::string path = support::test_dir();
  path.append("/fixtures/syntax-tests/").append(name);
  std::ifstream in(path);
  EXPECT_TRUE(in) << "missing fixture: " << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The outermost scope comes first. The names have to be valid scopes, since the parse result is
// dereferenced directly.
ScopeStack stack_of(std::initializer_list<const char*> names) {
  ScopeStack s;
  for (const char* n : names) s.push(*Scope::parse(n));
  return s;
}

std::string hex(Color c) {
  // The text takes 10 bytes: the hash, eight hex digits and the terminating zero.
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return buf;
}

std::vector<std::uint8_t> highlighter_bytes(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(HighlightSyntaxes, EachBuiltInSyntaxPassesItsSyntaxTest) {
  for (const char* file : {"syntax_test_plain.txt", "syntax_test_json.json", "syntax_test_diff.diff",
                           "syntax_test_shell.sh", "syntax_test_python.py", "syntax_test_c.c",
                           "syntax_test_javascript.js"}) {
    // An empty list means that the assertions held. Otherwise the messages are joined, so that one
    // run shows all failures of a file.
    auto failures = run_syntax_test(*builtin_syntax_set(), highlighter_fixture(file));
    std::string all;
    for (auto& f : failures) all += "\n  " + f;
    EXPECT_TRUE(failures.empty()) << file << ":" << all;
  }
}

TEST(HighlightSyntaxes, TheTestRunnerReportsAFailedAssertion) {
  // The caret stands in column 2, so the assertion is about the b in the line above it. That
  // character has the scope text.plain and not string, which gives exactly one failure.
  auto failures = run_syntax_test(*builtin_syntax_set(), "# SYNTAX TEST \"Plain Text.sublime-syntax\"\nab\n#^ string\n");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "line 2, column 2: 'string' does not match 'text.plain'");
}

// Lookup ignores case, as json and JSON show, and an unknown or empty token gives null.
TEST(HighlightSyntaxes, FindsBuiltInSyntaxesByExtensionThenName) {
  struct Case {
    const char* token;
    const char* name;  // null: none
  } cases[] = {
      {"txt", "Plain Text"}, {"plain text", "Plain Text"}, {"json", "JSON"}, {"JSON", "JSON"},
      {"patch", "Diff"},     {"diff", "Diff"},             {"sh", "Shell"}, {"bash", "Shell"},
      {"py", "Python"},      {"python", "Python"},         {"c", "C"},      {"h", "C"},
      {"js", "JavaScript"},  {"javascript", "JavaScript"}, {"orvel", nullptr}, {"", nullptr},
  };
  for (const Case& c : cases) {
    const Syntax* s = builtin_syntax_set()->find_syntax_by_token(c.token);
    if (!c.name) {
      EXPECT_EQ(s, nullptr) << c.token;
    } else {
      ASSERT_NE(s, nullptr) << c.token;
      EXPECT_EQ(s->name(), c.name) << c.token;
    }
  }
}

TEST(HighlightSyntaxes, AnExtensionBeatsANameAndTheLastDefinitionWins) {
  std::string a = "name: one\nscope: source.a\nfile_extensions: [two]\ncontexts: {main: []}\n";
  std::string b = "name: two\nscope: source.b\ncontexts: {main: []}\n";
  std::string c = "name: Other\nscope: source.c\nfile_extensions: [TWO]\ncontexts: {main: []}\n";
  DefinitionSource sources[] = {{"a", a}, {"b", b}, {"c", c}};
  auto set = load_syntax_set(sources);
  ASSERT_TRUE(set.ok());
  // Three definitions claim two: a and c by extension, b by name. The name loses although b comes
  // after a, and of the two extensions the later one, in c, wins; its upper case spelling makes no
  // difference.
  EXPECT_EQ((*set)->find_syntax_by_token("two")->scope_name(), "source.c");
  // No definition has the extension one, so the lookup falls back to the name.
  EXPECT_EQ((*set)->find_syntax_by_token("one")->scope_name(), "source.a");
}

// Loading checks more than the YAML: mandatory keys, scope names and the patterns of match, escape
// and first_line_match are examined too, so such a mistake shows before a line is highlighted.
TEST(HighlightLoading, FailuresNameTheProblem) {
  struct Case {
    const char* what;
    std::string text;
    // A regex message quotes the pattern after variables are put in, so x{{v}} with v = [a is
    // shown as x[a. A list of scopes is split at its spaces first, so 'a. b' is reported as a.
    // alone.
    std::string message;
  } cases[] = {
      {"no main", "scope: source.x\ncontexts:\n  other: []\n", "Context 'main' is missing"},
      {"no scope", "name: X\ncontexts:\n  main: []\n", "Missing mandatory key in YAML file: scope"},
      {"no contexts", "name: X\nscope: source.x\n", "Missing mandatory key in YAML file: contexts"},
      {"bad pattern", "scope: source.x\ncontexts:\n  main:\n    - match: 'a('\n",
       "Error while compiling regex 'a(': end pattern with unmatched parenthesis"},
      {"bad pattern through a variable", "scope: source.x\nvariables: {v: '[a'}\ncontexts:\n  main:\n    - match: 'x{{v}}'\n",
       "Error while compiling regex 'x[a': premature end of char-class"},
      {"bad escape pattern",
       "scope: source.x\ncontexts:\n  main:\n    - match: a\n      embed: main\n      escape: '?'\n",
       "Error while compiling regex '?': target of repeat operator is not specified"},
      {"bad first-line pattern", "scope: source.x\nfirst_line_match: '['\ncontexts: {main: []}\n",
       "Error while compiling regex '[': premature end of char-class"},
      {"bad scope", "scope: source..x\ncontexts:\n  main: []\n", "Invalid scope: source..x"},
      {"bad match scope", "scope: source.x\ncontexts:\n  main:\n    - match: a\n      scope: 'a. b'\n",
       "Invalid scope: a."},
      {"file reference without a name",
       "scope: source.x\ncontexts:\n  main:\n    - include: Packages/x/.sublime-syntax\n", "Invalid file reference"},
      {"contexts not a mapping", "scope: source.x\ncontexts: [1]\n", "Type mismatch"},
      {"top level not a mapping", "- a\n- b\n", "Type mismatch"},
      {"no document", "", "The file must contain at least one YAML document"},
      {"comments only", "# nothing\n", "The file must contain at least one YAML document"},
  };
  for (const Case& c : cases) {
    DefinitionSource src{"x.sublime-syntax", c.text};
    auto set = load_syntax_set({&src, 1});
    ASSERT_FALSE(set.ok()) << c.what;
    EXPECT_EQ(set.error().message, c.message) << c.what;
    // These texts are readable YAML or hold no document, so the error carries no position; the
    // file name is set all the same.
    EXPECT_FALSE(set.error().position.has_value()) << c.what;
    EXPECT_EQ(set.error().file_name, "x.sublime-syntax") << c.what;
  }
}

TEST(HighlightLoading, AYamlSyntaxErrorIsPlacedInBytes) {
  // The error sits on the third line, after a two-byte character.
  std::string text = "scope: source.x\nname: é\ncontexts: [a, b\n";
  DefinitionSource src{"x", text};
  auto set = load_syntax_set({&src, 1});
  ASSERT_FALSE(set.ok());
  EXPECT_TRUE(set.error().message.starts_with("Invalid YAML file syntax: ")) << set.error().message;
  ASSERT_TRUE(set.error().position.has_value());
  const ErrorPosition& p = *set.error().position;
  EXPECT_EQ(p.line, 4u);
  EXPECT_EQ(p.column, 1u);
  // The offset counts bytes: é takes two, so a count of characters would come out one lower than
  // text.size().
  EXPECT_EQ(p.offset, text.size());

  std::string tab = "a: b\nc: d: e\n";
  DefinitionSource src2{"y", tab};
  auto set2 = load_syntax_set({&src2, 1});
  ASSERT_FALSE(set2.ok());
  ASSERT_TRUE(set2.error().position.has_value());
  EXPECT_EQ(set2.error().position->line, 2u);
  EXPECT_EQ(set2.error().position->column, 5u);
  EXPECT_EQ(set2.error().position->offset, 9u);
}

TEST(HighlightLoading, AnAliasBombFailsAsTooLarge) {
  // Each further list holds ten aliases of the one before it. Starting from 10 items in a, the
  // size grows tenfold for each of the seven letters b to h, so h would expand to 100 million
  // items from a few hundred bytes of text.
  std::string text = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char c = 'b'; c <= 'h'; ++c) {
    text += std::string(1, c) + ": &" + c + " [";
    // The first alias has no comma before it, so the line for b reads *a, *a and so on.
    for (int i = 0; i < 10; ++i) text += std::string(i ? ", *" : "*") + prev;
    text += "]\n";
    prev = c;
  }
  // The mandatory keys are present, so the failure can only come from the lists above.
  text += "scope: source.x\ncontexts: {main: []}\n";
  DefinitionSource src{"x", text};
  auto set = load_syntax_set({&src, 1});
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().message, "Invalid YAML file syntax: document too large");
}

TEST(HighlightLoading, IncludeCyclesAndDanglingReferencesLoad) {
  // a and b include each other and b also includes main, so following includes without noting the
  // visited contexts would never end. The push to nowhere and the include of source.elsewhere have
  // no target here, and the set has to load in spite of them.
  auto set = load_one(R"(
scope: source.x
contexts:
  main:
    - include: a
    - match: z
      push: nowhere
  a:
    - include: b
    - match: x
      scope: x.a
  b:
    - include: a
    - include: main
    - include: scope:source.elsewhere
    - match: y
      scope: y.b
)");
  ASSERT_TRUE(set);
  // x is matched by a rule in a, and y by a rule in b, which main reaches through a. Both have to
  // work although the includes form a cycle.
  auto failures = run_syntax_test(*set, "# SYNTAX TEST \"Test.sublime-syntax\"\nxyz x\n#^ y.b\n# <- x.a\n");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(failures.empty()) << failures.front();
}

// To trace the row about set: in abxdy the a pushes first and second, with second on top. The b
// replaces second by third and leaves first below it. The d then pops both, so neither scope is
// left at the end of the line.
TEST(HighlightParsing, ContextFeaturesGiveTheirScopes) {
  // Each case: a definition's main contexts and a syntax test over it.
  struct Case {
    const char* what;
    // Begins with a line break and is indented by two spaces, because it is appended straight
    // after the contexts key below.
    std::string contexts;
    // Lines that start with # are assertions about the text line above them. A caret stands for
    // its own column and <- for the first one; scopes after a minus must be absent. In a(b)c the
    // four carets check columns 2 to 5.
    std::string test;
  } cases[] = {
      {"meta scopes: meta_scope covers the push and pop, meta_content_scope only inside",
       R"(
  main:
    - match: '\('
      scope: p.open
      push: group
  group:
    - meta_scope: m.group
    - meta_content_scope: m.inside
    - match: '\)'
      scope: p.close
      pop: true
)",
       "a(b)c\n#^ m.group p.open - m.inside\n# ^ m.group m.inside\n#  ^ m.group p.close - m.inside\n#   ^ - m.group\n"},
      {"captures nest inside the match scope",
       R"(
  main:
    - match: '(a(b))(c)'
      scope: whole
      captures:
        1: one
        2: two
        3: three
)",
       "abc\n# <- whole one - two\n#^ whole one two\n# ^ whole three - one\n"},
      {"set replaces the context, pop 2 leaves two",
       R"(
  main:
    - match: a
      push: [first, second]
  first:
    - meta_scope: s.first
    - match: c
      pop: true
  second:
    - meta_scope: s.second
    - match: b
      set: third
  third:
    - meta_scope: s.third
    - match: d
      pop: 2
)",
       "abxdy\n# <- s.first s.second\n#^ s.first s.third - s.second\n#  ^ s.first s.third\n#    ^ - s.first - s.third\n"},
      {"clear_scopes removes the outer scopes inside",
       R"(
  main:
    - match: '<'
      push: outer
  outer:
    - meta_scope: o.outer
    - match: '\['
      push: inner
    - match: '>'
      pop: true
  inner:
    - clear_scopes: 1
    - meta_scope: i.inner
    - match: '\]'
      pop: true
)",
       "<a[b]>\n#^ o.outer\n#   ^ i.inner - o.outer\n"},
      {"with_prototype applies inside every pushed context",
       R"(
  main:
    - match: '\{'
      push: block
      with_prototype:
        - match: '!'
          scope: bang
  block:
    - match: '\['
      push: nested
    - match: '\}'
      pop: true
  nested:
    - match: '\]'
      pop: true
)",
       "!{![!]}!\n# <- - bang\n# ^ bang\n#   ^ bang\n#       ^ - bang\n"},
      {"the prototype applies everywhere except where it is declined",
       R"(
  prototype:
    - match: '#'
      scope: hash
  main:
    - match: '"'
      push: string
  string:
    - meta_include_prototype: false
    - meta_scope: str
    - match: '"'
      pop: true
)",
       "#\"#\"\n# <- hash\n# ^ str - hash\n"},
      {"embed runs another context until its escape, which the push's group names",
       R"(
  main:
    - match: '<(\w+)>'
      embed: inner
      embed_scope: e.embedded
      escape: '</\1>'
      escape_captures:
        0: e.end
  inner:
    - match: '\w+'
      scope: e.word
    - match: '<'
      push:
        - match: 'x'
          pop: true
)",
       "<t>ab<xt</t>c\n#  ^ e.embedded e.word\n#     ^ e.embedded\n#       ^^^^ e.end - e.embedded\n#           ^ - e.word\n"},
      {"a pop pattern matches the text of the push's group literally",
       R"(
  main:
    - match: '(\S+)\{'
      push: body
  body:
    - meta_scope: b.body
    - match: '\}\1'
      pop: true
)",
       "a.b{x}a}a.b y\n#    ^ b.body\n#      ^ b.body\n#         ^ b.body\n#           ^ - b.body\n"},
      {"the line break is part of the line the patterns see",
       R"(
  main:
    - match: 'x$\n'
      scope: eol
)",
       "x\n# <- eol\n"},
  };
  // Two rows need a closer look. In <t>ab<xt</t>c the escape and inner's own rule for < both match
  // at column 9, and the escape has to win. In a.b{x}a}a.b y the pop pattern stands for a brace
  // followed by a.b, so the brace in column 6 leaves the body open and the one in column 8 closes
  // it.
  for (const Case& c : cases) {
    auto set = load_one("name: Test\nscope: source.t\ncontexts:" + c.contexts);
    ASSERT_TRUE(set) << c.what;
    auto failures = run_syntax_test(*set, "# SYNTAX TEST \"Test.sublime-syntax\"\n" + c.test);
    std::string all;
    for (auto& f : failures) all += "\n  " + f;
    EXPECT_TRUE(failures.empty()) << c.what << all;
  }
}

// main pushes a on a lookahead, a pushes b on an empty match, and b pops both, again without
// consuming anything. The parser is then back in main at the same place, so it has to step on by
// itself or it would go round forever.
TEST(HighlightParsing, NonConsumingCyclesMoveOnByOneCharacter) {
  auto set = load_one(R"(
name: Test
scope: source.t
contexts:
  main:
    - match: '(?=.)'
      push: a
  a:
    - match: ''
      push: b
  b:
    - match: '(?=.)'
      pop: 2
)");
  ASSERT_TRUE(set);
  LineHighlighter h(set, *set->find_syntax_by_token("Test"), builtin_theme());
  // Repeated on one highlighter, so the state left by a line also has to serve for the next.
  for (int i = 0; i < 3; ++i) {
    auto pieces = h.highlight_line("abc");
    ASSERT_TRUE(pieces.ok());
    ASSERT_FALSE(pieces->empty());
    // The last piece has to reach the end of the line even though no rule consumes a character.
    EXPECT_EQ(pieces->back().end, 3u);
  }
}

// The nested repetition can split 40 letters in exponentially many ways, and the ! keeps $ from
// matching, so plain backtracking would try them all. The line has to end in an error instead, and
// the highlighter has to stay usable.
TEST(HighlightParsing, ABacktrackingPatternFailsItsLineAndTheNextLineWorks) {
  auto set = load_one(R"(
name: Test
scope: source.t
contexts:
  main:
    - match: '^(\w+\s?)*$'
      scope: never
    - match: 'c'
      scope: keyword.c
)");
  ASSERT_TRUE(set);
  LineHighlighter h(set, *set->find_syntax_by_token("Test"), builtin_theme());
  EXPECT_FALSE(h.highlight_line(std::string(40, 'a') + "!").ok());
  auto pieces = h.highlight_line("!c");
  ASSERT_TRUE(pieces.ok());
  // One piece for the ! and one for the c, whose keyword colour shows that the rules work again.
  ASSERT_EQ(pieces->size(), 2u);
  EXPECT_EQ(hex((*pieces)[1].style.foreground), "#d73948ff");
}

// Each x pushes main once more, so 5000 of them exceed the limit. If the pushes were kept after
// the failure, the next call would start from a stack that is already deep.
TEST(HighlightParsing, ALineThatPushesPastTheStackLimitFailsAndLeavesTheStateAsItWas) {
  auto set = load_one(R"(
name: Test
scope: source.t
contexts:
  main:
    - match: 'x'
      scope: keyword.x
      push: main
)");
  ASSERT_TRUE(set);
  LineHighlighter h(set, *set->find_syntax_by_token("Test"), builtin_theme());
  EXPECT_FALSE(h.highlight_line(std::string(5000, 'x')).ok());
  auto pieces = h.highlight_line("xx");
  ASSERT_TRUE(pieces.ok());
  // Both x have the same style, so they are merged into one piece that ends at 2.
  ASSERT_EQ(pieces->size(), 1u);
  EXPECT_EQ((*pieces)[0].end, 2u);
}

TEST(HighlightParsing, PiecesCoverTheLineWithoutItsBreakAndStateCarriesOver) {
  LineHighlighter h(builtin_syntax_set(), *builtin_syntax_set()->find_syntax_by_token("c"), builtin_theme());
  struct Line {
    const char* text;
    // In the first line the pieces run from 0 to 3, 3 to 7 and 7 to 11; plain text between two
    // matches forms a piece of its own, spaces included.
    std::vector<std::pair<std::string, std::string>> pieces;  // text, foreground
  } lines[] = {
      {"int x; /* a", {{"int", "#d73948ff"}, {" x; ", "#000000ff"}, {"/* a", "#74747cff"}}},
      {"b */ 7", {{"b */", "#74747cff"}, {" ", "#000000ff"}, {"7", "#b60157ff"}}},
      {"", {}},
  };
  for (const Line& l : lines) {
    auto pieces = h.highlight_line(l.text);
    ASSERT_TRUE(pieces.ok());
    std::vector<std::pair<std::string, std::string>> got;
    std::size_t at = 0;
    for (const Piece& p : *pieces) {
      // A piece has to start where the one before it ended, which rules out gaps and overlaps.
      EXPECT_EQ(p.start, at);
      at = p.end;
      got.emplace_back(std::string(l.text).substr(p.start, p.end - p.start), hex(p.style.foreground));
    }
    EXPECT_EQ(at, std::string_view(l.text).size());
    EXPECT_EQ(got, l.pieces) << l.text;
  }
}

TEST(HighlightThemes, TheBuiltInThemeStylesScopeStacks) {
  struct Case {
    // Scopes from the outside in. A selector matches whole parts between dots, so constantx does
    // not count as constant and gets the default black.
    std::initializer_list<const char*> stack;
    const char* foreground;
    // An empty value means no flags. For markup.bold around markup.italic a single flag is
    // expected: the inner font style replaces the outer one and is not added to it.
    FontStyle font;
  } cases[] = {
      {{"source.orvel", "comment.orvel"}, "#74747cff", {}},
      {{"keyword.orvel"}, "#d73948ff", {}},
      {{"string.quoted.double.orvel"}, "#198810ff", {}},
      {{"constant.numeric.orvel"}, "#b60157ff", {}},
      {{"markup.heading.orvel"}, "#000000ff", {true, false, true}},
      {{"markup.heading.rst"}, "#000000ff", {true, false, false}},
      {{"markup.bold.orvel", "markup.italic.orvel"}, "#000000ff", {false, true, false}},
      // A constant inside a string: the deeper scope wins.
      {{"string.quoted.json", "constant.character.escape.json"}, "#1d6c76ff", {}},
      {{"meta.mapping.key.json", "string.quoted.double.json"}, "#4b69c6ff", {}},
      {{"meta.mapping.value.json", "string.quoted.double.json"}, "#198810ff", {}},
      {{"string.other.math.orvel"}, "#198810ff", {}},
      {{"meta.diff.header.from-file"}, "#d73948ff", {}},
      {{"source.plain", "constantx"}, "#000000ff", {}},
      {{}, "#000000ff", {}},
  };
  const Theme& theme = *builtin_theme();
  EXPECT_EQ(theme.name(), "Orvel Light");
  // The theme has no foreground of its own, so the black expected for an empty stack comes from a
  // default in the lookup.
  EXPECT_FALSE(theme.foreground().has_value());
  for (const Case& c : cases) {
    Style s = theme.style_for(stack_of(c.stack));
    // The innermost name labels a failure. The empty stack is singled out because it has no last
    // element to read.
    std::string where = c.stack.size() ? *(c.stack.end() - 1) : "empty";
    EXPECT_EQ(hex(s.foreground), c.foreground) << where;
    EXPECT_EQ(s.font_style, c.font) << where;
    EXPECT_EQ(hex(s.background), "#ffffffff") << where;
    // The same stack is looked up again, and a remembered answer has to equal the computed one.
    EXPECT_EQ(theme.style_for(stack_of(c.stack)), s) << "cached: " << where;
  }
}

TEST(HighlightThemes, ReadsPropertyListsWithSelectorsAndScoring) {
  // The first entry has no scope and gives the defaults of the whole theme. The others apply by
  // selector: a comma separates alternatives, a minus excludes, and a space asks for an outer
  // scope before an inner one.
  const char* plist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>name</key><string>Night</string>
  <key>settings</key>
  <array>
    <dict><key>settings</key><dict>
      <key>foreground</key><string>#FFFFFF</string>
      <key>background</key><string>#10203040</string>
    </dict></dict>
    <dict><key>scope</key><string>string, constant.numeric</string>
      <key>settings</key><dict><key>foreground</key><string>#00ff00</string></dict></dict>
    <dict><key>scope</key><string>string - string.regexp</string>
      <key>settings</key><dict><key>fontStyle</key><string>italic bold</string></dict></dict>
    <dict><key>scope</key><string>source.x string</string>
      <key>settings</key><dict><key>foreground</key><string>#0000FF80</string></dict></dict>
    <dict><key>scope</key><string>constant</string>
      <key>settings</key><dict><key>foreground</key><string>#111111</string></dict></dict>
    <dict><key>scope</key><string>constant</string>
      <key>settings</key><dict><key>foreground</key><string>#222222</string></dict></dict>
  </array>
</dict>
</plist>
)";
  auto theme = parse_theme(highlighter_bytes(plist));
  ASSERT_TRUE(theme.ok()) << theme.error().message;
  const Theme& t = **theme;
  EXPECT_EQ(t.name(), "Night");
  // Six digits leave the alpha at ff, while eight give it in the last pair, as the background
  // does.
  EXPECT_EQ(hex(*t.foreground()), "#ffffffff");
  EXPECT_EQ(hex(*t.background()), "#10203040");
  struct Case {
    std::initializer_list<const char*> stack;
    const char* foreground;
    // Colour and font style are decided separately. For string.quoted under source.y the green
    // comes from the rule for string, constant.numeric and the bold from string - string.regexp;
    // string.regexp itself keeps the green but is excluded from the bold.
    bool bold;
  } cases[] = {
      {{"source.y", "string.quoted"}, "#00ff00ff", true},
      // A longer selector path matching at the same depth wins.
      {{"source.x", "string.quoted"}, "#0000ff80", true},
      {{"string.regexp"}, "#00ff00ff", false},
      // A more specific selector scope wins over a later, shorter one.
      {{"constant.numeric.int"}, "#00ff00ff", false},
      // Equal scores: the later rule wins.
      {{"constant.language"}, "#222222ff", false},
      {{"comment"}, "#ffffffff", false},
  };
  for (const Case& c : cases) {
    Style s = t.style_for(stack_of(c.stack));
    EXPECT_EQ(hex(s.foreground), c.foreground) << *(c.stack.end() - 1);
    EXPECT_EQ(s.font_style.bold, c.bold) << *(c.stack.end() - 1);
    // No rule with a scope sets a background, so the theme's own applies to all the stacks.
    EXPECT_EQ(hex(s.background), "#10203040");
  }
}

TEST(HighlightThemes, MalformedThemesFail) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
    // Set for malformed XML alone, where it is 3, the line on which the closing plist tag meets
    // the open dict. The other texts parse as XML and fail on their content, so their errors have
    // no position.
    std::optional<std::size_t> line;
  } cases[] = {
      {"broken XML", "<plist>\n<dict>\n</plist>", "Invalid XML: Start-end tags mismatch", 3},
      {"not a plist", "<html/>", "The theme is not a property list holding a dictionary", std::nullopt},
      {"no settings", "<plist><dict><key>name</key><string>x</string></dict></plist>", "Missing key: settings",
       std::nullopt},
      {"bad colour",
       "<plist><dict><key>settings</key><array><dict><key>scope</key><string>a</string><key>settings</key>"
       "<dict><key>foreground</key><string>#12345</string></dict></dict></array></dict></plist>",
       "Invalid color: #12345", std::nullopt},
      {"settings not a list", "<plist><dict><key>settings</key><string>x</string></dict></plist>",
       "Type mismatch for key: settings", std::nullopt},
  };
  for (const Case& c : cases) {
    auto theme = parse_theme(highlighter_bytes(c.text));
    ASSERT_FALSE(theme.ok()) << c.what;
    EXPECT_EQ(theme.error().message, c.message) << c.what;
    EXPECT_EQ(theme.error().position.has_value(), c.line.has_value()) << c.what;
    // The check above does not end the test when it fails, so the position is tested again before
    // it is dereferenced.
    if (c.line && theme.error().position) {
      EXPECT_EQ(theme.error().position->line, *c.line) << c.what;
    }
  }
}

TEST(HighlightScopes, ScopeNamesAreCheckedAndInterned) {
  // Empty names, empty parts around dots and white space are refused, and the message repeats the
  // name unchanged.
  for (const char* bad : {"", "a..b", ".a", "a.", "a b", "a\tb"}) {
    auto s = Scope::parse(bad);
    ASSERT_FALSE(s.ok()) << bad;
    EXPECT_EQ(s.error(), std::string("Invalid scope: ") + bad);
  }
  auto a = Scope::parse("markup.heading.orvel");
  auto b = Scope::parse("markup.heading.orvel");
  ASSERT_TRUE(a.ok() && b.ok());
  // Two separate parses of the same text compare equal, and the full text can be read back from
  // the scope.
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(a->name(), "markup.heading.orvel");
}

}  // namespace orvel::library::highlight
