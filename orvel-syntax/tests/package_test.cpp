/*
 * Checks how package specifications, versions and version bounds are read, and how a manifest is
 * compared with the specification that asked for it. Parsers return either a value or a message,
 * and the messages are compared word for word because users see them. Validation works the other
 * way round: it returns a message on a mismatch and nothing when all is well.
 */
#include <gtest/gtest.h>

#include "orvel-syntax/package.h"

using namespace orvel::syntax;

namespace {

// Folds both outcomes into a string, so a text that parses against expectation fails the
// comparison as `ok` instead of being asked for an error it lacks.
std::string spec_error(std::string_view text) {
  auto r = parse_package_spec(text);
  return r.ok() ? "ok" : r.error();
}

TEST(Package, SpecMessages) {
  auto ok = parse_package_spec("@preview/drop-cap:1.2.3");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->namespace_, "preview");
  EXPECT_EQ(ok->name, "drop-cap");
  EXPECT_EQ(ok->version, (PackageVersion{1, 2, 3}));
  EXPECT_EQ(package_spec_text(*ok), "@preview/drop-cap:1.2.3");
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"preview/x:1.0.0", "package specification must start with '@'"},
      {"@", "package specification is missing namespace"},
      {"@1a/x:1.0.0", "`1a` is not a valid package namespace"},
      {"@preview/", "package specification is missing name"},
      {"@preview", "package specification is missing name"},
      {"@preview/1x:1.0.0", "`1x` is not a valid package name"},
      {"@preview/x", "package specification is missing version"},
      {"@preview/x:", "package specification is missing version"},
      {"@preview/x:1.2", "version number is missing patch version"},
      {"@preview/x:1..3", "version number is missing minor version"},
      {"@preview/x:1.2.3.4", "version number has unexpected fourth component: `4`"},
      {"@preview/x:1.2.3.", "version number has unexpected fourth component: ``"},
      {"@preview/x:-1.0.0", "`-1` is not a valid major version"},
      {"@preview/x:1.+.0", "`+` is not a valid minor version"},
      {"@preview/x:1.0.4294967296", "`4294967296` is not a valid patch version"},
  };
  for (auto c : cases) EXPECT_EQ(spec_error(c.text), c.error) << c.text;
  // A leading plus is accepted although a lone `+` is not, and 4294967295 is the largest 32-bit
  // value; one more is refused in the table above.
  EXPECT_EQ(parse_package_version("+1.0.4294967295").value(), (PackageVersion{1, 0, 4294967295u}));
}

TEST(Package, BoundsAndManifest) {
  EXPECT_EQ(read_version_bound("0.15").value(), (VersionBound{0, 15, std::nullopt}));
  EXPECT_EQ(read_version_bound("").error(), "`` is not a valid major version bound");
  EXPECT_EQ(read_version_bound("1.x").error(), "`x` is not a valid minor version bound");
  EXPECT_EQ(read_version_bound("1.2.3.4").error(),
            "version bound has unexpected fourth component: `4`");
  // A component that is left out is no error: the result succeeds and holds an empty optional.
  EXPECT_FALSE(parse_version_bound(std::nullopt, "major").value());

  PackageSpecification spec{"preview", "drop", {1, 0, 0}};
  PackageManifest m{"drop", {1, 0, 0}, std::nullopt};
  EXPECT_FALSE(validate_package_manifest(m, spec));
  PackageManifest upper = m;
  // Names are compared with regard to case.
  upper.name = "Drop";
  EXPECT_EQ(validate_package_manifest(upper, spec),
            "package manifest contains mismatched name `Drop`");
  PackageManifest other = m;
  other.version = {1, 0, 1};
  EXPECT_EQ(validate_package_manifest(other, spec),
            "package manifest contains mismatched version 1.0.1");
  // Components are compared from the left and one left out sets no limit: `0.14.9` is met by
  // 0.15.1 although 9 is above 1, and `0.15` is met by any patch version.
  struct Bound {
    const char* text;
    bool met;
  } bounds[] = {{"0", true},     {"0.15", true}, {"0.15.1", true}, {"0.15.2", false},
                {"0.16", false}, {"1", false},   {"0.14.9", true}};
  for (auto b : bounds) {
    PackageManifest with = m;
    with.compiler = read_version_bound(b.text).value();
    auto result = validate_package_manifest(with, spec);
    // No message means the bound is met.
    EXPECT_EQ(!result.has_value(), b.met) << b.text;
    if (result) {
      // The bound is repeated as written, without filling in missing parts. The current version is
      // fixed in this text and in the rows above, so both must follow when it changes.
      EXPECT_EQ(*result, "package requires Orvel " + std::string(b.text) +
                             " or newer (current version is 0.15.1)");
    }
  }
}

}  // namespace
