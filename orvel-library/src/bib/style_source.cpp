// Style names and the cast of a value to a style source.
#include <cstring>
#include <mutex>

#include "lw-csl/archive.h"
#include "orvel-library/bib/csl_style.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"

namespace orvel::library {
namespace {

// Listing a name here does not make it resolve: the cast scans this table after
// builtin_style_index has found the name, so an old name must also be in the archive or it fails
// as an unknown style.
constexpr DeprecatedStyleName kDeprecated[] = {
    {"mla-8", "modern-language-association", 53},
    {"modern-language-association-8", "modern-language-association", 53},
    {"vancouver", "nlm-citation-sequence", 56},
    {"vancouver-superscript", "nlm-citation-sequence-superscript", 57},
    {"council-of-science-editors", "cse-citation-sequence-brackets-8th-edition", 29},
    {"council-of-science-editors-author-date", "cse-name-year", 30},
    {"chicago-fullnotes", "chicago-notes", 26},
    {"modern-humanities-research-association", "modern-humanities-research-association-notes", 52},
};

// The built-in names in an open-addressed table of twice the needed size:
// a name is hashed from its length and its first and last eight bytes, and
// compared whole only at its slot.
class NameTable {
 public:
  // Inserts by linear probing from the hashed slot. The slots keep views, not copies, so the
  // archive's name text must live as long as the table. A name listed twice takes two slots, and
  // find returns the one stored first.
  NameTable() {
    auto entries = lw::csl::archive();
    std::size_t names = 0;
    for (const auto& entry : entries) names += entry.names.size();
    // A probe ends at an empty slot, so one must always be left.
    support::expect(names < kSize, "a style name table with room to spare");
    for (std::size_t i = 0; i < entries.size(); ++i)
      for (std::string_view name : entries[i].names) {
        std::size_t at = hash(name) & kMask;
        while (!slots_[at].name.empty()) at = (at + 1) & kMask;
        // A byte can hold the entry index as long as each entry has a name, because fewer than 256
        // names are admitted above.
        slots_[at] = {name, static_cast<uint8_t>(i)};
      }
  }
  // Follows the same probe order as the constructor, so reaching an empty slot proves the name
  // absent.
  std::optional<uint8_t> find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (std::size_t at = hash(name) & kMask;; at = (at + 1) & kMask) {
      const Slot& slot = slots_[at];
      if (slot.name.empty()) return std::nullopt;
      if (slot.name == name) return slot.index;
    }
  }

 private:
  static constexpr std::size_t kSize = 256, kMask = kSize - 1;
  struct Slot {
    std::string_view name;
    uint8_t index = 0;
  };
  // Copies at most eight bytes, so a short name is not read past its end and the missing bytes
  // stay zero. memcpy also permits the unaligned start that the tail can have.
  static uint64_t word(const char* p, std::size_t n) {
    uint64_t w = 0;
    std::memcpy(&w, p, n < 8 ? n : 8);
    return w;
  }
  // A name under eight bytes feeds the same word in twice. Beyond 16 bytes the middle is ignored:
  // council-of-science-editors has 26 bytes and contributes council- and, from offset 18,
  // -editors. Names that differ just in the middle collide and are told apart by the comparison in
  // find.
  static std::size_t hash(std::string_view s) {
    std::size_t tail = s.size() < 8 ? 0 : s.size() - 8;
    uint64_t h = (word(s.data(), s.size()) ^ (s.size() * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    h = (h ^ word(s.data() + tail, s.size() - tail) ^ (h >> 29)) * 0xc4ceb9fe1a85ec53ull;
    return static_cast<std::size_t>(h >> 40);
  }
  Slot slots_[kSize];
};

const NameTable& name_table() {
  // Built on the first lookup; the language runs this initialization once even when several
  // threads arrive together.
  static const NameTable table;
  return table;
}

// A text names a file when its last path component (empty and "." parts
// skipped) is not ".." and has a dot after its first character.
bool names_file(std::string_view text) {
  // Without a separator the whole text is the last component. The search starts at offset 1, so
  // style.csl names a file while apa and .csl do not; the second dot of ".." would match, hence
  // its own test.
  if (text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos)
    return text != ".." && text.find('.', 1) != std::string_view::npos;
  std::string_view last;
  std::size_t start = 0;
  // The index runs one past the last character so that the final component is closed too. For
  // styles/my.csl/ the empty tail is skipped and my.csl remains; for a.csl/apa the result is apa,
  // which names no file.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '/' && text[i] != '\\') continue;
    std::string_view part = text.substr(start, i - start);
    if (!part.empty() && part != ".") last = part;
    start = i + 1;
  }
  return !last.empty() && last != ".." && last.find('.', 1) != std::string_view::npos;
}

}  // namespace

std::span<const DeprecatedStyleName> deprecated_style_names() { return kDeprecated; }

std::optional<uint8_t> builtin_style_index(std::string_view name) { return name_table().find(name); }

// Text that names no file must be a built-in name, with no fallback to loading. Other text, and
// values of other kinds, go to load_source_from_value.
HintedResult<CslStyleSource> cast_value_to_style_source(const Value& v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    // A string is read in place: the cast of a name copies no value.
    std::string symbol_text;
    // The resolved symbol stays in a local string because text becomes a view into it.
    if (v.is(ValueKind::Symbol)) symbol_text = symbol_resolve_text(v);
    std::string_view text = v.is(ValueKind::Str) ? v.as_str().view() : std::string_view(symbol_text);
    if (!names_file(text)) {
      auto index = builtin_style_index(text);
      if (!index) return support::err(hinted(Str("unknown style: " + std::string(text))));
      BuiltinStyleSource source;
      source.index = *index;
      for (const DeprecatedStyleName& d : kDeprecated)
        if (d.name == text)
          source.deprecation = Str("style `" + repr_string_literal(d.name) +
                                   "` has been deprecated in favor of `" +
                                   repr_string_literal(d.replacement) + "`");
      return CslStyleSource(std::move(source));
    }
  }
  LW_TRY(LoadSource loaded, load_source_from_value(v));
  return CslStyleSource(std::move(loaded));
}

// Takes the arguments named style out of the list and leaves the rest. When several are given the
// last one wins, yet they are cast in turn, so an earlier bad value still fails the call.
SourceResult<std::optional<Spanned<CslStyleSource>>> args_take_named_style(Args& args) {
  std::optional<Spanned<CslStyleSource>> result;
  std::size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != "style") {
      ++i;
      continue;
    }
    // Removal shifts the next argument into position i, so the index is not advanced here.
    Arg arg = args.items.remove(i);
    auto cast = cast_value_to_style_source(std::move(arg.value));
    if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
    result = Spanned<CslStyleSource>{std::move(*cast), arg.value_span};
  }
  return result;
}

const std::vector<StyleNameInfo>& builtin_style_name_infos() {
  static std::once_flag once;
  static std::vector<StyleNameInfo> infos;
  std::call_once(once, [] {
    auto entries = lw::csl::archive();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& names = entries[i].names;
      support::expect(!names.empty(), "every built-in style has a name");
      infos.push_back({names[0], std::string(lw::csl::archive_title(i))});
      for (std::size_t n = 1; n < names.size(); ++n)
        infos.push_back({names[n], "A short alias of `" + std::string(names[0]) + "`"});
    }
  });
  return infos;
}

CastInfo csl_style_input_info() {
  static utils::MemoCache<CastInfo> cache("csl_style_input_info");
  // No argument influences the result, so one constant key serves every call.
  return utils::memoized(cache, Hash128{}, [] {
    CastInfo info = cast_info_union(
        cast_info_union(CastInfo::type(Type{&path_type_record()}), CastInfo::of(ValueKind::Str)),
        CastInfo::of(ValueKind::Bytes));
    for (const StyleNameInfo& name : builtin_style_name_infos())
      info = cast_info_union(std::move(info), CastInfo::value(Value::str(Str(name.name)), name.docs));
    return info;
  });
}

}  // namespace orvel::library
