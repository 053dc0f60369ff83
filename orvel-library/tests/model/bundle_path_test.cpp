// Bundle paths: normalization, the three refusals and which one wins when a
// text holds two faults, the argument intake, and where a link's location
// lies among the bundle's documents.
#include "orvel-library/model/bundle_path.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "../introspection/counter_fixture.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/link_records.h"
#include "orvel-library/model/link.h"

using namespace orvel::library;
using orvel::library::testing::make_args;

namespace {

// Flattens either outcome into one line so that the tables below can compare whole results: the
// normalized path, or the first diagnostic as message, `@span` and each hint after ` | `. Further
// diagnostics would go unnoticed.
std::string bundle_path_parsed(std::initializer_list<std::pair<const char*, Value>> items) {
  Args args = make_args(items);
  auto r = parse_bundle_path(args);
  if (r) return r->text.str();
  const Diagnostic& d = r.error()[0];
  std::string out = "error: " + d.message.str() + " @" + std::to_string(d.span);
  for (const auto& h : d.hints) out += " | " + h.text.str();
  return out;
}

TEST(BundlePath, TextsNormalizeOrFailWithTheFirstFaultFromTheLeft) {
  // Components are taken from the left, and `..` removes the last one kept. In `a/../../x` the
  // first `..` removes `a` and the second finds nothing to remove, so the path escapes. `a/..`
  // stays inside but ends up empty, which is the other error. With two faults the leftmost wins:
  // `x\y/../../z` reports the backslash, `../x\y` the escape.
  const std::pair<const char*, const char*> cases[] = {
      {"styles.css", "/styles.css"},
      {"/css/./site.css", "/css/site.css"},
      {"a/../b", "/b"},
      {"a/b/", "/a/b"},
      {"a//b", "/a/b"},
      {"a/b//c/../d", "/a/b/d"},
      {"", "error: path must have at least one component @10"},
      {".", "error: path must have at least one component @10"},
      {"./", "error: path must have at least one component @10"},
      {"/", "error: path must have at least one component @10"},
      {"a/..", "error: path must have at least one component @10"},
      {"../x", "error: path `../x` would escape the bundle root @10"},
      {"a/../../x", "error: path `a/../../x` would escape the bundle root @10"},
      {"a\\b", "error: path must not contain a backslash @10 | use forward slashes instead: `a/b`"},
      {"x\\y/../../z",
       "error: path must not contain a backslash @10 | use forward slashes instead: `x/y/../../z`"},
      {"../x\\y", "error: path `../x\\y` would escape the bundle root @10"},
  };
  // The input is streamed after the check because a failing row would otherwise show only the two
  // results, not the text they came from.
  for (const auto& [text, want] : cases)
    EXPECT_EQ(bundle_path_parsed({{nullptr, Value::str(Str(text))}}), want) << text;
}

TEST(BundlePath, ArgumentMustBeAString) {
  EXPECT_EQ(bundle_path_parsed({}), "error: missing argument: path @100");
  EXPECT_EQ(bundle_path_parsed({{nullptr, Value::integer(3)}}), "error: expected string, found integer @10");
  // The second argument has no use for a path. It must still be in the list afterwards, so that
  // the caller can take it or report it as unexpected.
  Args args = make_args({{nullptr, Value::str(Str("a/b"))}, {nullptr, Value::integer(1)}});
  ASSERT_TRUE(parse_bundle_path(args).ok());
  EXPECT_EQ(args.items.size(), 1u);  // only the path is taken
  EXPECT_EQ(debug_bundle_path(BundlePath{Str("/a")}), "BundlePath(\"/a\")");
}

// Knows one location's document path and anchor, each when given.
class PlacesIntrospector final : public EmptyIntrospector {
 public:
  // Both answers ignore the location they are asked about, which is why the tests can pass a
  // default-made Location.
  std::optional<Str> path, anchor;
  std::optional<Str> document_of_location(Location) const override { return path; }
  std::optional<Str> location_anchor(Location) const override { return anchor; }
};

TEST(BundlePath, LocationInOtherDocument) {
  using K = DocumentPlace::Kind;
  struct Case {
    std::optional<Str> current, path, anchor;
    K kind;
  };
  // Without an anchor the place is unknown, even when both paths are given. With an anchor the two
  // paths are compared as optionals: both absent counts as the same document, both present decides
  // between same and other, and one absent without the other leaves the place unknown.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, K::Unknown},
      {Str("/a.html"), Str("/b.html"), std::nullopt, K::Unknown},
      {std::nullopt, std::nullopt, Str("x"), K::Same},
      {Str("/a.html"), Str("/a.html"), Str("x"), K::Same},
      {Str("/a.html"), Str("/b.html"), Str("x"), K::Other},
      {Str("/a.html"), std::nullopt, Str("x"), K::Unknown},
      {std::nullopt, Str("/b.html"), Str("x"), K::Unknown},
  };
  for (const Case& c : cases) {
    // A new introspector for each row keeps a path or an anchor from carrying over into a row that
    // leaves it out.
    PlacesIntrospector i;
    i.path = c.path;
    i.anchor = c.anchor;
    DocumentPlace p = location_in_other_document(i, c.current, Location{});
    EXPECT_EQ(p.kind, c.kind);
    // The anchor is looked at only for a known place, and the two paths only for another document;
    // the rows promise nothing about these members in the remaining kinds.
    if (p.kind != K::Unknown) {
      EXPECT_EQ(p.anchor.view(), "x");
    }
    if (p.kind == K::Other) {
      EXPECT_EQ(p.current_path.view(), "/a.html");
      EXPECT_EQ(p.location_path.view(), "/b.html");
    }
  }
  // The paged document's introspector knows neither.
  EXPECT_EQ(location_in_other_document(empty_introspector(), std::nullopt, Location{}).kind,
            K::Unknown);
}

// Asking for a location's document path leaves one record in the sink whether or not there is a
// path. The second half guards the empty case: an early return on a missing path that skipped the
// record would fail there.
TEST(BundlePath, DocumentPathOfALocationIsRecorded) {
  PlacesIntrospector known;
  known.path = Str("/b.html");
  orvel::library::testing::Reader bundle(known);
  EXPECT_EQ(location_document_path(bundle.engine, Location{}, 7), std::optional<Str>(Str("/b.html")));
  ASSERT_EQ(bundle.sink.records().size(), 1u);
  EXPECT_EQ(bundle.sink.records()[0]->type_id(), PathIntrospection::kTypeId);

  orvel::library::testing::Reader paged(empty_introspector());
  EXPECT_EQ(location_document_path(paged.engine, Location{}, 7), std::nullopt);
  EXPECT_EQ(paged.sink.records().size(), 1u);
}

}  // namespace
