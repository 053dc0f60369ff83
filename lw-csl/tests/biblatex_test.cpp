/*
 * Exercises the BibLaTeX reader from small pieces up to whole libraries: LaTeX decoding into
 * RichText, name splitting, then inline sources read into entries. The helpers turn a source into
 * a Library, pick an entry by position and fetch a variable as a string, so that many checks are
 * plain comparisons. Failing input is checked through the first BibError, by its message, its kind
 * or the bytes it covers. Cyclic, doubling, long and deeply nested inputs must also end, either in
 * a result or in an error.
 */
#include "lw-csl/biblatex.h"

#include <gtest/gtest.h>

#include <string>

using namespace lw::csl;

namespace {

// The lookup result is dereferenced unchecked, so the name must be one that find_variable knows.
// These are CSL variable names such as "issued", not BibLaTeX field names such as "date".
VariableId var(std::string_view name) { return *find_variable(name); }

// A failed read is recorded with its first error, and the test then goes on with an empty Library.
// Assert the entry count first if a later line depends on an entry being there.
Library read_ok(std::string_view text) {
  auto r = read_biblatex(text);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : bib_error_text(r.error()[0]));
  return r.ok() ? std::move(r).value() : Library{};
}

// A variable without text gives a placeholder, which keeps absent apart from present but empty and
// lets a test compare against absence directly.
std::string text_of(const Entry& e, std::string_view variable) {
  const RichText* t = e.text(var(variable));
  return t ? t->text : "<none>";
}

// An index past the end gives a shared blank entry instead of an out-of-bounds read. Otherwise the
// reference leads into the library, so the library must outlive it.
const Entry& only(const Library& l, std::size_t i = 0) {
  static const Entry empty("", "");
  return i < l.entries.size() ? *l.entries[i] : empty;
}

}  // namespace

TEST(LatexDecoding, EscapesProtectedCaseMathAndDashes) {
  RichText t = decode_latex("ABC \\& {DNA} $x^2$ --");
  EXPECT_EQ(t.text, "ABC & DNA x^2 \u2013");
  ASSERT_EQ(t.spans.size(), 1u);
  EXPECT_EQ(t.spans[0].style, SpanStyle::NoCase);
  // Offsets count bytes of the decoded text and the end is exclusive: "ABC & " takes six bytes, so
  // DNA is 6 to 9 and the math is 10 to 13.
  EXPECT_EQ(t.text.substr(t.spans[0].start, t.spans[0].end - t.spans[0].start), "DNA");
  // The math splits the text in three: what stands before it, the formula, and the space and dash
  // after it.
  ASSERT_EQ(t.chunks.size(), 3u);
  EXPECT_EQ(t.chunks[1].kind, ChunkKind::Math);
  EXPECT_EQ(t.text.substr(t.chunks[1].start, t.chunks[1].end - t.chunks[1].start), "x^2");
  EXPECT_EQ(t.with_math_marks(), "ABC & DNA $x^2$ \u2013");
  // The bytes 0x0e and 0x0f open and close protected case. The literal is split before DNA because
  // a hex escape takes in every hex digit that follows, and D is one.
  EXPECT_EQ(t.with_marks(), "ABC & \x0e" "DNA\x0f $x^2$ \u2013");
  // Nested and touching protected spans are one run; math closes a run.
  EXPECT_EQ(decode_latex("{a{B}}{C} {x $y$ z}").with_marks(), "\x0e" "aBC\x0f \x0e" "x \x0f$y$\x0e z\x0f");
}

TEST(LatexDecoding, AccentsSymbolsAndCommands) {
  struct Case {
    std::string_view raw, text;
  };
  // An accent joins a braced or bare letter into one character. A command swallows the space that
  // ends its name, so "\ss e" gives an ß directly followed by e. An unknown command stays as
  // written but loses its empty braces, and a run of whitespace shrinks to one space, or to
  // nothing at either end.
  const Case cases[] = {
      {"\\'{e}t\\'e \\\"o {\\\"U}ber", "\u00e9t\u00e9 \u00f6 \u00dcber"},
      {"\\v{S}koda \\c c \\~n \\k{a} \\H{o}", "\u0160koda \u00e7 \u00f1 \u0105 \u0151"},
      {"Stra\\ss e \\ae{} \\o{} \\'\\i \\o x", "Stra\u00dfe \u00e6 \u00f8 \u00ed \u00f8x"},
      {"a~b --- c  \n d", "a\u00a0b \u2014 c d"},
      {"\\LaTeX{} and \\% \\$ \\_", "\\LaTeX and % $ _"},
      {"  padded  ", "padded"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_latex(c.raw).text, c.text) << c.raw;

  RichText styled = decode_latex("\\emph{a \\textbf{b}} \\textsc{c}\\textsuperscript{2}\\textsubscript{i}");
  EXPECT_EQ(styled.text, "a b c2i");
  std::vector<std::pair<SpanStyle, std::string>> spans;
  for (const TextSpan& s : styled.spans) spans.emplace_back(s.style, styled.text.substr(s.start, s.end - s.start));
  // Spans are ordered by start, and an outer span comes before the one nested in it: italic covers
  // "a b" and bold just its last letter.
  std::vector<std::pair<SpanStyle, std::string>> expected{{SpanStyle::Italic, "a b"},
                                                          {SpanStyle::Bold, "b"},
                                                          {SpanStyle::SmallCaps, "c"},
                                                          {SpanStyle::Superscript, "2"},
                                                          {SpanStyle::Subscript, "i"}};
  EXPECT_EQ(spans, expected);
  // A command the decoder does not turn into text gets a chunk of its own, here after the ordinary
  // chunk "see ".
  RichText verbatim = decode_latex("see \\cite");
  ASSERT_EQ(verbatim.chunks.size(), 2u);
  EXPECT_EQ(verbatim.chunks[1].kind, ChunkKind::Verbatim);
}

TEST(BibNames, SplitsPartsOfEachForm) {
  struct Case {
    std::string_view raw, given, particle, family, suffix, literal;
  };
  // Without a comma, the lowercase word before the family name is the particle. One comma puts the
  // family first, and two put the suffix between family and given name. A name wholly in braces is
  // one literal, while braces around a part keep its words together, so the "and" in Barnes and
  // Noble separates nothing.
  const Case cases[] = {
      {"van der Berg, Jr., Anna", "Anna", "van der", "Berg", "Jr.", ""},
      {"Ludwig van Beethoven", "Ludwig", "van", "Beethoven", "", ""},
      {"Knuth, Donald E.", "Donald E.", "", "Knuth", "", ""},
      {"Donald Ervin Knuth", "Donald Ervin", "", "Knuth", "", ""},
      {"{World Health Organization}", "", "", "", "", "World Health Organization"},
      {"{Barnes and Noble}, Inc", "Inc", "", "Barnes and Noble", "", ""},
      {"Gauss", "", "", "Gauss", "", ""},
      {"M\\\"uller, J\\\"org", "J\u00f6rg", "", "M\u00fcller", "", ""},
  };
  for (const Case& c : cases) {
    NameList list = parse_bib_names(c.raw);
    ASSERT_EQ(list.names.size(), 1u) << c.raw;
    const Name& n = list.names[0];
    EXPECT_EQ(n.given, c.given) << c.raw;
    EXPECT_EQ(n.non_dropping_particle, c.particle) << c.raw;
    EXPECT_EQ(n.family, c.family) << c.raw;
    EXPECT_EQ(n.suffix, c.suffix) << c.raw;
    EXPECT_EQ(n.literal, c.literal) << c.raw;
  }
  // The separator is accepted in upper or lower case, and a final "others" sets and_others instead
  // of adding a third name.
  NameList three = parse_bib_names("Ada Lovelace AND Babbage, Charles and others");
  ASSERT_EQ(three.names.size(), 2u);
  EXPECT_EQ(three.names[1].family, "Babbage");
  EXPECT_TRUE(three.and_others);
}

TEST(BibReader, ReportsEachErrorWithItsRange) {
  struct Case {
    std::string text, message, at;  // `at`: the bytes the error covers
  };
  // An empty `at` means that just the message is checked. A bad date is reported over the whole
  // braced value, not over the month or day at fault. In the last row the error is met while the
  // child is resolved, yet the range points at the parent's date.
  const Case cases[] = {
      {"@article{a, title = {x}", "unexpected end of file", ""},
      {"@article{a, title = undef}", "unknown abbreviation undef", "undef"},
      {"@article{a,}\n@book{a,}", "duplicate key a", "a"},
      {"@article{a, date = {2020-13}}", "month out of range (must be between 1 and 12)", "{2020-13}"},
      {"@article{a, date = {2020-02-32}}", "day out of range (must be between 1 and 31)", "{2020-02-32}"},
      {"@article{a, date = {../..}}", "range must not be open on both sides", "{../..}"},
      {"@article{a, date = {20-01}}", "wrong number of digits", "{20-01}"},
      {"@article{a, date = {2020-x1}}", "invalid number", "{2020-x1}"},
      {"@article{a, date = {2020--01}}", "missing number", "{2020--01}"},
      {"@article{a, date = {2020-01-01-01}}", "invalid format", "{2020-01-01-01}"},
      {"@article{a, gender = {xy}}", "unknown gender", "{xy}"},
      {"@article{a, pagination = {lines2}}", "unknown pagination", "{lines2}"},
      {"@article{a, editortype = {boss}}", "unknown editor type", "{boss}"},
      {"@article{a, langid = {klingon}}", "unknown language id", "{klingon}"},
      {"@article{a, pages = {--}}", "invalid integer range", "{--}"},
      {"@article{a, title = {a \\'}}", "malformed command", "{a \\'}"},
      {"@article{a, title = {x} year = 1}", "expected comma", ""},
      {"@article{a, title {x}}", "expected equals", ""},
      {"@article{a, title = 1.5}", "unexpected decimal point", "."},
      {"@article{a, = {x}}", "unexpected equals", "="},
      {"@article{a, title = \"a}\"}", "unexpected closing brace", "}"},
      {"@article{child, crossref = {p}}\n@book{p, date = {2020-13}}",
       "type error occurred during crossref resolution: month out of range (must be between 1 and 12)", "{2020-13}"},
  };
  for (const Case& c : cases) {
    auto r = read_biblatex(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    ASSERT_EQ(r.error().size(), 1u);
    const BibError& e = r.error()[0];
    EXPECT_EQ(bib_error_text(e), c.message) << c.text;
    // The range has to lie inside the input before it is cut out below, as substr throws when the
    // start is past the end.
    ASSERT_LE(e.start, e.end);
    ASSERT_LE(e.end, c.text.size());
    if (!c.at.empty()) {
      EXPECT_EQ(c.text.substr(e.start, e.end - e.start), c.at) << c.text;
    }
  }
}

TEST(BibReader, ReadsStringsValuesAndTypes) {
  // Prose between entries is skipped even when it has an @ in it. Entries may be enclosed in
  // parentheses or braces, type and field names match in either case, and a trailing comma is
  // accepted.
  Library l = read_ok(
      "Some prose with an address x@y.org outside entries.\n"
      "@STRING{jn = \"Journal of \" # {Things}}\n"
      "@preamble{\"\\newcommand{\\noop}[1]{}\"}\n"
      "@comment{ignored {nested} text}\n"
      "@Article(k1, Title = {On {RNA}}, journal = jn # \" Weekly\", year = 2019, month = mar,\n"
      "  number = 4, volume = 12, pages = {321--328}, doi = {10.1/a_b}, url = {https://x.org/a\\_b},)\n"
      "@misc{k2, title = \"Quoted {\"}\", year = {n.d.}, langid = {ngerman}}\n"
      "@weird{k3}\n");
  // The string, preamble and comment blocks yield no entries. The unknown type @weird does yield
  // one, and it falls back to "document".
  ASSERT_EQ(l.entries.size(), 3u);
  const Entry& a = only(l, 0);
  EXPECT_EQ(a.key(), "k1");
  EXPECT_EQ(a.type(), "article-journal");
  EXPECT_EQ(text_of(a, "title"), "On RNA");
  // The abbreviation is itself a join, "Journal of " with "Things", and the field then adds "
  // Weekly" to it.
  EXPECT_EQ(text_of(a, "container-title"), "Journal of Things Weekly");
  EXPECT_EQ(text_of(a, "issue"), "4");
  EXPECT_EQ(text_of(a, "volume"), "12");
  // The double hyphen of a page range becomes a single hyphen here, unlike in running text, where
  // it turns into an en dash.
  EXPECT_EQ(text_of(a, "page"), "321-328");
  EXPECT_EQ(text_of(a, "DOI"), "10.1/a_b");
  EXPECT_EQ(text_of(a, "URL"), "https://x.org/a\\_b");  // verbatim fields stay as written
  // The year and month fields merge into one date. The source does not define mar, so the reader
  // has to know the month abbreviations itself.
  ASSERT_NE(a.date(var("issued")), nullptr);
  EXPECT_EQ(a.date(var("issued"))->start.year, 2019);
  EXPECT_EQ(a.date(var("issued"))->start.month, 3);
  const Entry& b = only(l, 1);
  EXPECT_EQ(b.type(), "document");
  // A quote inside braces does not end a quoted value.
  EXPECT_EQ(text_of(b, "title"), "Quoted \"");
  // A year that is not a number is kept as literal text instead of being refused.
  EXPECT_EQ(b.date(var("issued"))->literal, "n.d.");
  EXPECT_EQ(text_of(b, "language"), "de-DE");
  EXPECT_EQ(only(l, 2).type(), "document");

  ItemData item = a.to_item();
  EXPECT_EQ(*item.text(var("citation-key")), "k1");
  EXPECT_EQ(*item.text(var("title")), "On \x0eRNA\x0f");  // case-protected for text-case
  EXPECT_EQ(*item.text(var("page-first")), "321");          // styles that cite the first page alone
}

TEST(BibReader, DatesWithRangesSeasonsAndOpenEnds) {
  Library l = read_ok(
      "@misc{a, date = {2020-03-05/2021-04}}\n"
      "@misc{b, date = {2020-21}}\n"
      "@misc{c, date = {1999~}}\n"
      "@misc{d, date = {2020/..}}\n"
      "@misc{e, date = {../2020-05}}\n"
      "@misc{f, date = {-0044-03-15}}\n");
  const Date* a = only(l, 0).date(var("issued"));
  ASSERT_TRUE(a && a->end);
  EXPECT_EQ(a->start.day, 5);
  EXPECT_EQ(a->end->year, 2021);
  EXPECT_EQ(a->end->month, 4);
  // The number 21 in the month's place is a season code, stored as 13, just past the real months.
  EXPECT_EQ(only(l, 1).date(var("issued"))->start.month, 13);  // spring
  EXPECT_TRUE(only(l, 2).date(var("issued"))->approximate);
  EXPECT_EQ(only(l, 3).date(var("issued"))->start.year, 2020);
  // An open end leaves `end` unset. An open start, checked next, puts the closing date into
  // `start`.
  EXPECT_FALSE(only(l, 3).date(var("issued"))->end);
  EXPECT_EQ(only(l, 4).date(var("issued"))->start.month, 5);
  // The number is taken over unshifted. As year 0 stands for 1 BC, -44 means 45 BC.
  EXPECT_EQ(only(l, 5).date(var("issued"))->start.year, -44);
}

TEST(BibReader, CrossrefAndXdataLendTheirFields) {
  // The chapter borrows from bk, which itself borrows from mv and from the xdata entry pub. Loans
  // pass along the whole chain, so the chapter gets a publisher that bk does not state itself.
  Library l = read_ok(
      "@inbook{ch, crossref = {bk}, title = {Chapter}, pages = {1--2}}\n"
      "@book{bk, crossref = {mv}, title = {The Book}, subtitle = {A Story}, author = {Doe, Jane},\n"
      "  editor = {Roe, Ray}, editortype = {compiler}, xdata = {pub}}\n"
      "@mvbook{mv, title = {Collected Works}, shorttitle = {CW}}\n"
      "@xdata{pub, publisher = {Press}, location = {Town}}\n");
  ASSERT_EQ(l.entries.size(), 3u);  // the xdata entry only lends
  const Entry& ch = only(l, 0);
  EXPECT_EQ(ch.type(), "chapter");
  EXPECT_EQ(text_of(ch, "title"), "Chapter");
  // The book's title and subtitle arrive joined by a colon as the container title, and the
  // chapter's own title stays as it is.
  EXPECT_EQ(text_of(ch, "container-title"), "The Book: A Story");
  EXPECT_EQ(text_of(ch, "publisher"), "Press");
  EXPECT_EQ(text_of(ch, "publisher-place"), "Town");
  EXPECT_EQ(text_of(ch, "title-short"), "<none>");  // a parent's short title is not lent
  // Having no author of its own, the chapter gets an author from the chain, and the book's author
  // is also recorded as container author.
  ASSERT_NE(ch.names(var("author")), nullptr);
  ASSERT_NE(ch.names(var("container-author")), nullptr);
  EXPECT_EQ(ch.names(var("container-author"))->names[0].family, "Doe");
  // The editortype field moves the editors to another variable, and that variable is lent like the
  // rest.
  EXPECT_NE(ch.names(var("compiler")), nullptr);
  const Entry& bk = only(l, 1);
  EXPECT_EQ(text_of(bk, "container-title"), "Collected Works");  // mvbook title as maintitle
}

TEST(BibReader, InheritanceCyclesEnd) {
  // Three loops: two books that name each other, an entry and an xdata entry that do the same, and
  // an entry that is its own parent. Resolution must stop and still deliver what the partner has,
  // such as P from b to a.
  Library l = read_ok(
      "@book{a, crossref = {b}, title = {A}}\n"
      "@book{b, crossref = {a}, publisher = {P}}\n"
      "@misc{x, xdata = {y}, note = {X}}\n"
      "@xdata{y, xdata = {x}, howpublished = {Y}}\n"
      "@misc{self, crossref = {self}, title = {S}}\n");
  ASSERT_EQ(l.entries.size(), 4u);
  EXPECT_EQ(text_of(only(l, 0), "publisher"), "P");
  // A plain book does not lend its title as a container title to another book, whereas the mvbook
  // in the test above does.
  EXPECT_EQ(text_of(only(l, 1), "container-title"), "<none>");
  EXPECT_EQ(text_of(only(l, 2), "medium"), "Y");
  EXPECT_EQ(text_of(only(l, 3), "title"), "S");
}

TEST(BibReader, BoundsWhatAbbreviationsAndChainsCost) {
  // Each abbreviation doubles the one before it: 8 bytes at a0 would be 8 * 2^39 at a39, about 4.4
  // terabytes. The reader has to refuse by length instead of expanding them all.
  std::string doubling = "@string{a0 = {xxxxxxxx}}\n";
  for (int i = 1; i < 40; ++i)
    doubling += "@string{a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " # a" + std::to_string(i - 1) + "}\n";
  auto r = read_biblatex(doubling);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].kind, BibErrorKind::ValueTooLong);
  EXPECT_EQ(bib_error_text(r.error()[0]).substr(0, 13), "abbreviation ");

  // The last link names b3000, which does not exist, and that must not count as an error. Each
  // entry has its own note, so b0 has to keep N0 rather than take one from further along.
  std::string chain;
  for (int i = 0; i < 3000; ++i)
    chain += "@book{b" + std::to_string(i) + ", crossref = {b" + std::to_string(i + 1) + "}, note = {N" + std::to_string(i) + "}}\n";
  Library l = read_ok(chain);
  ASSERT_EQ(l.entries.size(), 3000u);
  EXPECT_EQ(text_of(only(l), "note"), "N0");
}

TEST(BibReader, DeepBracesAreCountedNotRecursed) {
  // Deep enough that one stack frame per brace would risk exhausting the stack.
  constexpr std::size_t kDepth = 100000;
  std::string balanced = "@misc{a, title = {" + std::string(kDepth, '{') + "x" + std::string(kDepth, '}') + "}}";
  Library l = read_ok(balanced);
  EXPECT_EQ(text_of(only(l), "title"), "x");
  std::string open = "@misc{a, title = {" + std::string(kDepth, '{');
  auto r = read_biblatex(open);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(bib_error_text(r.error()[0]), "unexpected end of file");
}

TEST(EntryTypes, KnowsTheCslItemTypes) {
  for (std::string_view t : {"article", "article-journal", "book", "chapter", "legal_case", "webpage", "treaty"})
    EXPECT_TRUE(is_item_type(t)) << t;
  // This is a BibLaTeX type; the reader turns it into the CSL type "chapter".
  EXPECT_FALSE(is_item_type("inbook"));
}
