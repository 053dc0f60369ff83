/*
 * Parses small XML texts with read_xml and compares the printed value tree, or the error with its
 * position, as one line of text. Expected trees are assembled by element(), which spells out the
 * four fields a node prints, and both sides pass through without_single_commas before comparison.
 * A second group checks that entities and document types naming a file add nothing to the result.
 * The last test goes through xml_function and a Loader instead, where a position becomes a byte
 * range in a file or is written into the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "loading_fixture.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/xml_format.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

// One-element arrays lose their comma when the representation is joined
// onto one line, so the comparisons drop it on both sides.
std::string without_single_commas(std::string s) {
  // The search resumes at the erased position, now holding the parenthesis, so nested cases are
  // caught in one pass: "((1,),)" becomes "((1),)" and then "((1))". Quoted text containing ",)"
  // would be shortened too, which is harmless as long as both sides are treated alike.
  for (size_t at = s.find(",)"); at != std::string::npos; at = s.find(",)", at)) s.erase(at, 1);
  return s;
}

// Folds success and failure into one string so that a single table can hold both. The position is
// printed as the reader gives it, counted from zero: "&x;" in "<a>&x;</a>" is at 0:3.
std::string xml_read(std::string_view text) {
  auto r = read_xml(text);
  if (r) return without_single_commas(testing::one_line(repr_string(*r)));
  const LoadErrorPosition& pos = r.error().pos;
  return "error: " + r.error().detail + " @" + std::to_string(pos.line) + ":" +
         std::to_string(pos.column);
}

// ns and attrs are inserted as given, so a namespace must bring its own quotes ("\"urn:d\"") while
// none stays bare. children is a complete printed array, parentheses included.
std::string element(const char* ns, const char* tag, const char* attrs, const std::string& children) {
  return std::string("(namespace: ") + ns + ", tag: \"" + tag + "\", attrs: " + attrs +
         ", children: " + children + ")";
}

std::string xml_laughs() {
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  std::string prev = "lol";
  for (int i = 1; i <= 9; ++i) {
    std::string name = "lol" + std::to_string(i);
    doc += "<!ENTITY " + name + " \"";
    for (int j = 0; j < 10; ++j) doc += "&" + prev + ";";
    doc += "\">\n";
    prev = name;
  }
  return doc + "]>\n<lolz>&" + prev + ";</lolz>";
}

TEST(XmlReader, NodesNamespacesAndErrors) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Comments and processing instructions become nodes with an empty tag, and xmlns declarations do
  // not show up among the attributes. For a mismatched closing tag the column is that of the name
  // after "</", and columns count characters: in "<é><b></a>" the name "a" is at 8, though its
  // byte offset is 9.
  const Case cases[] = {
      {"<a x=\"1\" y='2'>t<b/></a>",
       "(" + element("none", "a", "(x: \"1\", y: \"2\")",
                     "(\"t\", " + element("none", "b", "(:)", "()") + ")") + ",)"},
      {"<!-- c --><a/>",
       "(" + element("none", "", "(:)", "()") + ", " + element("none", "a", "(:)", "()") + ")"},
      {"<?pi data?><a/>",
       "(" + element("none", "", "(:)", "()") + ", " + element("none", "a", "(:)", "()") + ")"},
      {"<a xmlns:x=\"urn:x\" x:id=\"7\"/>", "(" + element("none", "a", "(id: \"7\")", "()") + ",)"},
      // Two prefixed attributes share a local name: the first place, the last value.
      {"<a xmlns:x=\"urn:x\" xmlns:y=\"urn:y\" x:id=\"1\" z=\"3\" y:id=\"2\"/>",
       "(" + element("none", "a", "(id: \"2\", z: \"3\")", "()") + ",)"},
      {"<a xmlns=\"urn:d\"><b/></a>",
       "(" + element("\"urn:d\"", "a", "(:)", "(" + element("\"urn:d\"", "b", "(:)", "()") + ",)") +
           ",)"},
      {"<x:a xmlns:x=\"urn:x\"/>", "(" + element("\"urn:x\"", "a", "(:)", "()") + ",)"},
      {"<a>\n  <b/>\n</a>",
       "(" + element("none", "a", "(:)",
                     "(\"\\n  \", " + element("none", "b", "(:)", "()") + ", \"\\n\")") + ",)"},
      {"<a>x<![CDATA[<y>]]>&amp;&#65;</a>", "(" + element("none", "a", "(:)", "(\"x<y>&A\",)") + ",)"},
      {"<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>",
       "(" + element("none", "a", "(:)", "(\"expanded\",)") + ",)"},
      // Children after a nested element's children stay with their parent.
      {"<a><b>1<c/>2</b>3<d/></a>",
       "(" + element("none", "a", "(:)",
                     "(" +
                         element("none", "b", "(:)",
                                 "(\"1\", " + element("none", "c", "(:)", "()") + ", \"2\")") +
                         ", \"3\", " + element("none", "d", "(:)", "()") + ")") +
           ",)"},
      // Longer texts met again, and one of the same length and ends that differs inside.
      {"<a k=\"long text number one\"><b k=\"long text number one\">long text number one</b>"
       "<b>long text nuMber one</b>long text number one</a>",
       "(" +
           element("none", "a", "(k: \"long text number one\")",
                   "(" +
                       element("none", "b", "(k: \"long text number one\")",
                               "(\"long text number one\",)") +
                       ", " + element("none", "b", "(:)", "(\"long text nuMber one\",)") +
                       ", \"long text number one\")") +
           ",)"},
      {"<a>" + [] {
         std::string bs;
         for (int i = 0; i < 20; ++i) bs += "<b>" + std::to_string(i) + "</b>";
         return bs;
       }() + "</a>",
       "(" + element("none", "a", "(:)", [] {
         std::string kids = "(";
         for (int i = 0; i < 20; ++i)
           kids += (i ? ", " : "") +
                   element("none", "b", "(:)", "(\"" + std::to_string(i) + "\",)");
         return kids + ")";
       }()) + ",)"},
      {"<a>&x;</a>", "error: unknown entity 'x' @0:3"},
      {"<a><b></a>", "error: found closing tag 'a' instead of 'b' @0:8"},
      {"<a>\n<b></b></c>", "error: found closing tag 'c' instead of 'a' @1:9"},
      {"<a x=\"1\" y=\"2\" x=\"3\"/>", "error: duplicate attribute 'x' @0:15"},
      {"<a/><b/>", "error: junk after document element @0:4"},
      {"", "error: missing root node @0:0"},
      {"<!-- only -->\n", "error: missing root node @1:0"},
      {"<a>", "error: no element found @0:3"},
      {"<é><b></a>", "error: found closing tag 'a' instead of 'b' @0:8"},
      {xml_laughs(), "error: limit on input amplification factor (from DTD and entities) breached @13:6"},
  };
  // The inputs run to several hundred characters, so a failure shows just the first 60.
  for (const Case& c : cases)
    EXPECT_EQ(xml_read(c.text), without_single_commas(c.want)) << c.text.substr(0, 60);
}

// A SYSTEM entity is declared but never read: the text holds nothing of
// the file it names.
TEST(XmlReader, NeverReadsExternalEntities) {
  // Built by appending: GCC 12's -O1 build takes a chain of `+` on these
  // strings for an out-of-bounds copy.
  std::string path = support::test_dir();
  // The path ends in the name of this source file, so that following it would bring in text and
  // change the result.
  path.append("/loading/xml_test.cpp");
  std::string doc = "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://";
  doc.append(path).append("\"><!ENTITY % p SYSTEM \"file://").append(path).append("\">%p;]><a>[&ext;]</a>");
  // The general and the parameter entity both vanish, leaving the two brackets as one string. The
  // expected text has no comma after it because xml_read has already dropped it.
  EXPECT_EQ(xml_read(doc), "(" + element("none", "a", "(:)", "(\"[]\")") + ")");
  std::string external_dtd = "<!DOCTYPE a SYSTEM \"file://";
  external_dtd.append(path).append("\"><a/>");
  EXPECT_EQ(xml_read(external_dtd), "(" + element("none", "a", "(:)", "()") + ")");
}

TEST(Xml, ErrorsPointAtLineAndColumn) {
  testing::Loader l;
  l.world.add("/two.xml", "<a/>\n<b/>\n");
  l.world.add("/latin.xml", "<a>\xE9</a>");
  // The second root starts after "<a/>" and a line break, five bytes in, hence the empty range
  // 5..5.
  EXPECT_EQ(l.run(xml_function(), {{nullptr, Value::str("two.xml")}}),
            "error: failed to parse XML (junk after document element) @/two.xml:5..5");
  // Raw bytes have no file to point into, so the place moves into the message, counted from one
  // (1:4 for what the reader calls 0:3), and the error is attached to the argument.
  EXPECT_EQ(l.run(xml_function(), {{nullptr, Value::bytes(testing::bytes_of("<a>"))}}),
            "error: failed to parse XML (no element found at 1:4) @arg0");
  // The text is refused at conversion to a string, before any XML is parsed. The message names the
  // file while the error stays on the argument.
  EXPECT_EQ(l.run(xml_function(), {{nullptr, Value::str("latin.xml")}}),
            "error: failed to convert to string (file is not valid UTF-8 in latin.xml:1:4) @arg0");
}

}  // namespace
}  // namespace orvel::library
