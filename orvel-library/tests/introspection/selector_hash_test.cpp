/*
 * Compares hash_selector, which may answer from a kept hash, with a hash walked afresh. One list
 * of selectors is walked first and its hashes are shown to differ pairwise. Originals, copies and
 * separately built equals are then asked about in rounds. The pairwise check matters because a
 * kept hash handed to the wrong selector would go unnoticed if two expectations were equal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/heading.h"

namespace orvel::library {
namespace {

// Starts from a new Hasher on each call and walks the whole selector, which makes the result the
// reference for the kept hashes.
Hash128 walked_hash(const Selector& s) {
  Hasher h;
  hash_selector_dyn(h, s);
  return h.finish();
}

Selector filtered(const ElementRecord* element, std::vector<FieldFilter> filters) {
  return Selector::elem(element, std::move(filters));
}

// Selectors that differ only in a filter's value or field, or in what a
// compound holds, or in the selector a filter's value holds, asked about in
// turns (more of them than a thread keeps hashes of), by copies and by
// selectors built again: each hash stays that of a full walk.
TEST(SelectorHash, KeptHashesFollowTheFilterValues) {
  const ElementRecord* heading = &element_record<HeadingElem>();
  const ElementRecord* footnote = &element_record<FootnoteElem>();
  // The two filters using this text differ only in the "y" after the 64th character, so a hash
  // must read to the end of the string to separate them.
  const std::string long_text(64, 'x');
  // Each call makes new strings and filter lists, so a second list equals the first by value
  // without being copied from it.
  auto build = [&] {
    std::vector<Selector> all;
    all.push_back(filtered(heading, {{0, Value::str(Str("a"))}}));
    all.push_back(filtered(heading, {{0, Value::str(Str("b"))}}));
    all.push_back(filtered(heading, {{1, Value::str(Str("a"))}}));
    all.push_back(filtered(footnote, {{0, Value::str(Str("a"))}}));
    all.push_back(filtered(heading, {{0, Value::str(Str(long_text))}}));
    all.push_back(filtered(heading, {{0, Value::str(Str(long_text + "y"))}}));
    all.push_back(filtered(heading, {{0, selector_value(Selector::elem(heading))}}));
    all.push_back(filtered(heading, {{0, selector_value(Selector::elem(footnote))}}));
    // The difference between this selector and the next lies two filters deep.
    all.push_back(filtered(heading, {{0, selector_value(filtered(footnote, {{0, Value::str(Str("a"))}}))}}));
    all.push_back(filtered(heading, {{0, selector_value(filtered(footnote, {{0, Value::str(Str("b"))}}))}}));
    all.push_back(filtered(heading, {{0, selector_value(Selector::label(7))}}));
    all.push_back(filtered(heading, {{0, selector_value(Selector::label(8))}}));
    all.push_back(filtered(heading, {{0, Value::integer(1)}, {1, Value::integer(2)}}));
    all.push_back(filtered(heading, {{0, Value::integer(1)}, {1, Value::integer(3)}}));
    // An empty filter list and no filter list count as different selectors, and their hashes must
    // differ too.
    all.push_back(filtered(heading, {}));
    all.push_back(Selector::elem(heading));
    all.push_back(Selector::or_({all[0], all[1]}));
    all.push_back(Selector::or_({all[0], all[2]}));
    all.push_back(Selector::or_({all[0], all[1], all[2]}));
    all.push_back(Selector::and_({all[0], all[1]}));
    all.push_back(Selector::within(all[0], all[1]));
    all.push_back(Selector::within(all[0], all[2]));
    // These two differ in the flag alone.
    all.push_back(Selector::before(all[4], all[5], true));
    all.push_back(Selector::before(all[4], all[5], false));
    return all;
  };
  const std::vector<Selector> selectors = build();
  std::vector<Hash128> expected;
  for (const Selector& s : selectors) expected.push_back(walked_hash(s));
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t j = i + 1; j < expected.size(); ++j) EXPECT_NE(expected[i], expected[j]) << i << " " << j;

  const std::vector<Selector> rebuilt = build();
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < selectors.size(); ++i) {
      const Selector copy = selectors[i];
      EXPECT_EQ(hash_selector(selectors[i]), expected[i]) << i;
      EXPECT_EQ(hash_selector(copy), expected[i]) << i;
      EXPECT_EQ(hash_selector(rebuilt[i]), expected[i]) << i;
      // The neighbour right after, while this one's hash is kept.
      const size_t next = (i + 1) % selectors.size();
      // The index wraps, so the last of the 24 selectors is followed by the first.
      EXPECT_EQ(hash_selector(selectors[next]), expected[next]) << next;
    }
}

}  // namespace
}  // namespace orvel::library
