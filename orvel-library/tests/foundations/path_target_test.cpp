/*
 * Checks how path text is resolved against the file that mentions it, how file and package errors
 * read, how file results hash, and how the target setting is stored in styles. The path tests
 * build a file id first and pass it directly, or packed into a span from which the constructor
 * recovers the file. Results and errors are mostly flattened to strings, so one comparison covers
 * both success and failure. The target tests run the element's own set and construct functions and
 * then read the field back through a style chain or the element.
 */
#include <gtest/gtest.h>

#include <string>

#include "native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/foundations/target.h"

namespace orvel::library {
namespace {

// Builds the id of a calling file. With in_package the key also carries a fixed package, which
// shows up as the `@ns/pkg:1.2.0` prefix in resolved paths. The parse result is dereferenced
// unchecked, so path must be a valid rooted path.
syntax::FileId file(const char* path, bool in_package = false) {
  syntax::FileKey key;
  key.path = *syntax::RootRelativePath::parse(path);
  if (in_package) key.package = syntax::PackageSpecification{"ns", "pkg", {1, 2, 0}};
  return syntax::intern_file_id(std::move(key));
}

// The resolved text, or the message and hints joined by " | ".
std::string path_target_resolve(const char* text, syntax::FileId in) {
  auto r = resolve_rooted_path(PathOrStr(Str(text)), in);
  if (r) return PathValue(*r).debug();
  std::string out;
  // The first entry of the error is the message and the rest are its hints, so their order is part
  // of what the tables compare.
  for (const Str& s : r.error()) out += (out.empty() ? "" : " | ") + s.str();
  return out;
}

TEST(ResolveRootedPath, AgainstTheCallingFile) {
  syntax::FileId one = file("/chapters/one.orv");
  struct Case {
    const char* text;
    const char* want;
  };
  // Relative text starts at the calling file's directory, here `/chapters`, and a leading slash
  // starts at the root instead. Empty and `.` segments and a trailing slash vanish, so `a//b/./c/`
  // becomes `/chapters/a/b/c`. In `../../x` the first `..` reaches the root and the second would
  // leave it, which is an error rather than being clamped to the root.
  const Case cases[] = {
      {"img.png", "/chapters/img.png"},
      {"./img.png", "/chapters/img.png"},
      {"/img.png", "/img.png"},
      {"../img.png", "/img.png"},
      {"a//b/./c/", "/chapters/a/b/c"},
      {"", "/chapters"},
      {"../../x",
       "path `\"../../x\"` would escape the project root | cannot access files outside of the "
       "project sandbox | you can adjust the project root with the `--root` argument"},
      {"a\\b.png",
       "path must not contain a backslash | use forward slashes instead: `\"a/b.png\"` | in "
       "earlier Orvel versions, backslashes indicated path separators on Windows | this "
       "behavior is no longer supported as it is not portable"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_target_resolve(c.text, one), c.want) << c.text;

  // A file at the root has no directory above it.
  EXPECT_EQ(path_target_resolve("data.json", file("/")), "/data.json");
  EXPECT_EQ(path_target_resolve("data.json", file("/main.orv")), "/data.json");
}

TEST(ResolveRootedPath, InAPackage) {
  syntax::FileId lib = file("/src/lib.orv", true);
  // The base is `/src`, so one `..` still lands on the package root and the result stays in the
  // package.
  EXPECT_EQ(path_target_resolve("../assets/x.svg", lib), "@ns/pkg:1.2.0/assets/x.svg");
  // The second `..` leaves the package. The text names the package instead of the project and has
  // no `--root` hint, since it ends after the sandbox hint.
  EXPECT_EQ(path_target_resolve("../../x", lib),
            "path `\"../../x\"` would escape the package root | cannot access files outside of "
            "the package sandbox");

  // A path keeps its root when handed to code elsewhere, and differs from
  // the same text resolved in the package.
  RootedPath project = *resolve_rooted_path(PathOrStr(Str("/x.json")), file("/main.orv"));
  RootedPath kept = *resolve_rooted_path(PathOrStr(project), lib);
  EXPECT_EQ(kept, project);
  RootedPath in_package = *resolve_rooted_path(PathOrStr(Str("/x.json")), lib);
  // Both sides read `/x.json` within their root, so only the root can tell them apart; equality
  // has to include it.
  EXPECT_FALSE(value_equal(path_value(project), path_value(in_package)));
  EXPECT_TRUE(value_equal(path_value(project), path_value(kept)));
}

// Calls the path constructor with v as the one positional argument, whose span also decides which
// file the text is resolved against. With extra, a second positional argument at span 30 is added
// to provoke the leftover error.
SourceResult<Value> construct_path(Value v, SpanBits span, bool extra = false) {
  Args args(testing::kCallSpan, {});
  args.items.push_back(Arg{std::nullopt, std::move(v), span, span});
  if (extra) args.push_positional(Value::str(Str("y")), 30);
  return testing::call_native(*path_type_constructor(), std::move(args));
}

TEST(PathConstruct, ResolvesAtTheArgumentsFile) {
  // The raw span bits carry the file id, which is how the constructor learns the calling file
  // without being given it separately.
  SpanBits in_main = syntax::Span::from_number(file("/main.orv"), 2).raw();
  auto p = construct_path(Value::str(Str("data.json")), in_main);
  EXPECT_EQ(testing::outcome(p), "path(\"/data.json\")");
  EXPECT_EQ(p->as_dyn()->debug(), "/data.json");
  EXPECT_EQ(type_of_value(*p).long_name(), "path");

  // A path given where a path is expected stays as it is.
  SpanBits in_chapter = syntax::Span::from_number(file("/chapters/one.orv"), 2).raw();
  EXPECT_EQ(testing::outcome(construct_path(*p, in_chapter)), "path(\"/data.json\")");

  // A detached span belongs to no file, so there is nothing to resolve even a plain name against.
  EXPECT_EQ(testing::outcome(construct_path(Value::str(Str("x")), kDetachedSpan)),
            "error: cannot access file system from here @1");
  EXPECT_EQ(testing::outcome(construct_path(Value::integer(1), in_main)),
            "error: expected path or string, found integer @" + std::to_string(in_main));
  EXPECT_EQ(testing::outcome(construct_path(Value::str(Str("x")), in_main, true)),
            "error: unexpected argument @30");
  EXPECT_EQ(testing::run(*path_type_constructor(), {}), "error: missing argument: path @100");
  auto escape = construct_path(Value::str(Str("../x")), in_main);
  // Stops the test here on an unexpected success, because the lines below read the error.
  ASSERT_FALSE(escape);
  EXPECT_EQ(escape.error()[0].span, in_main);
  // The escape error has three texts, as in the table above: one message and two hints, and only
  // the hints are counted here.
  EXPECT_EQ(escape.error()[0].hints.size(), 2u);
}

TEST(PathCasts, LoadSources) {
  // The cast keeps the two kinds of source apart: bytes become a ByteSource, while text stays an
  // unresolved PathOrStr. A symbol counts as its text.
  auto bytes = load_source_from_value(bytes_of_str(Str("abc")));
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(std::holds_alternative<Rc<ByteSource>>(*bytes));
  auto sym = load_source_from_value(Value::symbol_single("x"));
  ASSERT_TRUE(sym);
  EXPECT_EQ(std::get<Str>(std::get<PathOrStr>(*sym)).str(), "x");
  EXPECT_EQ(load_source_from_value(Value::integer(1)).error()[0].str(),
            "expected path, string, or bytes, found integer");
  // This cast is stricter than the one above: it takes no string, as it has no calling file to
  // resolve one against.
  EXPECT_EQ(path_from_value(Value::str(Str("x"))).error()[0].str(),
            "expected path, found string");
}

TEST(FileErrors, Texts) {
  using K = FileError::Kind;
  using P = PackageError::Kind;
  // Builds an error from its kind alone unless more is given. The payload is the searched path for
  // NotFound and the offending component for InvalidPath.
  auto file_error = [](K k, std::string payload = "", std::optional<std::string> detail = {}) {
    FileError e;
    e.kind = k;
    e.text_payload = std::move(payload);
    e.detail = std::move(detail);
    return e.text();
  };
  EXPECT_EQ(file_error(K::NotFound, "/a/b.png"), "file not found (searched at /a/b.png)");
  EXPECT_EQ(file_error(K::AccessDenied), "failed to load file (access denied)");
  EXPECT_EQ(file_error(K::IsDirectory), "failed to load file (is a directory)");
  EXPECT_EQ(file_error(K::NotSource), "not a Orvel source file");
  EXPECT_EQ(file_error(K::InvalidUtf8), "file is not valid UTF-8");
  EXPECT_EQ(file_error(K::InvalidPath, ".."),
            "failed to load file (path contains invalid component `..`)");
  EXPECT_EQ(file_error(K::Other), "failed to load file");
  EXPECT_EQ(file_error(K::Other, "", "disk on fire"), "failed to load file (disk on fire)");

  // Fills in every version field whatever the kind, so the text has to pick the right one:
  // NotFound prints the spec's 0.2.1, while VersionNotFound prints the requested 0.3.0 and the
  // latest 0.2.1.
  auto package_error = [](P k, std::optional<std::string> detail = {}) {
    FileError e;
    e.kind = K::Package;
    e.package.kind = k;
    e.package.spec = {"preview", "cetz", {0, 2, 1}};
    e.package.requested = {0, 3, 0};
    e.package.latest = {0, 2, 1};
    e.package.detail = std::move(detail);
    return e.text();
  };
  EXPECT_EQ(package_error(P::NotFound), "package not found (searched for @preview/cetz:0.2.1)");
  EXPECT_EQ(package_error(P::VersionNotFound),
            "package found, but version 0.3.0 does not exist (latest is 0.2.1)");
  EXPECT_EQ(package_error(P::DownloadFailed), "failed to download package");
  EXPECT_EQ(package_error(P::DownloadFailed, "timeout"), "failed to download package (timeout)");
  // This kind has a fallback in the parentheses, which a detail replaces; DownloadFailed and Other
  // drop the parentheses when there is no detail.
  EXPECT_EQ(package_error(P::ArchiveMalformed), "failed to decompress package (archive malformed)");
  EXPECT_EQ(package_error(P::ArchiveMalformed, "bad gzip"), "failed to decompress package (bad gzip)");
  EXPECT_EQ(package_error(P::Other), "failed to load package");
  EXPECT_EQ(package_error(P::Other, "x"), "failed to load package (x)");
}

TEST(FileResultHash, UsesTheCachedContentHash) {
  // Two separately created byte values, so equal hashes below must come from the content and not
  // from identity.
  Value a = bytes_of_str(Str("same bytes"));
  Value b = bytes_of_str(Str("same bytes"));
  FileResult ra(a.as_bytes()), rb(b.as_bytes());
  EXPECT_EQ(hash_file_result(ra), hash_file_result(rb));
  EXPECT_TRUE(a.as_bytes()->hash.get().has_value());  // computed once and kept
  FileError missing;
  missing.kind = FileError::Kind::NotFound;
  missing.text_payload = "/x";
  FileResult rm{support::err(missing)};
  EXPECT_NE(hash_file_result(ra), hash_file_result(rm));
  FileError other = missing;
  other.text_payload = "/y";
  // The two errors differ only in their path, so the payload must take part in the hash along with
  // the kind.
  EXPECT_NE(hash_file_result(rm), hash_file_result(FileResult{support::err(other)}));
}

// ---- Target ----

const FieldRecord& target_field() { return element_record<TargetElem>().fields[0]; }

// Runs the element's set rule with a single named argument and returns the resulting styles. A
// name the field rejects stops the test instead of giving empty styles.
Styles set_target(const char* name) {
  Args args(testing::kCallSpan, {});
  args.push_named(Str("target"), Value::str(Str(name)), 40);
  EngineContext engine;
  auto styles = element_record<TargetElem>().set(engine, args);
  support::expect(styles.ok(), "the target is set");
  return *styles;
}

std::string read(const StyleChain& chain) {
  auto v = target_field().get_from_styles(chain);
  return v ? v->as_str().str() : "unset";
}

TEST(TargetElem, ReadsTheInnermostSetting) {
  const ElementRecord& rec = element_record<TargetElem>();
  EXPECT_EQ(rec.name, "target");
  ASSERT_EQ(rec.fields.size(), 1u);
  EXPECT_EQ(rec.field_id("target"), std::optional<uint8_t>(0));
  EXPECT_EQ(rec.field_id("other"), std::nullopt);
  EXPECT_TRUE(target_field().settable);

  // An empty chain yields the field's default, not "unset".
  EXPECT_EQ(read(StyleChain()), "paged");
  Styles html = set_target("html");
  Styles paged = set_target("paged");
  StyleChain outside(html);
  EXPECT_EQ(read(outside), "html");
  // The inner link repeats the default value, yet it must hide the outer "html"; a lookup that
  // skipped it would still read "html".
  StyleChain inside = outside.chain(paged);
  EXPECT_EQ(read(inside), "paged");
}

TEST(TargetElem, TakesTheLastOfTheThreeStrings) {
  const ElementRecord& rec = element_record<TargetElem>();
  EngineContext engine;
  // The same name is given twice, at 40 and 41. That is no error: the later value wins.
  Args two(testing::kCallSpan, {});
  two.push_named(Str("target"), Value::str(Str("html")), 40);
  two.push_named(Str("target"), Value::str(Str("bundle")), 41);
  auto styles = rec.set(engine, two);
  ASSERT_TRUE(styles);
  EXPECT_EQ(read(StyleChain(*styles)), "bundle");

  Args pdf(testing::kCallSpan, {});
  pdf.push_named(Str("target"), Value::str(Str("pdf")), 42);
  auto bad = rec.set(engine, pdf);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error()[0].message.str(),
            "expected \"paged\", \"html\", or \"bundle\"");
  // The error stands at the rejected value's span, not at the call.
  EXPECT_EQ(bad.error()[0].span, 42u);

  // Without the argument the rule gives empty styles rather than ones that pin the default, so an
  // outer setting stays visible.
  Args none(testing::kCallSpan, {});
  auto empty = rec.set(engine, none);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // The string is stored as an enum value, as the debug text shows, and reading the field turns it
  // back into the string "html".
  Args construct(testing::kCallSpan, {});
  construct.push_named(Str("target"), Value::str(Str("html")), 43);
  auto elem = rec.construct(engine, construct);
  ASSERT_TRUE(elem);
  EXPECT_EQ(rec.debug(*elem->as_content().header), "TargetElem { target: Some(Html) }");
  EXPECT_EQ(target_field().get(*elem->as_content().header)->as_str().str(), "html");
}

}  // namespace
}  // namespace orvel::library
