/*
 * Checks the reading of a package manifest from TOML text into a record, or into one message
 * naming the first problem. One test reads a full manifest and looks at the fields, the others
 * compare only the message, with "ok" standing for success. Most failing inputs are a small valid
 * or nearly valid package table with a few lines put before or after it, so that a single defect
 * decides the result.
 */
#include <gtest/gtest.h>

#include <string>

#include "package_manifest.h"

using namespace orvel;
using namespace orvel::eval;

namespace {

// Valid on its own. It ends inside `[package]` with a line break, so text appended to it adds
// package keys until a new table header, while text put before it holds top-level keys.
const std::string kPackage =
    "[package]\nname = \"drop\"\nversion = \"0.3.1\"\nentrypoint = \"lib.orv\"\n";

// The reading's message, or "ok".
std::string problem(const std::string& text) {
  auto read = read_package_manifest(text);
  return read ? std::string("ok") : read.error();
}

}  // namespace

TEST(PackageManifest, ReadsTheWholeRecord) {
  // Unknown keys and tables are passed over, whatever their type: `Name = 5` does not clash with
  // `name`, as keys are case-sensitive, and `[other]` is ignored. Version parts may carry a
  // leading zero or a plus sign, so "01.+2.3" reads as 1, 2, 3.
  auto read = read_package_manifest(
      "[package]\nname = \"drop\"\nversion = \"01.+2.3\"\nentrypoint = \"lib.orv\"\n"
      "authors = [\"Jane\", \"Joe\"]\nlicense = \"MIT\"\nkeywords = []\ncompiler = \"0.11\"\n"
      "Name = 5\nwhen = 1979-05-27\n"
      "[template]\npath = \"t\"\nentrypoint = \"main.orv\"\n"
      "[tool.zeta]\nx = 1\n[tool.alpha]\nwhen = 1979-05-27T07:32:00Z\n"
      "[other]\nanything = [1, {a = 2}]\n");
  // Must stop the test on failure, since the lines below dereference the result.
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->check.name, "drop");
  EXPECT_EQ(read->check.version, (syntax::PackageVersion{1, 2, 3}));
  // A bound may leave out trailing parts; the absent patch stays empty and does not become 0.
  EXPECT_EQ(read->check.compiler, (syntax::VersionBound{0, 11, std::nullopt}));
  EXPECT_EQ(read->authors, (std::vector<std::string>{"Jane", "Joe"}));
  EXPECT_EQ(read->license, std::optional<std::string>("MIT"));
  EXPECT_TRUE(read->keywords.empty());
  ASSERT_TRUE(read->template_info);
  EXPECT_EQ(read->template_info->entrypoint, "main.orv");
  ASSERT_EQ(read->tool.size(), 2u);
  EXPECT_EQ(read->tool.begin()->first, "alpha");  // ordered by name
}

TEST(PackageManifest, FirstProblemInDocumentOrder) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Lacks a version, so that each case can append its own.
  const std::string head = "[package]\nname = \"drop\"\nentrypoint = \"lib.orv\"\n";
  // A version needs exactly three parts, while a compiler bound may stop after the first: "1" is
  // fine there. An empty part is still an error, as after the last dot of "0.11.", and of the
  // surplus parts only the fourth is named.
  for (const Case& c : {
           // A date acts as a map holding its text as a string. Where a struct is expected it
           // therefore fails for a missing field, as an entry of `[tool]` it passes, and as `tool`
           // itself its string is refused as an entry. In the last case the bad tool entry is
           // reported ahead of the missing package name because its table comes first.
           Case{"", "missing field `package`"},
           Case{"[package]\nname = \"drop\"\n", "missing field `version`"},
           Case{"[package]\nname = \"drop\"\nversion = \"1.2.3\"\n", "missing field `entrypoint`"},
           Case{"[package]\nName = \"drop\"\nversion = \"1.2.3\"\nentrypoint = \"a\"\n",
                "missing field `name`"},
           Case{head + "version = \"1.2\"\n", "version number is missing patch version"},
           Case{head + "version = \"1.2.3.4\"\n",
                "version number has unexpected fourth component: `4`"},
           Case{head + "version = \"1.x.3\"\n", "`x` is not a valid minor version"},
           Case{head + "version = \"\"\n", "version number is missing major version"},
           Case{head + "version = 1.2\n", "invalid type: floating point `1.2`, expected a string"},
           Case{kPackage + "compiler = \"1\"\n", "ok"},
           Case{kPackage + "compiler = \"\"\n", "`` is not a valid major version bound"},
           Case{kPackage + "compiler = \"0.11.\"\n", "`` is not a valid patch version bound"},
           Case{kPackage + "compiler = \"0.11.0.\"\n",
                "version bound has unexpected fourth component: ``"},
           Case{kPackage + "compiler = \"0.11.0.1.2\"\n",
                "version bound has unexpected fourth component: `1`"},
           Case{kPackage + "compiler = 11\n", "invalid type: integer `11`, expected a string"},
           Case{kPackage + "authors = \"Jane\"\n",
                "invalid type: string \"Jane\", expected a sequence"},
           Case{kPackage + "authors = [\"Jane\", 2]\n",
                "invalid type: integer `2`, expected a string"},
           Case{kPackage + "[[package.authors]]\nname = \"Jane\"\n",
                "invalid type: map, expected a string"},
           Case{kPackage + "license = 1979-05-27\n", "invalid type: map, expected a string"},
           Case{"package = \"x\"\n", "invalid type: string \"x\", expected struct PackageInfo"},
           Case{"package = 3\n", "invalid type: integer `3`, expected struct PackageInfo"},
           Case{"[[package]]\nname = \"x\"\n", "invalid type: sequence, expected struct PackageInfo"},
           Case{"package = 1979-05-27\n", "missing field `name`"},
           Case{"template = 1979-05-27\n" + kPackage, "missing field `path`"},
           Case{"tool = 1979-05-27\n" + kPackage,
                "invalid type: string \"1979-05-27\", expected a map"},
           Case{kPackage + "[tool]\nwhen = 1979-05-27\n", "ok"},
           Case{kPackage + "[tool]\nx = 1\n", "invalid type: integer `1`, expected a map"},
           Case{kPackage + "[tool]\nx = [1]\n", "invalid type: sequence, expected a map"},
           Case{"tool = 3\n" + kPackage, "invalid type: integer `3`, expected struct ToolInfo"},
           Case{"[tool]\nbad = \"s\\\"q\"\n[package]\nversion = \"1.2.3\"\n",
                "invalid type: string \"s\\\"q\", expected a map"},
       }) {
    EXPECT_EQ(problem(c.text), c.message) << c.text;
  }
}

TEST(PackageManifest, DeepKeyPathsAreRefusedBeforeParsing) {
  // Gives a key of `n` parts, so `dotted(3)` is "k.k.k".
  auto dotted = [](std::size_t n) {
    std::string key = "k";
    for (std::size_t i = 1; i < n; ++i) key += ".k";
    return key;
  };
  EXPECT_EQ(problem("[" + dotted(129) + "]\n"), "too deeply nested");
  EXPECT_EQ(problem(dotted(129) + " = 1\n"), "too deeply nested");
  // The parts of the header and of the key under it add up: 100 + 29 = 129, one over the limit of
  // 128. In the inline table below, `a` adds one to 128 in the same way.
  EXPECT_EQ(problem("[" + dotted(100) + "]\n" + dotted(29) + " = 1\n"), "too deeply nested");
  EXPECT_EQ(problem("a = {" + dotted(128) + " = 1}\n"), "too deeply nested");
  // Dots inside quotes, in a key or a value, separate nothing.
  EXPECT_EQ(problem("\"a.b\" = \"" + dotted(200) + "\"\n" + kPackage), "ok");
  // A path of exactly 128 parts passes and the dots in the comment do not count, so the reading
  // gets as far as the empty package table.
  EXPECT_EQ(problem("[" + dotted(128) + "]\n" + "# " + dotted(300) + "\n" + "[package]\n"),
            "missing field `name`");
  // A deep document of many tables a level apart stays within the bound.
  EXPECT_EQ(problem(kPackage + "[tool." + dotted(127) + "]\n"), "ok");
}
