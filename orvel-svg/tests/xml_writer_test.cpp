/*
 * Checks that the writer nests and closes elements properly and that escaping turns arbitrary
 * bytes into valid attribute text.
 */
#include "orvel-svg/xml_writer.h"

#include <gtest/gtest.h>

namespace orvel::svg {
namespace {

TEST(XmlWriter, WritesChildlessElementsShortAndClosesWhatIsOpen) {
  XmlWriter w;
  w.start("svg");
  w.attr("a", "1");
  w.start("g");
  w.start("path");
  w.attr_number("x", 1.5);
  w.end();
  w.start("g");
  // The path has ended, so svg and the two g elements remain open, and finish closes them.
  EXPECT_EQ(w.depth(), 3u);
  EXPECT_EQ(std::move(w).finish(), R"~(<svg a="1"><g><path x="1.5"/><g/></g></svg>)~");
}

TEST(XmlWriter, EscapesAttributeValuesSoTheDocumentStaysWellFormed) {
  // Inputs are std::string so that one can hold a null byte, kept by its explicit length of 8.
  // Broken UTF-8 is replaced byte by byte: the encoded surrogate ED A0 80 gives three U+FFFD.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\"b&c<d>e'f", "a&quot;b&amp;c&lt;d>e'f"},
      {"tab\tlf\ncr\r", "tab&#9;lf&#10;cr&#13;"},
      // No XML form exists for other C0 controls, U+FFFE, U+FFFF or broken UTF-8.
      {std::string("nul\0bel\x07", 8), "nul\xEF\xBF\xBD" "bel\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"bad\xC3", "bad\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_escaped(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

}  // namespace
}  // namespace orvel::svg
