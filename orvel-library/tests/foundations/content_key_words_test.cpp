#include "orvel-library/foundations/content_key_words.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/introspection/metadata.h"

namespace orvel::library {
namespace {

std::vector<uint64_t> key_words_of(const Value& v) {
  uint64_t out[kContentKeyWords];
  const size_t n = content_key_words(v, out);
  return std::vector<uint64_t>(out, out + n);
}

// Values that differ in one part each of what an element's hash reads, and
// values that are no elements: the words are equal exactly where the full
// hashes are.
TEST(ContentKeyWords, DifferExactlyWhereTheHashesDiffer) {
  auto meta = [](int64_t n) { return metadata_content(Value::integer(n)); };
  auto labelled = [&](uint64_t label) {
    Value v = meta(1);
    v.as_content().header->label = label;
    return v;
  };
  Value located = meta(1);
  content_set_location(located, Location{utils::Hash128{1, 2}});
  const Value base = meta(1);
  const std::vector<Value> values = {
      base,
      meta(1),  // built again: the same words
      meta(2),
      labelled(7),
      labelled(8),
      located,
      Value::content(base.content_header(), base.as_content().elem, 42),
      Value::integer(1),
      Value::str(Str("a")),
  };
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t j = 0; j < values.size(); ++j)
      EXPECT_EQ(key_words_of(values[i]) == key_words_of(values[j]),
                hash128_of(values[i]) == hash128_of(values[j]))
          << i << " " << j;
}

}  // namespace
}  // namespace orvel::library
