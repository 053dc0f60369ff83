// The `pdf` module's attach element as constructed from a string and from a
// path value: one file, one attached name, yet two different elements.
#include <gtest/gtest.h>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/path.h"
#include "orvel-library/pdf/attach.h"

using namespace orvel::library;

namespace {

// The calling file: arguments with a span in it resolve their paths there.
orvel::syntax::FileId chapter() {
  // The key holds only the path from the project root, and interning turns it into the id that
  // spans carry. A relative path is resolved from this file's folder, so "data/readings.csv"
  // becomes "chapters/data/readings.csv".
  orvel::syntax::FileKey key;
  key.path = *orvel::syntax::RootRelativePath::parse("/chapters/one.orv");
  return orvel::syntax::intern_file_id(std::move(key));
}
SpanBits in_chapter() { return orvel::syntax::Span::from_number(chapter(), 2).raw(); }

// Builds the element by calling it as a function value, with the path and the data as positional
// arguments. The call and both arguments carry the same span inside the chapter file, which is
// what a string path needs to be resolved.
SourceResult<Value> attach_elem_attach(Value path, Value data) {
  const SpanBits span = in_chapter();
  Args args(span, {});
  args.items.push_back(Arg{std::nullopt, std::move(path), span, span});
  args.items.push_back(Arg{std::nullopt, std::move(data), span, span});
  EngineContext engine;
  CallContext context;
  return call_func(Value::func_element(&element_record<AttachElem>()), engine, context, std::move(args));
}

const AttachElem& as_attach(const Value& v) { return static_cast<const AttachElem&>(*v.as_content().header); }

// Hashes the whole value, so that the test can compare hashes alongside value equality.
Hash128 attach_elem_hash_of(const Value& v) {
  Hasher h;
  hash_value(h, v);
  return h.finish();
}

}  // namespace

TEST(AttachElem, AStringAndAPathToOneFileShareNameAndBytesButNotIdentity) {
  // All three elements get the same bytes, so any difference between them must come from the path
  // argument.
  const Value data = bytes_of_str(Str("a,b\n1,2\n"));
  // Resolves the same text against the same chapter by hand, which gives a path value naming the
  // file that the string version reaches through its span.
  auto rooted = resolve_rooted_path(PathOrStr(Str("data/readings.csv")), chapter());
  ASSERT_TRUE(rooted.ok());
  auto from_text = attach_elem_attach(Value::str(Str("data/readings.csv")), data);
  auto from_path = attach_elem_attach(path_value(*rooted), data);
  // A second element built from the same string is the control: it shows that separately
  // constructed elements can be equal, so the inequality below is not just a matter of being
  // different objects.
  auto text_again = attach_elem_attach(Value::str(Str("data/readings.csv")), data);
  ASSERT_TRUE(from_text.ok() && from_path.ok() && text_again.ok());

  const AttachElem& t = as_attach(*from_text);
  const AttachElem& p = as_attach(*from_path);
  EXPECT_EQ(t.path.derived.str(), "chapters/data/readings.csv");
  // The derived name does not depend on which form the path was given in.
  EXPECT_EQ(p.path.derived.str(), t.path.derived.str());
  EXPECT_EQ(bytes_hash(*p.data.bytes), bytes_hash(*t.data.bytes));

  // Equality still sees the path argument as it was given, a string in one element and a path in
  // the other, even though the derived name and the bytes agree.
  EXPECT_FALSE(value_equal(*from_text, *from_path));
  EXPECT_NE(attach_elem_hash_of(*from_text), attach_elem_hash_of(*from_path));
  EXPECT_TRUE(value_equal(*from_text, *text_again));
  // Equal values must have equal hashes, or lookups keyed by hash would miss them.
  EXPECT_EQ(attach_elem_hash_of(*from_text), attach_elem_hash_of(*text_again));
}
