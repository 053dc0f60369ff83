/*
 * Checks the lexer mainly through its printed output: a table pairs source texts and modes with
 * the exact dump expected, and one helper runs every row. Further tests call the character
 * classes, the line splitter and the URL prefix functions directly, since their results are plain
 * values that need no dump. The last two drive a Lexer by hand, one to follow its newline flag and
 * end token from call to call, the other to see that changing one error node leaves a later, equal
 * one alone. The tests share only constant data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-syntax/chars.h"
#include "orvel-syntax/dump.h"
#include "orvel-syntax/lexer.h"

using namespace orvel::syntax;

namespace {

// Turning the whole result into one string lets a single comparison cover kinds, token boundaries
// and messages. The dump gives each node a line, with a node's children indented inside its
// parentheses, and puts errors, warnings and hints after the last node, so a message does not
// stand next to the token it belongs to.
std::string lex(std::string_view text, LexMode mode) { return dump_lexed(text, mode); }

struct Case {
  // Printed only when the row fails, so it should tell the row from its neighbours; nothing looks
  // a row up by it.
  const char* name;
  LexMode mode;
  // Built from a C literal, so the text would end at its first zero byte. A row that needs such a
  // byte must pass a length to the std::string constructor.
  std::string text;
  // Escaped twice, once for C++ and once by the dump. A line feed inside a token is `\\n` in the
  // literal and the two characters `\n` in the dump, while a plain `\n` in the literal ends a line
  // of the dump. Characters beyond ASCII appear in the dump as their raw bytes.
  std::string expected;
};

// The mode belongs to each row because the same characters lex differently in each: `<` alone is
// Lt in code but MathText in math, and two line breaks with spaces between them are a Parbreak in
// markup but a plain Space in math.
constexpr LexMode M = LexMode::Markup;
constexpr LexMode C = LexMode::Code;
constexpr LexMode X = LexMode::Math;

// Many rows pin the two sides of a limit, so change one only with its neighbours in view.
// 9223372036854775807 is the last Int and one more becomes a Float, yet 22 digits with leading
// zeros stay an Int: the value decides, not the digit count. In a raw block the closing line takes
// part in the dedent: with the closing backticks indented by two, lines indented by four and six
// keep two and four spaces; with the backticks at column 0, an indent of four is kept whole.
const Case kCases[] = {
    // Numbers.
    {"int max", C, "9223372036854775807", "Int \"9223372036854775807\"\n"},
    {"int overflow is float", C, "9223372036854775808", "Float \"9223372036854775808\"\n"},
    {"eighteen digits", C, "999999999999999999", "Int \"999999999999999999\"\n"},
    {"leading zeros past nineteen digits", C, "0000000000000000000001",
     "Int \"0000000000000000000001\"\n"},
    {"binary suffix", C, "0b1pt",
     "Error \"0b1pt\"\nerror: binary numbers cannot have a suffix\n"
     "hint: try using a decimal number: `1pt`\n"},
    {"hex alone", C, "0x", "Error \"0x\"\nerror: expected a hexadecimal number\n"},
    {"octal empty", C, "0o", "Error \"0o\"\nerror: expected an octal number\n"},
    {"octal bad digit", C, "0o8", "Error \"0o8\"\nerror: invalid octal number: `0o8`\n"},
    {"hex eats letters", C, "0xffpt",
     "Error \"0xffpt\"\nerror: invalid hexadecimal number: `0xffpt`\n"},
    {"upper-case prefix is a suffix", C, "0XFF",
     "Error \"0XFF\"\nerror: invalid number suffix: `XFF`\n"},
    {"exponent without digits", C, "1e",
     "Error \"1e\"\nerror: invalid floating point number: `1e`\n"},
    {"em is a unit", C, "2em", "Numeric \"2em\"\n"},
    {"exponent", C, "1E5", "Float \"1E5\"\n"},
    {"trailing dot", C, "1.", "Float \"1.\"\n"},
    {"range", C, "1..2", "Int \"1\"\nDots \"..\"\nInt \"2\"\n"},
    {"leading dot", C, ".5", "Float \".5\"\n"},
    {"field access on int", C, "1.a", "Int \"1\"\nDot \".\"\nIdent \"a\"\n"},
    {"units", C, "12pt 50% 1.5fr 90deg",
     "Numeric \"12pt\"\nSpace \" \"\nNumeric \"50%\"\nSpace \" \"\nNumeric \"1.5fr\"\n"
     "Space \" \"\nNumeric \"90deg\"\n"},
    {"bad suffix", C, "12px", "Error \"12px\"\nerror: invalid number suffix: `px`\n"},
    {"ex", C, "1ex",
     "Error \"1ex\"\nerror: invalid floating point number: `1e`\n"
     "hint: invalid number suffix: `x`\n"},
    // Spaces and names around characters beyond ASCII.
    {"space at the end", C, "a ", "Ident \"a\"\nSpace \" \"\n"},
    {"space before a tab", C, "a \tb", "Ident \"a\"\nSpace \" \\t\"\nIdent \"b\"\n"},
    {"space before a line break", M, "a \nb", "Text \"a\"\nSpace \" \\n\"\nText \"b\"\n"},
    {"prose over spaces", M, "a b \xC3\xA9t \xE2\x80\x94 !c",
     "Text \"a b \xC3\xA9t\"\nSpace \" \"\nText \"\xE2\x80\x94\"\nSpace \" \"\nText \"!c\"\n"},
    {"no-break space in code", C, "x \xC2\xA0 y",
     "Ident \"x\"\nSpace \" \xC2\xA0 \"\nIdent \"y\"\n"},
    {"no-break space in markup", M, "x\xC2\xA0y", "Text \"x\"\nText \"\xC2\xA0y\"\n"},
    {"line separator in a run", M, " \t\r\n \xE2\x80\xA8x",
     "Parbreak \" \\t\\r\\n \xE2\x80\xA8\"\nText \"x\"\n"},
    {"line separator in code", C, "a \xE2\x80\xA8 b",
     "Ident \"a\"\nSpace \" \xE2\x80\xA8 \"\nIdent \"b\"\n"},
    {"identifier beyond ASCII", C, "ab\xC3\xA9-c_d1 e",
     "Ident \"ab\xC3\xA9-c_d1\"\nSpace \" \"\nIdent \"e\"\n"},
    // Comments and shebang.
    {"block comment end", M, "*/",
     "Error \"*/\"\nerror: unexpected end of block comment\n"
     "hint: consider escaping the `*` with a backslash or opening the block comment with `/*`\n"},
    {"nested block comment", C, "/* a /* b */ c */x",
     "BlockComment \"/* a /* b */ c */\"\nIdent \"x\"\n"},
    {"comment slash", C, "/*/ x", "BlockComment \"/*/ x\"\n"},
    // A line comment or shebang runs past characters beyond ASCII up to
    // the first break of any kind, or to the text's end.
    {"line comment before a line separator", C, "// a \xC3\xA9 x\xE2\x80\xA8y",
     "LineComment \"// a \xC3\xA9 x\"\nSpace \"\xE2\x80\xA8\"\nIdent \"y\"\n"},
    {"line comment before CR LF", C, "// a\r\nb",
     "LineComment \"// a\"\nSpace \"\\r\\n\"\nIdent \"b\"\n"},
    {"line comment before a next line", C, "//\xC2\x85z",
     "LineComment \"//\"\nSpace \"\xC2\x85\"\nIdent \"z\"\n"},
    {"line comment to the end", C, "// \xE2\x80\x94", "LineComment \"// \xE2\x80\x94\"\n"},
    {"shebang before a vertical tab", M, "#!x\v\xC3\xA9",
     "Shebang \"#!x\"\nSpace \"\\x0b\"\nText \"\xC3\xA9\"\n"},
    {"shebang", M, "#!/bin/orvel\n#!",
     "Shebang \"#!/bin/orvel\"\nSpace \"\\n\"\nHash \"#\"\nText \"!\"\n"},
    {"hash in code", C, " #",
     "Space \" \"\nError \"#\"\nerror: the character `#` is not valid in code\n"
     "hint: you are already in code mode\nhint: try removing the `#`\n"},
    {"hashes in code", C, "# ##",
     "Error \"#\"\nSpace \" \"\nError \"#\"\nError \"#\"\n"
     "error: the character `#` is not valid in code\n"
     "hint: you are already in code mode\nhint: try removing the `#`\n"
     "error: the character `#` is not valid in code\n"
     "hint: you are already in code mode\nhint: try removing the `#`\n"
     "error: the character `#` is not valid in code\n"
     "hint: the preceding hash is causing this to parse in code mode\n"
     "hint: try escaping the preceding hash: `\\#`\n"},
    // Whitespace.
    {"parbreak", M, "\n  \n", "Parbreak \"\\n  \\n\"\n"},
    {"crlf one break", M, "a\r\nb", "Text \"a\"\nSpace \"\\r\\n\"\nText \"b\"\n"},
    {"math space", X, "\n  \n", "Space \"\\n  \\n\"\n"},
    // Markup.
    {"star in word", M, "a*b", "Text \"a\"\nText \"*b\"\n"},
    {"star after space", M, " *b", "Space \" \"\nStar \"*\"\nText \"b\"\n"},
    {"star between han", M, "\xe4\xb8\x80*\xe4\xb8\x80",
     "Text \"\xe4\xb8\x80\"\nStar \"*\"\nText \"\xe4\xb8\x80\"\n"},
    {"star after letter at end", M, "a*", "Text \"a\"\nStar \"*\"\n"},
    {"ref dot", M, "@sec.", "RefMarker \"@sec\"\nText \".\"\n"},
    {"at space", M, "@ x", "Text \"@ x\"\n"},
    {"enum marker", M, "12. x", "EnumMarker \"12.\"\nSpace \" \"\nText \"x\"\n"},
    {"digits dot digit", M, "1.5", "Text \"1.5\"\n"},
    {"enum overflow", M, "1234567890123456789012345. x", "Text \"1234567890123456789012345. x\"\n"},
    {"heading", M, "== a", "HeadingMarker \"==\"\nSpace \" \"\nText \"a\"\n"},
    {"heading glued", M, "==a", "Text \"==a\"\n"},
    {"shorthands", M, "a---b--c-?d...e~",
     "Text \"a\"\nShorthand \"---\"\nText \"b\"\nShorthand \"--\"\nText \"c\"\n"
     "Shorthand \"-?\"\nText \"d\"\nShorthand \"...\"\nText \"e\"\nShorthand \"~\"\n"},
    {"minus sign", M, "-1", "Shorthand \"-\"\nText \"1\"\n"},
    {"list marker", M, "- a", "ListMarker \"-\"\nSpace \" \"\nText \"a\"\n"},
    {"text continues over space", M, "a b, (c", "Text \"a b,\"\nSpace \" \"\nText \"(c\"\n"},
    {"label", M, "<a.b:c>", "Label \"<a.b:c>\"\n"},
    {"unclosed label", M, "<ab c",
     "Error \"<ab\"\nSpace \" \"\nText \"c\"\nerror: unclosed label\n"},
    {"link", M, "https://x.org/a(b).", "Link \"https://x.org/a(b)\"\nText \".\"\n"},
    {"link unbalanced", M, "http://x.org/(a",
     "Error \"http://x.org/(a\"\nerror: automatic links cannot contain unbalanced brackets, use "
     "the `link` function instead\n"},
    {"link stray closer", M, "http://a)b", "Link \"http://a\"\nText \")b\"\n"},
    // Escapes.
    {"emoji escape", M, "\\u{1F600}", "Escape \"\\\\u{1F600}\"\n"},
    {"surrogate escape", M, "\\u{D800}",
     "Error \"\\\\u{D800}\"\nerror: invalid Unicode codepoint: D800\n"},
    {"too large escape", M, "\\u{110000}",
     "Error \"\\\\u{110000}\"\nerror: invalid Unicode codepoint: 110000\n"},
    {"empty escape", M, "\\u{}", "Error \"\\\\u{}\"\nerror: invalid Unicode codepoint: \n"},
    {"unclosed escape", M, "\\u{41",
     "Error \"\\\\u{41\"\nerror: unclosed Unicode escape sequence\n"},
    {"linebreak at end", M, "\\", "Linebreak \"\\\\\"\n"},
    {"linebreak before space", M, "\\ a", "Linebreak \"\\\\\"\nSpace \" \"\nText \"a\"\n"},
    // Strings.
    {"string unclosed", C, "\"a\\\"", "Error \"\\\"a\\\\\\\"\"\nerror: unclosed string\n"},
    {"string closed", C, "\"a\\\\\"", "Str \"\\\"a\\\\\\\\\\\"\"\n"},
    // Code identifiers.
    {"if after dot", C, ".if", "Dot \".\"\nIdent \"if\"\n"},
    {"none after dots", C, "..none", "Dots \"..\"\nNone \"none\"\n"},
    {"underscore", C, "_", "Underscore \"_\"\n"},
    {"hyphen ident", C, "a-b", "Ident \"a-b\"\n"},
    {"or or", C, "||",
     "Error \"||\"\nerror: `||` is not valid in code\nhint: in Orvel, `or` is used for logical "
     "OR\n"},
    {"tilde eq", C, "~=",
     "Error \"~=\"\nerror: `~=` is not valid in code\nhint: in Orvel, `!=` is used for "
     "not-equal\n"},
    {"single bar", C, "|", "Error \"|\"\nerror: the character `|` is not valid in code\n"},
    {"unicode minus", C, "a\u2212=1", "Ident \"a\"\nHyphEq \"\u2212=\"\nInt \"1\"\n"},
    {"and and", C, "&&",
     "Error \"&&\"\nerror: `&&` is not valid in code\nhint: in Orvel, `and` is used for logical "
     "AND\n"},
    {"after hash", C, "a#!",
     "Ident \"a\"\nError \"#\"\nError \"!\"\nerror: the character `#` is not valid in code\n"
     "hint: you are already in code mode\nhint: try removing the `#`\n"
     "error: the character `!` is not valid in code\n"
     "hint: the preceding hash is causing this to parse in code mode\n"
     "hint: try escaping the preceding hash: `\\#`\n"},
    {"bang", C, "!a",
     "Error \"!\"\nIdent \"a\"\nerror: the character `!` is not valid in code\n"
     "hint: in Orvel, `not` is used for negation\n"
     "hint: or did you mean to write `!=` for not-equal?\n"},
    {"code label vs lt", C,
     "<a> < <=", "Label \"<a>\"\nSpace \" \"\nLt \"<\"\nSpace \" \"\nLtEq \"<=\"\n"},
    // Math.
    {"math long arrow", X, "<==>", "MathShorthand \"<==>\"\n"},
    {"math lt", X, "<", "MathText \"<\"\n"},
    {"math bar brackets", X, "[|x|]", "LeftBrace \"[|\"\nMathText \"x\"\nRightBrace \"|]\"\n"},
    {"math bracket", X, "[", "LeftBrace \"[\"\n"},
    {"math field access", X, "ab.cd",
     "(MathFieldAccess\n  MathIdent \"ab\"\n  Dot \".\"\n  MathIdent \"cd\")\n"},
    {"math single letter dot", X, "a.b", "MathText \"a\"\nDot \".\"\nMathText \"b\"\n"},
    {"math combining", X, "e\xcc\x81", "MathText \"e\xcc\x81\"\n"},
    {"math number", X, "12.5.", "MathText \"12.5\"\nDot \".\"\n"},
    {"math primes", X, "f''", "MathText \"f\"\nMathPrimes \"''\"\n"},
    {"math shorthand list", X,
     "->> -> --> - ~~> ~> ~ := ::= != ... * >-> >>> >> >= ==> =: => "
     "|-> |=> ||",
     "MathShorthand \"->>\"\nSpace \" \"\nMathShorthand \"->\"\nSpace \" \"\n"
     "MathShorthand \"-->\"\nSpace \" \"\nMathShorthand \"-\"\nSpace \" \"\n"
     "MathShorthand \"~~>\"\nSpace \" \"\nMathShorthand \"~>\"\nSpace \" \"\n"
     "MathShorthand \"~\"\nSpace \" \"\nMathShorthand \":=\"\nSpace \" \"\n"
     "MathShorthand \"::=\"\nSpace \" \"\nMathShorthand \"!=\"\nSpace \" \"\n"
     "MathShorthand \"...\"\nSpace \" \"\nMathShorthand \"*\"\nSpace \" \"\n"
     "MathShorthand \">->\"\nSpace \" \"\nMathShorthand \">>>\"\nSpace \" \"\n"
     "MathShorthand \">>\"\nSpace \" \"\nMathShorthand \">=\"\nSpace \" \"\n"
     "MathShorthand \"==>\"\nSpace \" \"\nMathShorthand \"=:\"\nSpace \" \"\n"
     "MathShorthand \"=>\"\nSpace \" \"\nMathShorthand \"|->\"\nSpace \" \"\n"
     "MathShorthand \"|=>\"\nSpace \" \"\nMathShorthand \"||\"\n"},
    {"math root", X,
     "\xe2\x88\x9a"
     "x",
     "Root \"\xe2\x88\x9a\"\nMathText \"x\"\n"},
    {"math angle", X, "\xe2\x9f\xa8x\xe2\x9f\xa9",
     "LeftBrace \"\xe2\x9f\xa8\"\nMathText \"x\"\nRightBrace \"\xe2\x9f\xa9\"\n"},
    // Raw blocks.
    {"empty raw", M, "``", "(Raw\n  RawDelim \"`\"\n  RawDelim \"`\")\n"},
    {"empty raw text", M, "```rust```",
     "(Raw\n  RawDelim \"```\"\n  RawLang \"rust\"\n  RawDelim \"```\")\n"
     "warning: empty raw text\nhint: Orvel is treating `rust` as the language tag\n"
     "hint: to treat this as text, add a space after the initial backticks\n"},
    {"unclosed raw", M, "````a```", "Error \"````a```\"\nerror: unclosed raw text\n"},
    {"inline raw keeps breaks", M, "`a\nb`",
     "(Raw\n  RawDelim \"`\"\n  Text \"a\"\n  RawTrimmed \"\\n\"\n  Text \"b\"\n  RawDelim "
     "\"`\")\n"},
    {"raw tag spaces", M, "```rs  \n```",
     "(Raw\n  RawDelim \"```\"\n  RawLang \"rs\"\n  RawTrimmed \"  \\n\"\n  RawDelim \"```\")\n"},
    {"raw closing at column 0", M, "```\n    a\n```",
     "(Raw\n  RawDelim \"```\"\n  RawTrimmed \"\\n\"\n  Text \"    a\"\n  RawTrimmed \"\\n\"\n"
     "  RawDelim \"```\")\n"},
    {"raw dedent", M, "```\n    a\n      b\n  ```",
     "(Raw\n  RawDelim \"```\"\n  RawTrimmed \"\\n  \"\n  Text \"  a\"\n  RawTrimmed \"\\n  \"\n"
     "  Text \"    b\"\n  RawTrimmed \"\\n  \"\n  RawDelim \"```\")\n"},
    {"raw first line", M, "``` a\nb```",
     "(Raw\n  RawDelim \"```\"\n  RawTrimmed \" \"\n  Text \"a\"\n  RawTrimmed \"\\n\"\n"
     "  Text \"b\"\n  RawDelim \"```\")\n"},
    {"raw tag glued", M, "```c++ x```",
     "(Raw\n  RawDelim \"```\"\n  RawLang \"c\"\n  Text \"++ x\"\n  RawDelim \"```\")\n"
     "warning: no whitespace between language tag and raw text\n"
     "hint: currently, Orvel is treating `c` as the language tag\n"
     "hint: in the next version of Orvel, this will change and we will treat all text until the "
     "first whitespace as the language tag\n"
     "hint: if the current behavior is correct, please add a space after `c`\n"
     "hint: otherwise, add a space or newline after the initial backticks\n"},
    {"raw no tag", M, "```1 x```",
     "(Raw\n  RawDelim \"```\"\n  Text \"1 x\"\n  RawDelim \"```\")\n"
     "warning: no whitespace before raw text\n"
     "hint: in the next version of Orvel, this text will be treated as the language tag for this "
     "element\nhint: to avoid this, add a space after the initial backticks\n"},
    {"raw backtick end", M, "``` `a` ```",
     "(Raw\n  RawDelim \"```\"\n  RawTrimmed \" \"\n  Text \"`a`\"\n  RawTrimmed \" \"\n"
     "  RawDelim \"```\")\n"},
};

// In several rows the preceding token decides how a character is read. In `# ##` the first two
// hashes get the advice for code mode, but the third directly follows a hash and gets the advice
// on escaping it. In the same way `if` after one dot is an Ident, while `none` after two dots
// remains a None token.
TEST(Lexer, Cases) {
  for (const auto& c : kCases) {
    // A failed EXPECT does not leave the loop, so one run reports every row that differs.
    EXPECT_EQ(lex(c.text, c.mode), c.expected) << c.name;
  }
}

}  // namespace

namespace {

// Covers two lookups the lexer's rules rest on: which strings are whole identifiers, and which
// math class a single character has. The class is an optional, so a comparison with a MathClass
// holds only if a class is present and equal.
TEST(Chars, IdentifiersAndMathClasses) {
  EXPECT_TRUE(is_identifier("a-b"));
  EXPECT_TRUE(is_identifier("_x"));
  // The accented letters are two UTF-8 bytes each, so this passes only if the name is judged by
  // characters and not byte by byte as ASCII.
  EXPECT_TRUE(is_identifier("\xc3\xa9t\xc3\xa9"));
  // Where a character stands matters: a hyphen is accepted inside `a-b` but not at the start, and
  // a digit cannot start a name either, although `ab\xC3\xA9-c_d1` in the table ends in one.
  EXPECT_FALSE(is_identifier("-a"));
  EXPECT_FALSE(is_identifier("1a"));
  // With no first character to start a name, the empty string is no identifier.
  EXPECT_FALSE(is_identifier(""));
  EXPECT_EQ(math_class_of_char('.'), MathClass::Normal);
  EXPECT_EQ(math_class_of_char('/'), MathClass::Normal);
  EXPECT_EQ(math_class_of_char(':'), MathClass::Relation);
  EXPECT_EQ(math_class_of_char('['), MathClass::Opening);
  EXPECT_EQ(math_class_of_char(']'), MathClass::Closing);
  // Takes a code point, not UTF-8 bytes, so characters beyond ASCII are written here as numbers.
  EXPECT_EQ(math_class_of_char(0x23B0), MathClass::Opening);
  EXPECT_EQ(math_class_of_char(0x27E9), MathClass::Closing);
  // Asks that no class is present at all, which is a different answer from MathClass::Normal. The
  // character is the ideograph that the table places on both sides of a star.
  EXPECT_FALSE(math_class_of_char(0x4E00));
}

// The rule for split_lines is one more line than there are breaks, with CR LF counted as one
// break. A text that ends in a break therefore yields a last empty line, and an empty text yields
// one empty line, not none.
TEST(Lexer, SplitLinesAndUrls) {
  EXPECT_EQ(split_lines("a\r\n"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_EQ(split_lines(""), (std::vector<std::string_view>{""}));
  // A lone CR breaks a line just as LF does.
  EXPECT_EQ(split_lines("a\rb\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
  // Every break of the set, between and beside other characters of one to
  // four bytes and broken sequences (which break nothing).
  struct Case {
    // The first row traced: `\v`, `\f` and the first `\r` are one break each and the following
    // `\r\n` is a fourth, so five empty lines come out. A second `\r` is thus joined to the LF
    // after it but not to the CR before it.
    std::string_view text;
    // Views compare by content, so this checks the bytes of each line and not where in the text
    // the line starts.
    std::vector<std::string_view> lines;
  } cases[] = {
      {"\v\f\r\r\n", {"", "", "", "", ""}},
      {"\xC3\xA9\xC2\x85x", {"\xC3\xA9", "x"}},
      {"a\xE2\x80\xA8\xF0\x9F\x98\x80\xE2\x80\xA9", {"a", "\xF0\x9F\x98\x80", ""}},
      {"\x85\n\xC2", {"\x85", "\xC2"}},
      {"\xE2\x80\n\xE2\x80\xAA", {"\xE2\x80", "\xE2\x80\xAA"}},
      {"\t \x7F\x0E\x09", {"\t \x7F\x0E\x09"}},
      // Texts of several eight-byte words: a break at the end of a word, in
      // the middle of one, after the first candidate byte that breaks
      // nothing, and a CR LF or a longer break across two words.
      {"abcdefg\nhijklmnop\rqr", {"abcdefg", "hijklmnop", "qr"}},
      {"abcdefg\r\nijklmnop", {"abcdefg", "ijklmnop"}},
      {"abcdefgh\r\nijklmno", {"abcdefgh", "ijklmno"}},
      {"xxxxxxx\xC2\x85yyyyyyyy\xE2\x80\xA8z", {"xxxxxxx", "yyyyyyyy", "z"}},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n", {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", ""}},
      {"12345678\x0E\x7F\t \xC2\xA0" "abcd\x0B", {"12345678\x0E\x7F\t \xC2\xA0" "abcd", ""}},
  };
  // This Case is the local struct, which hides the one used by the table above.
  for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
  // The pair of parentheses belongs to the URL but the full stop at the end does not: of twelve
  // characters, eleven are kept.
  EXPECT_EQ(url_prefix_len("x.org/a(b)c.").len, 11u);
  EXPECT_FALSE(url_prefix_len("x.org/(a").balanced);
  // Brackets must match by kind. The `]` cannot close the `(`, so the prefix stops before it,
  // after the three characters `a(b`.
  EXPECT_EQ(url_prefix_len("a(b]c").len, 3u);
  // A closer with no opener ends the link, so the bracket and all that follows it are left out.
  EXPECT_EQ(link_prefix("example.com/a). b"), "example.com/a");
  // A run of trailing punctuation is dropped as a whole: `?!,` goes, while the balanced `(a)`
  // inside stays.
  EXPECT_EQ(link_prefix("x.org/(a)b?!, then"), "x.org/(a)b");
}

// Follows the tokens Text, Parbreak, Text and then End. The newline flag speaks of the token
// returned last, so it has to be read before the next call to next().
TEST(Lexer, NewlineFlagAndEnd) {
  Lexer lexer("a\n\nb", LexMode::Markup);
  // Steps over the text `a`, so that the following call starts at the two line breaks.
  lexer.next();
  auto [kind, node] = lexer.next();
  EXPECT_EQ(kind, SyntaxKind::Parbreak);
  EXPECT_TRUE(lexer.newline());
  lexer.next();
  // The flag does not stick: once `b` has been returned, the earlier break no longer counts.
  EXPECT_FALSE(lexer.newline());
  // Asking again past the end is allowed and gives the same empty End node each time, so a caller
  // may look at the end more than once.
  for (int i = 0; i < 3; ++i) {
    auto [end, leaf] = lexer.next();
    EXPECT_EQ(end, SyntaxKind::End);
    EXPECT_EQ(leaf.len(), 0u);
  }
}

// Every `#` error in code is the same node until one of them changes.
TEST(Lexer, AChangedHashErrorLeavesTheOthers) {
  // Each call lexes with a new Lexer and returns the node by value, so the node outlives the lexer
  // that made it.
  auto hash_error = [] { return Lexer("#", LexMode::Code).next().second; };
  SyntaxNode changed = hash_error();
  // Must give `changed` content of its own first. If the hint were written into content shared by
  // equal errors, each later `#` error would carry it too.
  changed.add_hint("a hint of its own");
  // Made after the change, not before it, so that a hint leaking into shared content would show up
  // here as a third one.
  SyntaxNode other = hash_error();
  // ASSERT, because the next line reads index 2 and must not run on a shorter list. The count is
  // the two hints of the `#` error plus the one added.
  ASSERT_EQ(changed.hints().size(), 3u);
  EXPECT_EQ(changed.hints()[2].text, "a hint of its own");
  ASSERT_EQ(other.hints().size(), 2u);
  EXPECT_EQ(other.hints()[1].text, "try removing the `#`");
  EXPECT_EQ(other.text(), "#");
}

}  // namespace
