#include "orvel-library/text/regex.h"

#include <re2/re2.h>

#include <cctype>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/text/regex_bridge.h"

namespace orvel::library {

namespace {

// Whether `p` is a single class followed by one `+`: an escaped class
// (\d \D \s \S \w \W, \pX, \p{..}, \PX, \P{..}) or a bracket holding no
// bracket and no backslash, so that its first `]` closes it.
bool is_class_run(std::string_view p) {
  if (p.size() < 3 || p.back() != '+') return false;
  std::string_view atom = p.substr(0, p.size() - 1);
  if (atom[0] == '\\') {
    char kind = atom[1];
    if (atom.size() == 2) return std::string_view("dDsSwW").find(kind) != std::string_view::npos;
    if (kind != 'p' && kind != 'P') return false;
    if (atom.size() == 3) return std::isalpha(static_cast<unsigned char>(atom[2])) != 0;
    return atom[2] == '{' && atom.back() == '}' && atom.find('}') == atom.size() - 1;
  }
  if (atom[0] != '[' || atom.back() != ']') return false;
  std::string_view body = atom.substr(1, atom.size() - 2);
  if (!body.empty() && body[0] == '^') body.remove_prefix(1);
  return !body.empty() && body.find_first_of("[]\\") == std::string_view::npos;
}

}  // namespace

RegexRecord::RegexRecord(Str pattern, std::unique_ptr<re2::RE2> re)
    : pattern_(std::move(pattern)), re_(std::move(re)) {
  if (!re_->ok() || !is_class_run(pattern_.view())) return;
  // The pattern matches a lone character exactly when the class holds it.
  std::bitset<128> members;
  for (size_t c = 0; c < members.size(); ++c) {
    char ch = static_cast<char>(c);
    members[c] = RE2::FullMatch(std::string_view(&ch, 1), *re_);
  }
  run_class_ = members;
}

RegexRecord::~RegexRecord() = default;

bool RegexRecord::is_match(std::string_view text) const { return RE2::PartialMatch(text, *re_); }

int RegexRecord::group_count() const { return re_->NumberOfCapturingGroups(); }

std::string RegexRecord::debug() const { return "Regex(" + repr_string_literal(pattern_) + ")"; }

std::string RegexRecord::repr() const { return "regex(" + repr_string_literal(pattern_) + ")"; }

bool RegexRecord::eq_same_type(const DynamicValue& other) const {
  return static_cast<const RegexRecord&>(other).pattern_ == pattern_;
}

const TypeRecord& RegexRecord::type() const { return regex_type_record(); }

void RegexRecord::hash(DynHasher& h) const {
  h.write_u64(kTypeId.hi);
  h.write_str(pattern_);
}

namespace {

// Compiling costs far more than matching (a Unicode class such as \p{L}
// becomes thousands of ranges), and a document builds the same few patterns
// again in every call that writes `regex(..)`: records are kept by pattern.
// Bounded by emptying the table when it is full (each expression keeps its
// own match caches); records already handed out live on in their values.
class CompiledPatterns {
 public:
  std::optional<Rc<RegexRecord>> find(std::string_view pattern) {
    std::shared_lock lock(mutex_);
    auto it = records_.find(pattern);
    if (it == records_.end()) return std::nullopt;
    return it->second;
  }
  // The record kept for the pattern: `record`, or the one another thread
  // kept while this one compiled.
  Rc<RegexRecord> keep(std::string_view pattern, Rc<RegexRecord> record) {
    std::unique_lock lock(mutex_);
    if (records_.size() >= kCapacity) records_.clear();
    return records_.try_emplace(std::string(pattern), std::move(record)).first->second;
  }

 private:
  static constexpr size_t kCapacity = 64;
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::shared_mutex mutex_;
  std::unordered_map<std::string, Rc<RegexRecord>, Hash, std::equal_to<>> records_;
};

CompiledPatterns& compiled_patterns() {
  static CompiledPatterns patterns;
  return patterns;
}

}  // namespace

support::Result<Rc<RegexRecord>, Str> compile_regex(std::string_view pattern) {
  if (auto known = compiled_patterns().find(pattern)) return std::move(*known);
  RE2::Options options;
  options.set_log_errors(false);
  auto re = std::make_unique<RE2>(bridge_regex_pattern(pattern), options);
  if (!re->ok()) return support::err(Str(re->error()));
  return compiled_patterns().keep(pattern, make_rc<RegexRecord>(Str(pattern), std::move(re)));
}

SourceResult<Rc<RegexRecord>> string_to_regex(std::string_view pattern, SpanBits span) {
  auto compiled = compile_regex(pattern);
  if (!compiled) return support::err(error_at(span, std::move(compiled).error()));
  return std::move(*compiled);
}

const Rc<RegexRecord>& latin_in_cjk_regex() {
  static const Rc<RegexRecord> coverage = [] {
    auto compiled = compile_regex("[^\u00b7\u2013\u2014\u2018\u2019\u201c\u201d\u2025-\u2027\u2e3a]");
    support::expect(compiled.ok(), "the latin-in-cjk coverage compiles");
    return std::move(*compiled);
  }();
  return coverage;
}

Value regex_value(Rc<RegexRecord> record) { return Value::dyn(Rc<DynamicValue>(std::move(record))); }

namespace {

// The pattern argument with the span of its value, where a compile error
// belongs.
struct PatternText {
  using Out = Spanned<Str>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    auto text = cast_value_to_str(std::move(taken->value));
    if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
    return Out{std::move(*text), taken->span};
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Str);
    p.positional = p.required = true;
  }
};

struct RegexConstruct {
  static constexpr NativeInfo info{
      .name = "regex",
      .title = "Construct",
      .docs = "Create a regular expression from a string.",
      .qualified_name = "Regex::construct",
  };
  static auto params() {
    return std::tuple{PatternText{
        "regex",
        "The regular expression as a string.\n\nA backslash in a string literal starts an "
        "escape, so the expression's own backslashes are written twice: \"\\\\d\" for \\d. A "
        "raw string needs no doubling."}};
  }
  static CastInfo returns() { return CastInfo::type(Type{&regex_type_record()}); }
  static SourceResult<Value> call(Call&, Spanned<Str> pattern) {
    LW_TRY(auto record, string_to_regex(pattern.value, pattern.span));
    return regex_value(std::move(record));
  }
};

const FunctionRecord* regex_constructor_ptr() { return &regex_constructor(); }

}  // namespace

const TypeRecord& regex_type_record() {
  static const TypeRecord record = {
      "regex", "regex", "Regex",
      "A regular expression. Made with the `regex` constructor and used as a pattern by the "
      "string methods and in text selectors.",
      &regex_constructor_ptr};
  return record;
}

const FunctionRecord& regex_constructor() { return native_record<RegexConstruct>(); }

}  // namespace orvel::library
