// Regular-expression values: a pattern as written together with the one
// compiled RE2 expression made from it.
//
// Contract: a RegexRecord never changes after compilation and is shared by
// every value, pattern argument and selector that holds it; RE2 keeps its
// search scratch per thread, so several threads may match one record at
// once. Representation, equality and hashing look only at the pattern as
// written; the compiled form is what the bridge (regex_bridge.h) made of it.
// RE2 stays out of this header: `re2()` hands the expression to the sources
// that include <re2/re2.h> themselves.
#pragma once

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"

namespace re2 {
class RE2;
}

namespace orvel::library {

struct FunctionRecord;

class RegexRecord final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x7265676578000001ULL, 0x9e3779b97f4a7c15ULL};

  RegexRecord(Str pattern, std::unique_ptr<re2::RE2> re);
  ~RegexRecord() override;

  const Str& pattern() const { return pattern_; }
  const re2::RE2& re2() const { return *re_; }
  // Whether the expression matches anywhere in `text` (no positions asked).
  bool is_match(std::string_view text) const;
  // The number of capture groups after group 0.
  int group_count() const;

  // For a pattern written as one character class and `+` (`\p{L}+`, `\d+`,
  // `[a-z]+`), which ASCII characters the class holds. Its leftmost match
  // from a character boundary is then the longest run of members from the
  // first one, which a scan finds without RE2's two searches per match.
  // Membership is RE2's own, asked once per ASCII character at compilation.
  const std::bitset<128>* ascii_run_class() const {
    return run_class_ ? &*run_class_ : nullptr;
  }

  // "Regex(" + the pattern in text-debug form + ")".
  std::string debug() const override;
  // "regex(" + the pattern as a string literal + ")".
  std::string repr() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;

 private:
  Str pattern_;
  std::unique_ptr<re2::RE2> re_;
  std::optional<std::bitset<128>> run_class_;
};

// Compiles the pattern as written (UTF-8, leftmost-first, RE2's default
// memory budget); a failure is RE2's error text unchanged.
support::Result<Rc<RegexRecord>, Str> compile_regex(std::string_view pattern);
// compile_regex with a failure placed at `span`.
SourceResult<Rc<RegexRecord>> string_to_regex(std::string_view pattern, SpanBits span);
// The coverage of font families declared "latin-in-cjk", compiled once.
const Rc<RegexRecord>& latin_in_cjk_regex();

Value regex_value(Rc<RegexRecord> record);

// The type "regex" and its constructor `regex`.
const TypeRecord& regex_type_record();
const FunctionRecord& regex_constructor();

}  // namespace orvel::library
